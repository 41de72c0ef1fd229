// Special files for the tests of code that opens files users name (POSIX): a FIFO, a bound Unix socket, and
// a watchdog that frees a thread stuck on a FIFO, so that a regression fails its test instead of hanging it.
#pragma once

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testy {

inline bool utworzFifo(const std::string& sciezka) {
    return ::mkfifo(sciezka.c_str(), 0600) == 0;
}

// A Unix socket bound at a path (a file of type socket) for as long as the object lives.
class GniazdoUnix {
  public:
    explicit GniazdoUnix(const std::string& sciezka) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un adres{};
        adres.sun_family = AF_UNIX;
        if (fd_ < 0 || sciezka.size() >= sizeof adres.sun_path) return;
        std::memcpy(adres.sun_path, sciezka.c_str(), sciezka.size() + 1);
        gotowe_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&adres), sizeof adres) == 0 &&
                  ::listen(fd_, 1) == 0;
    }
    ~GniazdoUnix() {
        if (fd_ >= 0) ::close(fd_);
    }
    GniazdoUnix(const GniazdoUnix&) = delete;
    GniazdoUnix& operator=(const GniazdoUnix&) = delete;
    bool gotowe() const { return gotowe_; }

  private:
    int fd_;
    bool gotowe_ = false;
};

// Runs `dzialanie` on a thread of its own. When it has not finished within `limit` (it waits for a writer of
// one of `fifa`), every FIFO of `fifa` is opened for writing and closed again, which ends an open or a read
// that waits on it, and the answer is false once the thread is done. True when it finished by itself.
template <class Dzialanie>
bool konczySieSamo(Dzialanie dzialanie, const std::vector<std::string>& fifa,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::packaged_task<void()> zadanie(dzialanie);
    std::future<void> koniec = zadanie.get_future();
    std::thread watek(std::move(zadanie));
    bool samo = koniec.wait_for(limit) == std::future_status::ready;
    while (!samo && koniec.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        for (const std::string& fifo : fifa) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    watek.join();
    return samo;
}

} // namespace testy
