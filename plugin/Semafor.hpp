// A counting semaphore that the audio thread may post to wake a sleeping worker: a post takes no lock (an
// atomic add, and a kernel wake-up only when the worker sleeps). A condition variable would not do there:
// signalling one may wait on its internal lock. The platform code is in SemaforPosix.cpp and
// SemaforWin32.cpp.
#pragma once

class Semafor {
  public:
    Semafor();  // main thread
    ~Semafor(); // main thread, when no thread waits any more

    void podnies() noexcept; // any thread, the audio thread included
    void czekaj() noexcept;  // the sleeping thread: returns after a post (at once when one is pending)

    Semafor(const Semafor&) = delete;
    Semafor& operator=(const Semafor&) = delete;

  private:
    void* uchwyt_; // the platform's semaphore; created by the constructor, freed by the destructor
};
