// Functions of the standard maths library whose results the GNU C library's builds do not share between
// processors (on aarch64 it is compiled with fused multiply-adds, on x86-64 without), written here as plain
// IEEE float arithmetic with the library's x86-64 operations in the same order: the same bits on x86-64 as
// the library gave the chain so far, and the same bits on ARM. The chain calls these instead of std::tanh and
// std::log10 on floats.
#pragma once

// tanh(x): the library's tanhf (its expm1f inside).
float tanhPrzenosny(float x) noexcept;
// log10(x): the library's log10f, around the natural logarithm of the mantissa (std::log on [0.5, 2), where
// the x86-64 and aarch64 builds give the same bits).
float log10Przenosny(float x) noexcept;
