// The built bundle as a host loads it: only the three entry points are visible, the bundle path comes from
// the module's own file, and the factory it gives works. Also the framework's console output and its
// capture files.
#include "ConsoleOutput.hpp"
#include "TestInstance.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <dlfcn.h>

namespace {

TEST(Vst3Bundle, ExportsOnlyTheEntryPointsAndWorksFromItsBundle) {
    void* const module = dlopen(TEMBRIO_MODUL_VST3, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    EXPECT_EQ(std::string(TEMBRIO_MODUL_VST3),
              std::string(TEMBRIO_BUNDLE) + "/Contents/x86_64-linux/Tembrio.so");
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
        EXPECT_EQ(t.controller->getParameterCount(), 27);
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

// Each output chooses its file once, at its first message: a fresh process decides here.
TEST(Vst3Console, CaptureSendsEachOutputToItsFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string tag = "capture-check-" + std::to_string(std::rand());
    EXPECT_EXIT(
        {
            setenv("DPF_CAPTURE_CONSOLE_OUTPUT", "1", 1);
            DISTRHO::d_stdout("info %s", tag.c_str());
            DISTRHO::d_stderr("error %s", tag.c_str());
            DISTRHO::d_safe_assert_int(tag.c_str(), "plik.cpp", 12, -3);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_NE(contentsOf("/tmp/dpf.stdout.log").find("[dpf] info " + tag + "\n"), std::string::npos);
    EXPECT_NE(contentsOf("/tmp/dpf.stderr.log").find("[dpf] error " + tag + "\n"), std::string::npos);
    EXPECT_NE(contentsOf("/tmp/dpf.stderr2.log")
                  .find("[dpf] assertion failure: \"" + tag + "\" in file plik.cpp, line 12, value -3\n"),
              std::string::npos);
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
