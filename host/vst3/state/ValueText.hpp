// Number ↔ text conversions for saved chunks and host value texts (any thread). They never depend on the
// user's locale: the decimal point is always ".".
#pragma once

#include <string>

namespace DISTRHO {

// "%.12g" of the value widened to double, with "." as the decimal point.
std::string formatDecimalValue(float value);
// "%d" of the value rounded half away from zero.
std::string formatIntegerValue(float value);
// Like atof: leading white space, an optional sign, the longest decimal number that follows; 0 if none.
double parseDecimalValue(const char* text);
// Like atoi: leading white space, an optional sign, the leading digits; 0 if none.
int parseIntegerValue(const char* text);
// Rounds half away from zero to an int, clamped to the int range.
int roundToInt(double value);

} // namespace DISTRHO
