// Semafor on POSIX systems: an unnamed process-private semaphore.
#if !defined(_WIN32)

#include "Semafor.hpp"

#include <cerrno>
#include <semaphore.h>

Semafor::Semafor() : uchwyt_(new sem_t) {
    // The count starts at 0, so a first wait sleeps until something is posted.
    sem_init(static_cast<sem_t*>(uchwyt_), 0, 0);
}

Semafor::~Semafor() {
    sem_destroy(static_cast<sem_t*>(uchwyt_));
    delete static_cast<sem_t*>(uchwyt_);
}

void Semafor::podnies() noexcept {
    sem_post(static_cast<sem_t*>(uchwyt_));
}

void Semafor::czekaj() noexcept {
    // A signal handler can interrupt the wait with EINTR; waiting again keeps that from passing
    // for a post.
    while (sem_wait(static_cast<sem_t*>(uchwyt_)) != 0 && errno == EINTR) {
    }
}

#endif
