/*
 * Formats and parses numbers for the chunk and for host texts. Output goes through the C library
 * and has its decimal comma repaired afterwards, while decimal input uses from_chars, which
 * ignores the locale. Both parsers share one helper for white space and sign, and apply the sign
 * at the end.
 */
#include "ValueText.hpp"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace DISTRHO {

std::string formatDecimalValue(float value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.12g", static_cast<double>(value));
    // The C library follows the user's numeric locale; the chunk always uses ".".
    for (char* c = text; *c != '\0'; ++c)
        if (*c == ',') *c = '.';
    return text;
}

int roundToInt(double value) {
    // Only NaN differs from itself; it must leave here because converting it to int is undefined.
    if (!(value == value)) return 0;
    // 2.5 becomes 3 and -2.5 becomes -3.
    const double rounded = value >= 0.0 ? std::trunc(value + 0.5) : std::trunc(value - 0.5);
    // The limits are tested before the cast, since casting an out-of-range double is undefined.
    if (rounded >= double(INT_MAX)) return INT_MAX;
    if (rounded <= double(INT_MIN)) return INT_MIN;
    return int(rounded);
}

std::string formatIntegerValue(float value) {
    return std::to_string(roundToInt(value));
}

namespace {

const char* skipSpaceAndPlus(const char* text, bool& negative) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    return text;
}

} // namespace

double parseDecimalValue(const char* text) {
    if (text == nullptr) return 0.0;
    bool negative;
    const char* const start = skipSpaceAndPlus(text, negative);
    // from_chars accepts a minus itself, so without this test "+-5" would be read as -5 instead of
    // 0.
    if (*start == '+' || *start == '-') return 0.0;
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(start, start + std::strlen(start), value);
    if (r.ec == std::errc::result_out_of_range) {
        // As strtod: a too large number gives infinity (the caller clamps it), a too small one 0.
        const char* e = start;
        while (e < r.ptr && *e != 'e' && *e != 'E')
            ++e;
        // The exponent's sign tells the two cases apart: "1e-999" gives 0 and "1e999" infinity.
        value = (e + 1 < r.ptr && e[1] == '-') ? 0.0 : HUGE_VAL;
    } else if (r.ec != std::errc())
        return 0.0;
    return negative ? -value : value;
}

int parseIntegerValue(const char* text) {
    if (text == nullptr) return 0;
    bool negative;
    const char* c = skipSpaceAndPlus(text, negative);
    long long value = 0;
    for (; *c >= '0' && *c <= '9'; ++c) {
        value = value * 10 + (*c - '0');
        // Leaving at the first excess keeps the accumulator far from overflow however many digits
        // follow. "-2147483648" also exits here, with the exact result.
        if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
    }
    return int(negative ? -value : value);
}

} // namespace DISTRHO
