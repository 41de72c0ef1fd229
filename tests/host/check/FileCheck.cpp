// The module built for Windows and impulse-response files whose paths hold Polish letters (run under wine on
// a virtual display):
//   vst3_file_check MODULE PATH.txt INPUT.wav OUT
// PATH.txt holds the response's Windows path in UTF-8 (its folders and its name with Polish letters: wine
// passes arguments through the locale's code page, which may not hold them). INPUT.wav is played through
// the module with default settings (blocks of 512 frames, real-time processing), once per case, and each
// output is written beside OUT:
//   OUT-dialog.wav  the file chosen in the editor: "Wczytaj IR" clicked with real input (SendInput), the
//                   Windows open dialog answered by a thread of ours (the path typed into its file-name box,
//                   OK pressed); the processor's chunk must then hold the path and the source "plik"
//   OUT-state.wav   the path in a chunk restored before activation, as a host reopening a project does
//   OUT-nul.wav, OUT-pipe.wav, OUT-folder.wav, OUT-utf8.wav
//                   paths that cannot be used: the NUL device, a named pipe whose server never writes, the
//                   response's folder, and the response's path with "ł" as the Latin-2 byte 0xB3 (no UTF-8);
//                   each is refused at once, and the church response plays
// The script compares the outputs with the Linux renderer's. Prints one line a check; exit status 0 when
// every check passed.
#include "ProcessSignal.hpp"
#include "WineCheck.hpp"
#include "reverb/Utf16.hpp"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

using winecheck::check;
using winecheck::failures;

namespace {

const wchar_t kDialogTitle[] = L"Tembrio: poglos_wav";

// Every dialog window (class "#32770") of this process: the open dialog, or a message box over it.
std::vector<HWND> ownDialogs() {
    std::vector<HWND> found;
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (process == GetCurrentProcessId() && std::wstring(name) == L"#32770")
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// On a thread of its own while the main thread sits in the modal dialog: finds the dialog by its title,
// types `path` into its file-name box and presses OK. 1 when the dialog closed with that, else -1 (after
// closing whatever dialog is left, so the main thread comes back).
int answerDialog(const std::wstring& path) {
    HWND dialog = nullptr;
    for (int k = 0; k < 500 && dialog == nullptr; ++k) {
        dialog = FindWindowW(L"#32770", kDialogTitle);
        if (dialog == nullptr) Sleep(20);
    }
    HWND name = nullptr;
    if (dialog != nullptr) {
        Sleep(300); // the dialog fills its folder view first
        // The Explorer-style dialog's file-name box is the combo box cmb13; the older style has the edit
        // edt1.
        name = GetDlgItem(dialog, 0x47C);
        if (name == nullptr) name = GetDlgItem(dialog, 0x480);
    }
    if (name != nullptr) {
        SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
        for (int k = 0; k < 250 && IsWindow(dialog); ++k)
            Sleep(20);
        if (!IsWindow(dialog)) return 1;
    }
    for (int k = 0; k < 50 && !ownDialogs().empty(); ++k) {
        for (HWND left : ownDialogs())
            PostMessageW(left, WM_COMMAND, IDCANCEL, 0);
        Sleep(100);
    }
    return -1;
}

std::string stateChunk(const std::string& path) {
    return std::string("__dpf_state_begin__") + '\0' + "poglos_wav" + '\0' + path + '\0' + "poglos_zrodlo" +
           '\0' + "plik" + '\0' + "__dpf_state_end__" + '\0' + "\xFE" + '\0';
}

// Plays the input through an instance that has its states and writes the output.
void play(testhost::TestInstance& t, const render::Sygnal& input, const std::string& out,
          const std::string& what) {
    bool ok = t.setup(input.czestotliwosc, 512) == v3::kResultOk;
    const render::Sygnal output = testhost::processSignal(t, input, 512, ok);
    std::string error;
    check(ok && render::zapiszWav(out, output, render::FormatProbek::f32, error),
          what + ": played and written to " + out + " " + error);
}

// The file chosen in the editor through the Windows open dialog, before the instance is activated.
void throughDialog(testhost::GetFactoryFunction getFactory, const std::wstring& path16,
                   const std::string& path8, const render::Sygnal& input, const std::string& out) {
    testhost::TestInstance t(getFactory);
    check(t.ok(), "dialog: an instance");
    if (!t.ok()) return;
    winecheck::HostedEditor hosted(t.controller, 1000, 480);
    v3::IPlugView* const view = hosted.view;
    check(view != nullptr, "dialog: the editor");
    if (view == nullptr) return;
    HWND const host = hosted.host;
    check(hosted.attached, "dialog: the editor attached");
    HWND const editor = hosted.editor;
    check(editor != nullptr, "dialog: the editor's window");

    if (editor != nullptr) {
        std::atomic<int> answered{0};
        std::thread driver([&] { answered = answerDialog(path16); });
        // "Wczytaj IR" (778 < x < 856, 332 < y < 354): the press opens the modal dialog inside this call.
        winetest::sendMouse(editor, 817, 343, MOUSEEVENTF_LEFTDOWN);
        winetest::sendMouse(editor, 817, 343, MOUSEEVENTF_LEFTUP);
        winetest::pumpUntil([&] { return answered.load() != 0; }, 20000);
        driver.join();
        check(answered.load() == 1, "dialog: \"Tembrio: poglos_wav\" opened, the path typed in, OK pressed");
        winetest::pump(200);
        const std::string chunk = t.chunk();
        const std::string states =
            std::string("poglos_wav") + '\0' + path8 + '\0' + "poglos_zrodlo" + '\0' + "plik";
        check(chunk.find(states) != std::string::npos,
              "dialog: the processor's chunk holds the chosen path in UTF-8 and the source \"plik\"");
    }
    check(view->removed() == v3::kResultOk, "dialog: the editor removed");
    view->setFrame(nullptr);
    view->release();
    DestroyWindow(host);
    play(t, input, out, "dialog");
}

// A chunk naming `path` restored before activation. `pipe`, when not null, is a pipe server that never
// writes; the restore must not wait on it.
void throughState(testhost::GetFactoryFunction getFactory, const std::string& path,
                  const render::Sygnal& input, const std::string& out, const std::string& what) {
    testhost::TestInstance t(getFactory);
    check(t.ok(), what + ": an instance");
    if (!t.ok()) return;
    std::atomic<bool> restored{false};
    std::thread restore([&] {
        t.loadChunk(stateChunk(path));
        restored = true;
    });
    for (int k = 0; k < 500 && !restored.load(); ++k)
        Sleep(20);
    check(restored.load(), what + ": the chunk restored at once");
    if (!restored.load()) {
        std::printf("FAIL %s: the restore still waits; giving up\n", what.c_str());
        std::fflush(stdout);
        ExitProcess(1);
    }
    restore.join();
    play(t, input, out, what);
}

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: vst3_file_check MODULE PATH.txt INPUT.wav OUT\n");
        return 2;
    }
    const std::string path8 = readFile(argv[2]);
    std::u16string units;
    check(!path8.empty() && Utf16::zUtf8(path8.c_str(), units), "the response's path read as UTF-8");
    const std::wstring path16(units.begin(), units.end());
    check(GetFileAttributesW(path16.c_str()) != INVALID_FILE_ATTRIBUTES,
          "the response exists under its UTF-16 path");

    render::Sygnal input;
    std::string error;
    check(render::wczytajWejscie(argv[3], input, error), std::string("read ") + argv[3] + " " + error);

    const winecheck::Module module = winecheck::loadModule(argv[1]);
    if (module.getFactory == nullptr) return 1;
    const testhost::GetFactoryFunction getFactory = module.getFactory;

    const std::string out = argv[4];
    throughDialog(getFactory, path16, path8, input, out + "-dialog.wav");
    throughState(getFactory, path8, input, out + "-state.wav", "state");

    // Paths that cannot be used. The pipe has a server waiting for a client, which it never writes to.
    HANDLE const pipe = CreateNamedPipeW(L"\\\\.\\pipe\\tembrio-check", PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE,
                                         4, 0, 0, 0, nullptr);
    check(pipe != INVALID_HANDLE_VALUE, "a named pipe server");
    const std::string folder = path8.substr(0, path8.rfind('\\'));
    std::string latin2 = path8;
    const size_t l = latin2.find("\xC5\x82"); // "ł" in UTF-8
    check(l != std::string::npos, "the path holds \"ł\"");
    if (l != std::string::npos) latin2.replace(l, 2, "\xB3");
    throughState(getFactory, "NUL", input, out + "-nul.wav", "NUL device");
    throughState(getFactory, "\\\\.\\pipe\\tembrio-check", input, out + "-pipe.wav", "named pipe");
    throughState(getFactory, folder, input, out + "-folder.wav", "folder");
    throughState(getFactory, latin2, input, out + "-utf8.wav", "Latin-2 byte in the path");
    if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);

    check(module.exitModule(), "ExitDll");
    return failures == 0 ? 0 : 1;
}
