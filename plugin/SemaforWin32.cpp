// Semafor on Windows: a kernel semaphore object.
#if defined(_WIN32)

#include "Semafor.hpp"

#include <climits>
#include <windows.h>

// The count starts at 0, so a wait sleeps until a post; posts made earlier add up, each letting
// one wait through.
Semafor::Semafor() : uchwyt_(CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr)) {}

Semafor::~Semafor() {
    CloseHandle(static_cast<HANDLE>(uchwyt_));
}

void Semafor::podnies() noexcept {
    ReleaseSemaphore(static_cast<HANDLE>(uchwyt_), 1, nullptr);
}

void Semafor::czekaj() noexcept {
    WaitForSingleObject(static_cast<HANDLE>(uchwyt_), INFINITE);
}

#endif
