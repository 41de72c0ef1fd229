// The open-file dialog on Windows. Main (user-interface) thread only.
#include "Win32FileDialog.hpp"

#include "ConsoleOutput.hpp"
#include "reverb/Utf16.hpp"

#include <windows.h>

#include <commdlg.h>
#include <cwchar>
#include <string>
#include <vector>

namespace DISTRHO {

namespace {

// Strict conversions (reverb/Utf16): a text that is not well formed gives nothing rather than another name.
std::wstring toUtf16(const char* text) {
    std::u16string units;
    if (text == nullptr || !Utf16::zUtf8(text, units)) return {};
    return std::wstring(units.begin(), units.end());
}

bool toUtf8(const wchar_t* text, std::string& utf8) {
    const std::u16string units(text, text + std::wcslen(text));
    return Utf16::doUtf8(units.data(), units.size(), utf8);
}

} // namespace

bool Win32FileDialog::open(uintptr_t owner, const char* title, const char* startFolder,
                           const std::function<void(const char*)>& done) {
    static const wchar_t kFilter[] = L"Pliki WAV (*.wav)\0*.wav\0Wszystkie pliki (*.*)\0*.*\0";
    const std::wstring title16 = toUtf16(title);
    const std::wstring folder16 = toUtf16(startFolder);
    std::vector<wchar_t> file(32768, L'\0'); // room for long paths

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = reinterpret_cast<HWND>(owner);
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = DWORD(file.size());
    ofn.lpstrInitialDir = folder16.empty() ? nullptr : folder16.c_str();
    ofn.lpstrTitle = title16.empty() ? nullptr : title16.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;

    if (GetOpenFileNameW(&ofn)) {
        // A name with an unpaired surrogate has no UTF-8 form: it could only name another file.
        std::string path;
        if (!toUtf8(file.data(), path)) {
            d_stderr("the chosen file's name is not valid UTF-16; it is not used");
            if (done) done(nullptr);
            return true;
        }
        if (done) done(path.c_str());
        return true;
    }
    const DWORD error = CommDlgExtendedError();
    if (error != 0) {
        d_stderr("the file dialog failed (error 0x%lx)", static_cast<unsigned long>(error));
        return false;
    }
    if (done) done(nullptr); // cancelled
    return true;
}

} // namespace DISTRHO
