// The progress line of a long render on a terminal: "Renderowanie: 42 % (1:23 z 3:17)", rewritten in place a
// few times a second and erased at the end, so warnings and errors start on a clean line. When the stream is
// not a terminal nothing is written, and scripts and logs stay clean.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace render {

// Audio time as "m:ss", or "g:mm:ss" from an hour on; whole seconds, rounded down.
std::string czasNagrania(double sekundy);

// "Renderowanie: 42 % (1:23 z 3:17)" for the fraction done of a recording `sekundyRazem` long; for a
// batch of several files, with the files done: "Renderowanie: 42 % (1:23 z 3:17), pliki: 3 z 10".
std::string liniaPostepu(double ulamek, double sekundyRazem, size_t gotowePliki = 0,
                         size_t wszystkiePliki = 1);

class WskaznikPostepu {
  public:
    using Zegar = std::function<double()>; // monotonic wall-clock seconds

    // First shown after `opoznienie` seconds of work, then at most once per `odstep`. The default clock is
    // std::chrono::steady_clock. Main thread.
    WskaznikPostepu(std::FILE* strumien, bool terminal, double sekundyRazem, Zegar zegar = {});
    ~WskaznikPostepu() { wyczysc(); }
    WskaznikPostepu(const WskaznikPostepu&) = delete;
    WskaznikPostepu& operator=(const WskaznikPostepu&) = delete;

    // Reports the fraction done (and, in a batch, the files done); rewrites the line when its time has come.
    void pokaz(double ulamek, size_t gotowePliki = 0, size_t wszystkiePliki = 1);

    // Erases the line if it is shown (before any other message, and at the end).
    void wyczysc();

    static constexpr double opoznienie = 0.5;
    static constexpr double odstep = 0.2;

  private:
    std::FILE* strumien_;
    bool terminal_;
    double sekundyRazem_;
    Zegar zegar_;
    double start_;
    double ostatni_ = 0.0;      // when the line was last written
    size_t szerokoscLinii_ = 0; // characters shown now; 0 when nothing is shown
};

} // namespace render
