// The thread checks in a release build (NDEBUG, set here by hand for this file whatever the build): their
// expressions are never evaluated and nothing is reported, so the audio thread pays nothing for them.
#include <gtest/gtest.h>

#include <string>

#ifndef NDEBUG
#define NDEBUG
#endif
#include "ThreadCheck.hpp"

namespace {

void checkedCall(DISTRHO::ThreadRole& audio, DISTRHO::OneAtATime& calls, int& evaluated) {
    DISTRHO_THREAD_ROLE_SCOPE(audio);
    DISTRHO_ONE_AT_A_TIME(calls);
    DISTRHO_THREAD_ASSERT(++evaluated < 0);
    DISTRHO_THREAD_NOTE(audio.take());
}

} // namespace

TEST(SprawdzanieWatkowWydanie, NicNieLiczoneINicNieZglaszane) {
    DISTRHO::ThreadRole audio;
    DISTRHO::OneAtATime calls;
    int evaluated = 0;
    testing::internal::CaptureStderr();
    checkedCall(audio, calls, evaluated);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(evaluated, 0);
    EXPECT_FALSE(audio.isHeld());
}
