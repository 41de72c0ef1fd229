/*
 * Converts a program number to and from the 0 to 1 value a host keeps for it, and to and from its
 * name, all for one list parameter. Every conversion ends in or starts from the same clamped,
 * rounded pair of functions, so a program survives the round trip. Nothing is stored; names are
 * read from the style table.
 */
#include "Vst3ProgramList.hpp"

#include "host/vst3/state/Utf16Text.hpp"
#include "host/vst3/state/ValueText.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace DISTRHO {

double vst3ProgramToNormalized(int32_t program) {
    return double(std::clamp(program, 0, kVst3ProgramCount - 1)) / double(kVst3ProgramCount - 1);
}

int32_t vst3ProgramFromNormalized(double normalized) {
    if (!(normalized >= 0.0)) return 0; // NaN and below 0
    // With seven programs 0.4 becomes round(2.4) = 2. Limiting to 1.0 first keeps the index inside
    // the list, even for infinity.
    const double program = std::round(std::min(normalized, 1.0) * double(kVst3ProgramCount - 1));
    return int32_t(program);
}

double vst3ProgramPlainToNormalized(double program) {
    if (!(program >= 0.0)) return 0.0; // NaN and below 0
    // The limit is applied while the value is still a double, because casting a huge double to
    // int32_t is undefined. 2.6 becomes program 3, and 9.0 becomes program 6.
    return vst3ProgramToNormalized(int32_t(std::round(std::min(program, double(kVst3ProgramCount - 1)))));
}

void vst3ProgramParameterInfo(v3::ParameterInfo& info) {
    std::memset(&info, 0, sizeof(info));
    info.id = kVst3ProgramParameterId;
    utf8ToUtf16("Ustawienie", info.title, v3::kString128Units);
    // Counts the steps between entries, not the entries: 6 for seven programs.
    info.stepCount = kVst3ProgramCount - 1;
    info.defaultNormalizedValue = 0.0;
    info.unitId = v3::kRootUnitId;
    info.flags = v3::ParameterInfo::kIsList | v3::ParameterInfo::kIsProgramChange;
}

bool vst3ProgramName(int32_t program, v3::String128 name) {
    if (program < 0 || program >= kVst3ProgramCount) return false;
    utf8ToUtf16(style[program].nazwa, name, v3::kString128Units);
    return true;
}

void vst3ProgramText(double normalized, v3::String128 text) {
    vst3ProgramName(vst3ProgramFromNormalized(normalized), text);
}

double vst3ProgramFromText(const v3::TChar* text) {
    std::u16string given;
    for (size_t i = 0; i < v3::kString128Units - 1 && text[i] != 0; ++i)
        given += text[i];
    v3::String128 name;
    for (int32_t k = 0; k < kVst3ProgramCount; ++k) {
        vst3ProgramName(k, name);
        if (given == name) return vst3ProgramToNormalized(k);
    }
    // Text matching no name is read as a number and clamped, so 9 gives 1.0.
    return vst3ProgramToNormalized(parseIntegerValue(utf16ToAscii(text, v3::kString128Units - 1).c_str()));
}

} // namespace DISTRHO
