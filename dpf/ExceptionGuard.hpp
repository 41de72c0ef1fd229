// Nothing thrown leaves a module entry point, a host callback or a thread of ours: each runs its body through
// one of these calls. An exception (out of memory above all) is caught, named in one "[dpf] " line on the
// error output and turned into the operation's failure result. On the audio thread nothing is written.
#pragma once

namespace DISTRHO {

// Inside a catch block: one "[dpf] " line naming the operation and what was thrown. Any thread but the
// audio thread.
void reportException(const char* where) noexcept;

// Main thread or a thread of ours. The body's result, or `failure` when it throws.
template <class Result, class Body>
Result guardedCall(const char* where, Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        reportException(where);
        return failure;
    }
}

// The same for a body without a result: true when it returned, false when it threw.
template <class Body> bool guardedCall(const char* where, Body&& body) noexcept {
    try {
        body();
        return true;
    } catch (...) {
        reportException(where);
        return false;
    }
}

// Audio thread: the same, writing nothing.
template <class Result, class Body> Result guardedAudioCall(Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

} // namespace DISTRHO
