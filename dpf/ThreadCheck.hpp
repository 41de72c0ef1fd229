// Debug builds check the thread contracts written on the framework's entry points. A thread role (the audio
// callback, an editor's thread) is noted where it is taken, and a call that must or must not come from it
// compares the calling thread with it; a broken contract is reported as a failed check on the assertion
// output ("[dpf] assertion failure: ..."), and the program goes on. With NDEBUG the notes and the checks
// compile to nothing (their expressions are only type-checked, never evaluated), so a release build's audio
// thread pays nothing for them.
#pragma once

#include "ConsoleOutput.hpp"

#include <atomic>
#include <thread>

namespace DISTRHO {

// One thread role: the thread that holds it now, or none. Any thread; a test reads it without a lock.
class ThreadRole {
  public:
    // The calling thread takes the role; returns the thread that held it before (none: a default id).
    std::thread::id take() noexcept {
        return holder_.exchange(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    // The role goes back to `previous` (none by default).
    void giveBack(std::thread::id previous = std::thread::id()) noexcept {
        holder_.store(previous, std::memory_order_relaxed);
    }
    bool isHeld() const noexcept { return holder_.load(std::memory_order_relaxed) != std::thread::id(); }
    bool isHeldByCaller() const noexcept {
        return holder_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

  private:
    std::atomic<std::thread::id> holder_{};
};

// The calling thread holds `role` for a scope (an audio callback's block); nested scopes on one thread give
// it back to the outer one.
class ThreadRoleScope {
  public:
    explicit ThreadRoleScope(ThreadRole& role) noexcept : role_(role), previous_(role.take()) {}
    ~ThreadRoleScope() { role_.giveBack(previous_); }

  private:
    ThreadRole& role_;
    const std::thread::id previous_;

    ThreadRoleScope(const ThreadRoleScope&) = delete;
    ThreadRoleScope& operator=(const ThreadRoleScope&) = delete;
};

// Calls that must come one at a time (from any threads): a scope counts itself in while it lasts and says
// whether it found another inside.
class OneAtATime {
  public:
    class Scope {
      public:
        explicit Scope(OneAtATime& calls) noexcept
            : calls_(calls), alone_(calls.inside_.fetch_add(1, std::memory_order_acq_rel) == 0) {}
        ~Scope() { calls_.inside_.fetch_sub(1, std::memory_order_acq_rel); }
        bool alone() const noexcept { return alone_; }

      private:
        OneAtATime& calls_;
        const bool alone_;

        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

  private:
    std::atomic<int> inside_{0};
};

} // namespace DISTRHO

// DISTRHO_THREAD_NOTE(expression): a role taken or given back (debug builds only).
// DISTRHO_THREAD_ASSERT(condition): a thread contract, reported when broken (debug builds only).
// DISTRHO_THREAD_ROLE_SCOPE(role): the calling thread holds `role` until the end of the enclosing block.
// DISTRHO_ONE_AT_A_TIME(calls): the enclosing block is one of `calls`, reported when another is inside.
#ifdef NDEBUG
#define DISTRHO_THREAD_NOTE(expression) ((void)sizeof((expression), 0))
#define DISTRHO_THREAD_ASSERT(condition) ((void)sizeof(!(condition)))
#define DISTRHO_THREAD_ROLE_SCOPE(role) ((void)sizeof(static_cast<::DISTRHO::ThreadRole&>(role)))
#define DISTRHO_ONE_AT_A_TIME(calls) ((void)sizeof(static_cast<::DISTRHO::OneAtATime&>(calls)))
#else
#define DISTRHO_THREAD_NOTE(expression) ((void)(expression))
#define DISTRHO_THREAD_ASSERT(condition)                                                                     \
    do {                                                                                                     \
        if (!(condition)) ::DISTRHO::d_safe_assert(#condition, __FILE__, __LINE__);                          \
    } while (false)
#define DISTRHO_THREAD_ROLE_SCOPE(role) const ::DISTRHO::ThreadRoleScope distrhoThreadRoleScope_(role)
#define DISTRHO_ONE_AT_A_TIME(calls)                                                                         \
    const ::DISTRHO::OneAtATime::Scope distrhoOneAtATime_(calls);                                            \
    if (!distrhoOneAtATime_.alone()) ::DISTRHO::d_safe_assert("one " #calls " at a time", __FILE__, __LINE__)
#endif
