/*
 * Formats printf-style messages and writes each to one of three console outputs. The variadic
 * functions open a va_list, hand it to their output's print and close it; the d_safe_assert calls
 * only compose a text and go through d_stderr2. Each output is a static object that picks its
 * destination when first used, so DPF_CAPTURE_CONSOLE_OUTPUT must be set before that output's
 * first message.
 */
#include "ConsoleOutput.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include "reverb/Utf16.hpp"

#include <string>
#endif

namespace DISTRHO {

namespace {

// Appends to a capture file; on Windows through UTF-16, as every path there.
FILE* openCaptureFile(const char* path) {
#if defined(_WIN32)
    std::u16string units;
    if (!Utf16::zUtf8(path, units)) return nullptr;
    // Copying unit by unit is enough, as wchar_t on Windows holds one UTF-16 unit.
    const std::wstring wide(units.begin(), units.end());
    return _wfopen(wide.c_str(), L"a+");
#else
    // Append mode keeps what earlier runs wrote.
    return std::fopen(path, "a+");
#endif
}

// One console output. Where it writes is decided at its first message and never again.
class ConsoleOutput {
  public:
    ConsoleOutput(FILE* stream, const char* captureFile, bool alwaysFlush)
        : file_(stream), captured_(false), alwaysFlush_(alwaysFlush) {
        // Only the variable's presence counts, not its value. If the file cannot be opened, the
        // output stays on its normal stream.
        if (std::getenv("DPF_CAPTURE_CONSOLE_OUTPUT") != nullptr) {
            if (FILE* const f = openCaptureFile(captureFile)) {
                file_ = f;
                captured_ = true;
            }
        }
    }

    void print(const char* fmt, va_list args) {
        std::fputs("[dpf] ", file_);
        std::vfprintf(file_, fmt, args);
        std::fputc('\n', file_);
        // A file is normally block-buffered, so without the flush the last captured lines could be
        // lost in a crash. Uncaptured information and error messages are left to their stream's
        // own buffering.
        if (captured_ || alwaysFlush_) std::fflush(file_);
    }

  private:
    FILE* file_;
    bool captured_;
    bool alwaysFlush_;
};

// Function-local statics: built at the first message, thread-safe in C++11 and later.
ConsoleOutput& informationOutput() {
    static ConsoleOutput output(stdout, "/tmp/dpf.stdout.log", false);
    return output;
}

ConsoleOutput& errorOutput() {
    static ConsoleOutput output(stderr, "/tmp/dpf.stderr.log", false);
    return output;
}

ConsoleOutput& assertionOutput() {
    static ConsoleOutput output(stderr, "/tmp/dpf.stderr2.log", true);
    return output;
}

} // namespace

void d_stdout(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    informationOutput().print(fmt, args);
    va_end(args);
}

void d_stderr(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    errorOutput().print(fmt, args);
    va_end(args);
}

void d_stderr2(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    assertionOutput().print(fmt, args);
    va_end(args);
}

void d_safe_assert(const char* assertion, const char* file, int line) {
    // The condition text goes in as an argument, not as part of the format, so a condition such as
    // a % b prints unchanged.
    d_stderr2("assertion failure: \"%s\" in file %s, line %i", assertion, file, line);
}

void d_safe_assert_int(const char* assertion, const char* file, int line, int value) {
    d_stderr2("assertion failure: \"%s\" in file %s, line %i, value %i", assertion, file, line, value);
}

void d_safe_assert_uint(const char* assertion, const char* file, int line, unsigned value) {
    d_stderr2("assertion failure: \"%s\" in file %s, line %i, value %u", assertion, file, line, value);
}

void d_safe_assert_int2(const char* assertion, const char* file, int line, int v1, int v2) {
    d_stderr2("assertion failure: \"%s\" in file %s, line %i, v1 %i, v2 %i", assertion, file, line, v1, v2);
}

void d_safe_assert_uint2(const char* assertion, const char* file, int line, unsigned v1, unsigned v2) {
    d_stderr2("assertion failure: \"%s\" in file %s, line %i, v1 %u, v2 %u", assertion, file, line, v1, v2);
}

} // namespace DISTRHO
