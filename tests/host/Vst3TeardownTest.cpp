// The module's init and exit in every order a host may use, each in a process of its own that ends through
// exit() with the module still loaded: the exit may come before, during or after the static destruction of
// the process, twice, or without an init. The same orders run for the Windows module under wine.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct CheckRun {
    int status = -1;
    std::string output;
};

CheckRun runCheck(const std::string& arguments) {
    CheckRun run;
    const std::string command = std::string(TEMBRIO_VST3_CHECK) + " " + arguments + " 2>&1";
    FILE* const pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        run.output += buffer;
    run.status = pclose(pipe);
    return run;
}

TEST(Vst3Teardown, EveryOrderOfInitExitAndProcessExitEndsCleanly) {
    const char* const orders[] = {"exit-at-process-end", "exit-then-process-end",
                                  "exit-twice",          "exit-without-init",
                                  "two-inits",           "instance-left-open"};
    for (const char* order : orders) {
        const CheckRun run = runCheck(std::string("--teardown ") + order + " " + TEMBRIO_MODUL_VST3);
        EXPECT_EQ(run.status, 0) << order << "\n" << run.output;
        EXPECT_NE(run.output.find(std::string("teardown ") + order + " passed"), std::string::npos)
            << order << "\n"
            << run.output;
        EXPECT_EQ(run.output.find("FAIL"), std::string::npos) << order << "\n" << run.output;
    }
}

TEST(Vst3Teardown, AnUnknownOrderIsRefused) {
    const CheckRun run = runCheck(std::string("--teardown sideways ") + TEMBRIO_MODUL_VST3);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("unknown order"), std::string::npos) << run.output;
}

} // namespace
