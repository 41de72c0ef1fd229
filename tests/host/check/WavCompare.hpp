// The one comparison of two rendered WAV files that every check uses (vst3_check --compare):
//   vst3_check --compare [--tolerance T | --differ D] A.wav B.wav
// Both files are read by the renderer's own reader and must each be a whole file (not shorter than its
// header announces), mono or stereo, with finite samples and signal in every channel: a peak of at least
// kSignalThreshold. They must have the same rate, channel count and length. Then, by mode:
//   (default)       every sample has the same bits in both
//   --tolerance T   no sample differs by more than T
//   --differ D      some sample differs by more than D (two renders that must not sound alike)
// Prints one line, "ok   ..." or "FAIL ..." with what was found; exit status 0 when the comparison passed,
// 1 when it failed or a file could not be used, 2 for a wrong command line.
#pragma once

namespace wavcompare {

// A channel whose peak stays below this (-60 dBFS) counts as silent.
constexpr double kSignalThreshold = 1e-3;

// argv[0] is "--compare"; returns the exit status.
int run(int argc, char** argv);

} // namespace wavcompare
