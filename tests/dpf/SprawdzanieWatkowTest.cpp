// The debug builds' thread checks of the framework: who holds a thread role as threads take it and give it
// back, and a broken contract reported on the assertion output while the program goes on. The tests are
// built as a release build is, so the checks are switched on here by hand, for this file alone, as a debug
// build switches them on everywhere.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#undef NDEBUG
#include "ThreadCheck.hpp"

namespace {

using DISTRHO::OneAtATime;
using DISTRHO::ThreadRole;

template <class Call> std::string assertionOutput(Call call) {
    testing::internal::CaptureStderr();
    call();
    return testing::internal::GetCapturedStderr();
}

template <class Call> void onOtherThread(Call call) {
    std::thread(call).join();
}

void audioCallbackCheckingTheEditorThread(ThreadRole& audio, const ThreadRole& editor) {
    DISTRHO_THREAD_ROLE_SCOPE(audio);
    DISTRHO_THREAD_ASSERT(editor.isHeldByCaller());
}

void oneCall(OneAtATime& calls, const std::function<void()>& inside) {
    DISTRHO_ONE_AT_A_TIME(calls);
    inside();
}

} // namespace

TEST(SprawdzanieWatkow, RolaNalezyDoWatkuKtoryJaWzial) {
    ThreadRole role;
    EXPECT_FALSE(role.isHeld());
    EXPECT_FALSE(role.isHeldByCaller());
    DISTRHO_THREAD_NOTE(role.take());
    EXPECT_TRUE(role.isHeldByCaller());
    onOtherThread([&] {
        EXPECT_TRUE(role.isHeld());
        EXPECT_FALSE(role.isHeldByCaller());
        // A nested scope elsewhere gives the role back to the thread that held it before.
        {
            DISTRHO_THREAD_ROLE_SCOPE(role);
            EXPECT_TRUE(role.isHeldByCaller());
        }
        EXPECT_FALSE(role.isHeldByCaller());
    });
    EXPECT_TRUE(role.isHeldByCaller());
    role.giveBack();
    EXPECT_FALSE(role.isHeld());
    // A scope that ends leaves no holder behind: a later thread that happens to get the same id is not
    // taken for the audio thread.
    onOtherThread([&] { DISTRHO_THREAD_ROLE_SCOPE(role); });
    EXPECT_FALSE(role.isHeld());
}

TEST(SprawdzanieWatkow, ZlamanaUmowaZglaszanaIProgramIdzieDalej) {
    ThreadRole editor, audio;
    DISTRHO_THREAD_NOTE(editor.take());
    // The editor's thread keeps its contract; another thread breaks it, once per call.
    EXPECT_EQ(assertionOutput([&] { audioCallbackCheckingTheEditorThread(audio, editor); }), "");
    const std::string broken =
        assertionOutput([&] { onOtherThread([&] { audioCallbackCheckingTheEditorThread(audio, editor); }); });
    EXPECT_EQ(broken.rfind("[dpf] assertion failure: \"editor.isHeldByCaller()\" in file ", 0), 0u) << broken;
    EXPECT_EQ(broken.find('\n'), broken.size() - 1) << broken;
    EXPECT_FALSE(audio.isHeld());
}

TEST(SprawdzanieWatkow, DwaWywolaniaNaRazZglaszane) {
    OneAtATime calls;
    // One after another, from any threads: nothing to report.
    EXPECT_EQ(assertionOutput([&] {
                  oneCall(calls, [] {});
                  onOtherThread([&] { oneCall(calls, [] {}); });
              }),
              "");
    // A call while another thread's call is still inside.
    std::atomic<bool> inside{false}, done{false};
    std::thread first([&] {
        oneCall(calls, [&] {
            inside.store(true);
            while (!done.load())
                std::this_thread::yield();
        });
    });
    while (!inside.load())
        std::this_thread::yield();
    const std::string second = assertionOutput([&] { oneCall(calls, [] {}); });
    done.store(true);
    first.join();
    EXPECT_NE(second.find("[dpf] assertion failure: \"one calls at a time\""), std::string::npos) << second;
    EXPECT_EQ(assertionOutput([&] { oneCall(calls, [] {}); }), "");
}
