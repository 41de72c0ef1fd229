// The open-file dialog on Windows. Main (user-interface) thread only.
#include "Win32FileDialog.hpp"

#include "ConsoleOutput.hpp"

#include <windows.h>

#include <commdlg.h>
#include <string>
#include <vector>

namespace DISTRHO {

namespace {

// Converts in two passes: the call without a buffer returns the size, the second call fills a
// string of that size. Null, empty or unconvertible text gives an empty string, which open turns
// into a null field.
std::wstring toUtf16(const char* text) {
    if (text == nullptr || text[0] == '\0') return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    // The length -1 makes the count include the terminator, so it is cut off again: "WAV" gives
    // length 4 and a string of 3.
    wide.resize(size_t(length) - 1);
    return wide;
}

// The reverse of toUtf16, with the same two passes. The text must be non-null and end with a zero.
std::string toUtf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string narrow(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(size_t(length) - 1);
    return narrow;
}

} // namespace

// Blocks until the dialog closes and runs `done` before it returns. A failed dialog gives false
// without calling `done`; a cancelled one counts as opened and gives true.
bool Win32FileDialog::open(uintptr_t owner, const char* title, const char* startFolder,
                           const std::function<void(const char*)>& done) {
    // Pairs of label and pattern, each ended by a zero. The literal's own terminator adds the
    // second zero that ends the list.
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
    // The structure holds bare pointers into the local strings, which must live until the dialog
    // returns. Null leaves the folder to the system, and a null title gives the default one.
    ofn.lpstrInitialDir = folder16.empty() ? nullptr : folder16.c_str();
    ofn.lpstrTitle = title16.empty() ? nullptr : title16.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;

    if (GetOpenFileNameW(&ofn)) {
        const std::string path = toUtf8(file.data());
        // The pointer is valid during this call; a receiver that needs the path later must copy
        // it.
        if (done) done(path.c_str());
        return true;
    }
    // The dialog returns zero both for a cancel and for a failure; an extended error of 0 means
    // that the user cancelled.
    const DWORD error = CommDlgExtendedError();
    if (error != 0) {
        d_stderr("the file dialog failed (error 0x%lx)", static_cast<unsigned long>(error));
        return false;
    }
    if (done) done(nullptr); // cancelled
    return true;
}

} // namespace DISTRHO
