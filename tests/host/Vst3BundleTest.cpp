// The built bundle as a host loads it: only the three entry points are visible, the bundle path comes from
// the module's own file, and the factory it gives works. Also the framework's console output and its
// capture files.
#include "ConsoleOutput.hpp"
#include "TestInstance.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Vst3Bundle, ExportsOnlyTheEntryPointsAndWorksFromItsBundle) {
    void* const module = dlopen(TEMBRIO_MODUL_VST3, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_EQ(std::string(TEMBRIO_MODUL_VST3),
              std::string(TEMBRIO_BUNDLE) + "/Contents/" TEMBRIO_KATALOG_VST3 "/Tembrio.so");
    auto* const entry = reinterpret_cast<bool (*)(void*)>(dlsym(module, "ModuleEntry"));
    auto* const exit = reinterpret_cast<bool (*)()>(dlsym(module, "ModuleExit"));
    auto* const getFactory =
        reinterpret_cast<testhost::GetFactoryFunction>(dlsym(module, "GetPluginFactory"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(exit, nullptr);
    ASSERT_NE(getFactory, nullptr);
    EXPECT_EQ(dlsym(module, "createPlugin"), nullptr);
    EXPECT_EQ(dlsym(module, "_ZN7DISTRHO12createPluginEv"), nullptr);
    EXPECT_EQ(dlsym(module, "_ZN7DISTRHO10Vst3Module10bundlePathEv"), nullptr);
    ASSERT_TRUE(entry(module));
    {
        testhost::TestInstance t(getFactory);
        ASSERT_TRUE(t.ok());
        EXPECT_EQ(t.controller->getParameterCount(), 28);
        ASSERT_EQ(t.setup(48000.0, 64), v3::kResultOk);
        std::vector<float> l(64, 0.25f), r(64, 0.25f), ol(64), orr(64);
        EXPECT_EQ(t.process(&l, &r, ol, orr, 64), v3::kResultOk);
    }
    EXPECT_TRUE(exit());
    dlclose(module);
}

std::string contentsOf(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Size of a file now, 0 when there is none.
size_t sizeOf(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 ? size_t(st.st_size) : 0;
}

// Each output chooses its file once, at its first message: a fresh process decides here, so the death test
// runs the program again from the start ("threadsafe"). The files are only ever appended to, so the check
// looks at what came after their size before the run, for a tag no earlier run can have written. The re-run
// child must print the same tag: it inherits it through the environment.
TEST(Vst3Console, CaptureSendsEachOutputToItsFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const tagVariable = "TEMBRIO_TEST_CAPTURE_TAG";
    const char* const inherited = std::getenv(tagVariable);
    const std::string tag = inherited != nullptr
                                ? std::string(inherited)
                                : "capture-check-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(std::chrono::system_clock::now().time_since_epoch() /
                                                     std::chrono::nanoseconds(1));
    setenv(tagVariable, tag.c_str(), 1);
    const struct {
        const char* path;
        std::string line;
    } files[] = {
        {"/tmp/dpf.stdout.log", "[dpf] info " + tag + "\n"},
        {"/tmp/dpf.stderr.log", "[dpf] error " + tag + "\n"},
        {"/tmp/dpf.stderr2.log",
         "[dpf] assertion failure: \"" + tag + "\" in file plik.cpp, line 12, value -3\n"},
    };
    size_t before[3];
    for (size_t i = 0; i < 3; ++i)
        before[i] = sizeOf(files[i].path);
    EXPECT_EXIT(
        {
            setenv("DPF_CAPTURE_CONSOLE_OUTPUT", "1", 1);
            DISTRHO::d_stdout("info %s", tag.c_str());
            DISTRHO::d_stderr("error %s", tag.c_str());
            DISTRHO::d_safe_assert_int(tag.c_str(), "plik.cpp", 12, -3);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    unsetenv(tagVariable); // a repeated run makes a new one
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i].path);
        const std::string text = contentsOf(files[i].path);
        // A file removed and written anew in between is read from its start.
        const std::string added = text.size() >= before[i] ? text.substr(before[i]) : text;
        const size_t at = added.find(files[i].line);
        EXPECT_NE(at, std::string::npos) << "not written since the run began; the file ends with:\n"
                                         << text.substr(text.size() > 300 ? text.size() - 300 : 0);
        EXPECT_EQ(added.rfind(tag),
                  at == std::string::npos ? std::string::npos : at + files[i].line.find(tag))
            << "written more than once";
    }
}

TEST(Vst3Console, WithoutCaptureTheLinesGoToTheStreams) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("DPF_CAPTURE_CONSOLE_OUTPUT");
            DISTRHO::d_safe_assert_uint2("a < b", "x.cpp", 7, 9u, 4u);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        "\\[dpf\\] assertion failure: \"a < b\" in file x.cpp, line 7, v1 9, v2 4");
}

} // namespace
