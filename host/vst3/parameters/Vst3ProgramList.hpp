// The seven styles as the host's factory presets: one program list ("Ustawienie") in the root unit, chosen
// through a program-change parameter that follows the plug-in's own parameters. The controller applies a
// chosen program as the editor's style list does (Vst3ControllerPart::selectProgram); the processor leaves
// the parameter to it. Threads: any (constant data).
#pragma once

#include "OpisParametru.hpp"
#include "Styl.hpp"
#include "Vst3ParameterTable.hpp"
#include "host/vst3/sdk/Vst3Interfaces.hpp"

namespace DISTRHO {

// The program-change parameter: host id 27, after the two hidden parameters and the plug-in's 25.
constexpr uint32_t kVst3ProgramParameterId = kVst3InternalParameterCount + liczbaParametrow;
constexpr v3::ProgramListID kVst3ProgramListId = 0;
constexpr int32_t kVst3ProgramCount = int32_t(liczbaStylow);

// Program k ↔ the parameter's normalised value k / 6; a value between two programs picks the nearest.
double vst3ProgramToNormalized(int32_t program);
int32_t vst3ProgramFromNormalized(double normalized);
// The parameter's plain value is the program's number: the nearest program within the list.
double vst3ProgramPlainToNormalized(double program);

// The parameter as the host lists it: "Ustawienie", a list of 7 entries in the root unit.
void vst3ProgramParameterInfo(v3::ParameterInfo& info);
// The style's name for a normalised value, and back: a style's exact name, else a program number (0…6).
void vst3ProgramText(double normalized, v3::String128 text);
double vst3ProgramFromText(const v3::TChar* text);

// Program k's name (the style's), false for an index outside the list.
bool vst3ProgramName(int32_t program, v3::String128 name);

} // namespace DISTRHO
