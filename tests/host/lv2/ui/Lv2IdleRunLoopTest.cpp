// The run loop that the host's idle calls drive: a readable descriptor's handler runs in the next idle call
// (never a wait), the timer runs once its interval has passed, once per call however late the call comes.
#include "host/lv2/ui/Lv2IdleRunLoop.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using DISTRHO::Lv2IdleRunLoop;
using std::chrono::milliseconds;

TEST(Lv2IdleRunLoop, ReadableDescriptorsAndTheTimer) {
    Lv2IdleRunLoop loop;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int reads = 0;
    ASSERT_TRUE(loop.watchFd(fds[0], [&] {
        char c;
        ASSERT_EQ(read(fds[0], &c, 1), 1);
        ++reads;
    }));
    int ticks = 0;
    ASSERT_TRUE(loop.startTimer(16, [&] { ++ticks; }));
    const auto start = Lv2IdleRunLoop::Clock::now();

    // Nothing to read, the interval not yet over: nothing runs.
    loop.idle(start);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(ticks, 0);

    ASSERT_EQ(write(fds[1], "x", 1), 1);
    const struct {
        int at;        // milliseconds after the start
        int wantTicks; // ticks so far
    } calls[] = {{15, 0}, {16, 1}, {20, 1}, {31, 1}, {32, 2}, {500, 3}, {501, 3}, {516, 4}};
    for (const auto& call : calls) {
        SCOPED_TRACE(call.at);
        loop.idle(start + milliseconds(call.at));
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(ticks, call.wantTicks);
    }

    // A handler may unwatch its own descriptor; a stopped timer stays silent.
    ASSERT_TRUE(loop.watchFd(fds[0], [&] { loop.unwatchFd(fds[0]); }));
    ASSERT_EQ(write(fds[1], "y", 1), 1);
    loop.idle(start + milliseconds(520));
    EXPECT_EQ(loop.watchedCount(), 0u);
    loop.stopTimer();
    loop.idle(start + milliseconds(2000));
    EXPECT_EQ(ticks, 4);
    close(fds[0]);
    close(fds[1]);
}

} // namespace
