// The framework's console diagnostics: three outputs (information, error, assertion), each line written as
// "[dpf] " + message + "\n". When DPF_CAPTURE_CONSOLE_OUTPUT is set, each output appends to its own file
// under /tmp instead, chosen once at its first message. A failed check never stops the program.
#pragma once

namespace DISTRHO {

// Any thread. Information output: standard output or /tmp/dpf.stdout.log.
void d_stdout(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Any thread. Error output: standard error or /tmp/dpf.stderr.log.
void d_stderr(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Any thread. Assertion output: standard error or /tmp/dpf.stderr2.log, flushed after every message.
void d_stderr2(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Failed checks, reported on the assertion output with the condition text and, where given, the values.
void d_safe_assert(const char* assertion, const char* file, int line);
void d_safe_assert_int(const char* assertion, const char* file, int line, int value);
void d_safe_assert_uint(const char* assertion, const char* file, int line, unsigned value);
void d_safe_assert_int2(const char* assertion, const char* file, int line, int v1, int v2);
void d_safe_assert_uint2(const char* assertion, const char* file, int line, unsigned v1, unsigned v2);

} // namespace DISTRHO

#ifndef DISTRHO_SAFE_ASSERT_RETURN
#define DISTRHO_SAFE_ASSERT_RETURN(cond, ret)                                                                \
    if (!(cond)) {                                                                                           \
        ::DISTRHO::d_safe_assert(#cond, __FILE__, __LINE__);                                                 \
        return ret;                                                                                          \
    }
#endif

#define DISTRHO_SAFE_ASSERT(cond)                                                                            \
    if (!(cond)) ::DISTRHO::d_safe_assert(#cond, __FILE__, __LINE__);

#define DISTRHO_SAFE_ASSERT_INT_RETURN(cond, value, ret)                                                     \
    if (!(cond)) {                                                                                           \
        ::DISTRHO::d_safe_assert_int(#cond, __FILE__, __LINE__, static_cast<int>(value));                    \
        return ret;                                                                                          \
    }

#define DISTRHO_SAFE_ASSERT_UINT2_RETURN(cond, v1, v2, ret)                                                  \
    if (!(cond)) {                                                                                           \
        ::DISTRHO::d_safe_assert_uint2(#cond, __FILE__, __LINE__, static_cast<unsigned>(v1),                 \
                                       static_cast<unsigned>(v2));                                           \
        return ret;                                                                                          \
    }
