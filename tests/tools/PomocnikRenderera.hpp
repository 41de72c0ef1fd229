// Test helpers for the renderer's program: running it with its error output (or standard output) sent to a
// descriptor, in a child process with a time limit, and looking at the files it leaves.
#pragma once

#include "tools/RenderOkna.hpp"
#include "tools/Renderer.hpp"
#include "tools/WskaznikPostepu.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testy {

// The program as main() runs it: the editor picture with --okno, else audio.
inline int uruchomProgram(const std::vector<std::string>& argumenty) {
    return render::czyTrybOkna(argumenty) ? render::uruchomOkno(argumenty) : render::uruchom(argumenty);
}

// Runs the program with the descriptor `cel` in place of `strumien` (1 or 2) for the time of the call.
inline int uruchomZDeskryptorem(int strumien, int cel, const std::vector<std::string>& argumenty) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int zapas = ::dup(strumien);
    ::dup2(cel, strumien);
    const int wynik = uruchomProgram(argumenty);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(zapas, strumien);
    ::close(zapas);
    return wynik;
}

inline std::string tresc(const std::string& sciezka) {
    std::ifstream plik(sciezka, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(plik)), std::istreambuf_iterator<char>());
}

// Runs the program with its error output in the file `plikBledow`, whose text goes to `bledy` when given.
inline int uruchomZBledami(const std::string& plikBledow, const std::vector<std::string>& argumenty,
                           std::string* bledy = nullptr) {
    FILE* f = std::fopen(plikBledow.c_str(), "w");
    const int wynik = uruchomZDeskryptorem(2, ::fileno(f), argumenty);
    std::fclose(f);
    if (bledy != nullptr) *bledy = tresc(plikBledow);
    return wynik;
}

// The bytes a process has read and written through system calls (all its threads, from its start), as the
// system counts them in /proc/PID/io ("self" for this one). False where the system does not count them.
struct Liczniki {
    uint64_t przeczytane = 0, zapisane = 0;
};
inline bool licznikiProcesu(const std::string& proces, Liczniki& liczniki) {
    std::FILE* f = std::fopen(("/proc/" + proces + "/io").c_str(), "r");
    if (f == nullptr) return false;
    char linia[128];
    int znane = 0;
    while (std::fgets(linia, sizeof linia, f) != nullptr) {
        if (std::sscanf(linia, "rchar: %" SCNu64, &liczniki.przeczytane) == 1) ++znane;
        if (std::sscanf(linia, "wchar: %" SCNu64, &liczniki.zapisane) == 1) ++znane;
    }
    std::fclose(f);
    return znane == 2;
}

// In a child process at its end: its counts, through the pipe `do_` to the parent (nothing where the
// system does not count them).
inline void przekazLiczniki(int do_) {
    Liczniki liczniki;
    if (licznikiProcesu("self", liczniki)) (void)!::write(do_, &liczniki, sizeof liczniki);
    ::close(do_);
}
// In the parent after the child ended: the counts it passed; false when there were none.
inline bool odbierzLiczniki(int z, Liczniki& liczniki) {
    const bool odebrane = ::read(z, &liczniki, sizeof liczniki) == ssize_t(sizeof liczniki);
    ::close(z);
    return odebrane;
}

// Runs the program in a child process, its error output in `plikBledow`: the exit status, or -1 when it
// had not ended after `sekundy` (it is then killed), so a hang fails a test instead of stopping the run.
// With `liczniki`, what the child read and wrote in all: `*licznikiZnane` says whether the system counted
// it (not for a child that was killed).
inline int uruchomZLimitem(double sekundy, const std::string& plikBledow,
                           const std::vector<std::string>& argumenty, std::string* bledy = nullptr,
                           Liczniki* liczniki = nullptr, bool* licznikiZnane = nullptr) {
    std::fflush(stdout);
    std::fflush(stderr);
    int rura[2];
    if (::pipe(rura) != 0) return -1;
    const pid_t dziecko = ::fork();
    if (dziecko == 0) {
        ::close(rura[0]);
        FILE* f = std::fopen(plikBledow.c_str(), "w");
        ::dup2(::fileno(f), 2);
        const int wynik = uruchomProgram(argumenty);
        std::fflush(stderr);
        przekazLiczniki(rura[1]);
        ::_exit(wynik);
    }
    ::close(rura[1]);
    int status = 0;
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::duration<double>(sekundy);
    int wynik = -1;
    for (;;) {
        if (::waitpid(dziecko, &status, WNOHANG) == dziecko) {
            wynik = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > koniec) {
            ::kill(dziecko, SIGKILL);
            ::waitpid(dziecko, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Liczniki odebrane;
    const bool znane = odbierzLiczniki(rura[0], odebrane);
    if (liczniki != nullptr) *liczniki = odebrane;
    if (licznikiZnane != nullptr) *licznikiZnane = znane;
    if (bledy != nullptr) *bledy = tresc(plikBledow);
    return wynik;
}

// A run in a child process, held stopped (SIGSTOP) for longer than the progress line's first delay once it
// has written `prog` bytes, that is in the middle of its work: a progress line that goes by the wall clock
// must then show on the next report, however fast the machine renders. Its error output goes to a
// pseudo-terminal (`naTerminalu`) or a pipe. What that received, the exit status (-1 when killed after
// `sekundy`) and the bytes written when it was stopped and in all, to tell whether it was stopped in the
// first half of its work. `terminal` is false when a pseudo-terminal was asked for and the system offers
// none, `liczniki` when the system counts no bytes.
struct ZPrzerwa {
    bool terminal = false, liczniki = false, zatrzymany = false;
    int kod = -1;
    std::string wyjscie;
    uint64_t zapisanePrzed = 0, zapisaneRazem = 0;

    bool wPierwszejPolowie() const { return liczniki && zatrzymany && zapisanePrzed <= zapisaneRazem / 2; }
};

inline ZPrzerwa uruchomZPrzerwa(const std::vector<std::string>& argumenty, bool naTerminalu,
                                uint64_t prog = uint64_t(4) << 20, double sekundy = 300.0) {
    ZPrzerwa wynik;
    int glowny = -1, terminal = -1; // what the parent reads, what the child writes its errors to
    if (naTerminalu) {
        glowny = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (glowny < 0 || ::grantpt(glowny) != 0 || ::unlockpt(glowny) != 0) return wynik;
        terminal = ::open(::ptsname(glowny), O_RDWR | O_NOCTTY);
        if (terminal < 0) return wynik;
    } else {
        int bledy[2];
        if (::pipe(bledy) != 0) return wynik;
        glowny = bledy[0];
        terminal = bledy[1];
    }
    int rura[2];
    if (::pipe(rura) != 0) return wynik;
    wynik.terminal = true;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t dziecko = ::fork();
    if (dziecko == 0) {
        ::close(glowny);
        ::close(rura[0]);
        ::dup2(terminal, 2);
        ::close(terminal);
        const int kod = uruchomProgram(argumenty);
        std::fflush(stderr);
        przekazLiczniki(rura[1]);
        ::_exit(kod);
    }
    ::close(terminal); // the child holds the only other end: its exit ends the output
    ::close(rura[1]);
    ::fcntl(glowny, F_SETFL, ::fcntl(glowny, F_GETFL) | O_NONBLOCK);
    char bufor[4096];
    const auto czytajTerminal = [&] {
        ssize_t n;
        while ((n = ::read(glowny, bufor, sizeof bufor)) > 0)
            wynik.wyjscie.append(bufor, size_t(n));
    };
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::duration<double>(sekundy);
    int status = 0;
    for (;;) {
        czytajTerminal();
        if (::waitpid(dziecko, &status, WNOHANG) == dziecko) {
            wynik.kod = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > koniec) {
            ::kill(dziecko, SIGKILL);
            ::waitpid(dziecko, &status, 0);
            break;
        }
        Liczniki teraz;
        if (!wynik.zatrzymany && licznikiProcesu(std::to_string(dziecko), teraz) && teraz.zapisane >= prog) {
            ::kill(dziecko, SIGSTOP);
            if (::waitpid(dziecko, &status, WUNTRACED) != dziecko) break;
            if (!WIFSTOPPED(status)) { // it ended just before
                wynik.kod = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            wynik.zatrzymany = true;
            licznikiProcesu(std::to_string(dziecko), teraz);
            wynik.zapisanePrzed = teraz.zapisane;
            std::this_thread::sleep_for(std::chrono::duration<double>(render::WskaznikPostepu::opoznienie + 0.2));
            ::kill(dziecko, SIGCONT);
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // What is still on its way: read until the closed end reports no more.
    pollfd czekaj = {glowny, POLLIN, 0};
    while (::poll(&czekaj, 1, 5000) > 0) {
        const ssize_t n = ::read(glowny, bufor, sizeof bufor);
        if (n <= 0) break;
        wynik.wyjscie.append(bufor, size_t(n));
    }
    ::close(glowny);
    Liczniki razem;
    wynik.liczniki = odbierzLiczniki(rura[0], razem);
    wynik.zapisaneRazem = razem.zapisane;
    return wynik;
}

// Runs the program with its error output on a pseudo-terminal, held stopped in the first half of its work
// for longer than the progress line's first delay, and checks the progress line: shown, starting the
// output, rewritten in place without a new line, holding each of `fragmenty`, erased at the end
// (overwritten by as many spaces, the cursor back at its start). A run that could not be stopped in the
// first half of its work (a machine that did it all at once) is run again, three times at most. Skips the
// test without a pseudo-terminal.
inline void sprawdzLiniePostepu(const std::vector<std::string>& argumenty,
                                const std::vector<std::string>& fragmenty) {
    for (int proba = 0; proba < 3; ++proba) {
        const ZPrzerwa t = uruchomZPrzerwa(argumenty, true);
        if (!t.terminal) GTEST_SKIP() << "no pseudo-terminal";
        ASSERT_EQ(t.kod, 0) << t.wyjscie;
        ASSERT_TRUE(t.liczniki) << "the system counts no process's bytes (/proc/PID/io)";
        if (!t.wPierwszejPolowie()) continue;
        const std::string& w = t.wyjscie;
        ASSERT_FALSE(w.empty()) << "no progress line, though the run was held for "
                                << render::WskaznikPostepu::opoznienie + 0.2 << " s after writing "
                                << t.zapisanePrzed << " of its " << t.zapisaneRazem << " bytes";
        EXPECT_EQ(w.rfind("\rRenderowanie: ", 0), 0u) << w;
        for (const std::string& f : fragmenty)
            EXPECT_NE(w.find(f), std::string::npos) << f << " in " << w;
        EXPECT_EQ(w.find('\n'), std::string::npos) << w;
        const size_t ostatniaLinia = w.rfind("\rRenderowanie: ");
        const size_t zmazanie = w.find('\r', ostatniaLinia + 1);
        ASSERT_NE(zmazanie, std::string::npos) << w;
        EXPECT_EQ(w.substr(zmazanie), "\r" + std::string(zmazanie - ostatniaLinia - 1, ' ') + "\r");
        return;
    }
    ADD_FAILURE() << "three runs, none stopped in the first half of its work";
}

// The same run with its error output in a pipe, not a terminal: held as long, it writes no progress line,
// nothing at all. Three runs at most, as above.
inline void sprawdzBezLiniiPozaTerminalem(const std::vector<std::string>& argumenty) {
    for (int proba = 0; proba < 3; ++proba) {
        const ZPrzerwa t = uruchomZPrzerwa(argumenty, false);
        ASSERT_EQ(t.kod, 0) << t.wyjscie;
        ASSERT_TRUE(t.liczniki) << "the system counts no process's bytes (/proc/PID/io)";
        if (!t.wPierwszejPolowie()) continue;
        EXPECT_EQ(t.wyjscie, "") << "not a terminal: nothing but messages";
        return;
    }
    ADD_FAILURE() << "three runs, none stopped in the first half of its work";
}

// A listening Unix socket at `sciezka` (a file kind the renderer neither reads nor replaces); its descriptor.
inline int gniazdo(const std::string& sciezka) {
    const int g = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un adres = {};
    adres.sun_family = AF_UNIX;
    std::strncpy(adres.sun_path, sciezka.c_str(), sizeof adres.sun_path - 1);
    if (::bind(g, reinterpret_cast<sockaddr*>(&adres), sizeof adres) != 0) {
        ::close(g);
        return -1;
    }
    return g;
}

inline bool istnieje(const std::string& sciezka) {
    struct stat st;
    return ::lstat(sciezka.c_str(), &st) == 0;
}

// The names in a folder that start with `poczatek` (the renderer's temporary files start ".tembrio-").
inline std::vector<std::string> plikiZaczynajaceSie(const std::string& katalog, const std::string& poczatek) {
    std::vector<std::string> nazwy;
    if (DIR* d = ::opendir(katalog.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name).rfind(poczatek, 0) == 0) nazwy.push_back(e->d_name);
        ::closedir(d);
    }
    return nazwy;
}

} // namespace testy
