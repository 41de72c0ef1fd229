// The open-file dialog on Windows: the common dialog (GetOpenFileNameW), modal. Main (user-interface)
// thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace DISTRHO {

class Win32FileDialog {
  public:
    // Shows the dialog owned by `owner` (an HWND), titled `title` (UTF-8), starting in `startFolder` (UTF-8,
    // may be empty), listing WAV files first. `done` gets the chosen path in UTF-8 or null on cancel (also,
    // with a "[dpf] " line, for a name that has no UTF-8 form), before this returns. False (with a "[dpf] "
    // line, `done` not called) when the dialog could not be shown.
    static bool open(uintptr_t owner, const char* title, const char* startFolder,
                     const std::function<void(const char* path)>& done);
};

} // namespace DISTRHO
