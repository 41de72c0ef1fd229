// The editor of the module built for Windows, opened the way a host opens it and used with real input (run
// under wine on a virtual display):
//   vst3_editor_check MODULE OUT.bmp REOPENED.bmp
// The module through LoadLibrary and its factory, component and controller connected, the view from
// createView("editor") attached with the platform type "HWND" to a top-level window of our own. Then, with
// SendInput: a knob dragged up, a panel switch clicked, the wheel turned over another knob; the component
// handler must see each as begin, perform and end edit of that parameter (id 2 + index) with the
// normalised values the editor's rules give. A value the host sets afterwards must show in the editor too.
// The editor's window, found by its class, is written to OUT.bmp, and a line "settings: --ustaw SYMBOL=VALUE
// ..." gives the values the host received, for a headless render of the same state; the view attached again
// must show that state too (REOPENED.bmp), from the controller alone. The editor's size follows
// DPF_SCALE_FACTOR as in any host without a content scale; the input's points are scaled with it. Prints one
// line a check; exit status 0 when every check passed.
#include "OpisParametru.hpp"
#include "WineCheck.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>

using winecheck::check;
using winecheck::failures;
using winetest::pump;
using winetest::sendMouse;

namespace {

// The host's id of the parameter with this symbol.
uint32_t idOf(const char* symbol) {
    return uint32_t(2 + indeksParametru(symbol));
}

// The handler's calls since `from` are exactly begin, one or more performs, end of `id`, and the last
// performed value is `expected` (normalised).
void checkEdit(const testhost::TestComponentHandler& handler, size_t from, size_t valuesFrom, uint32_t id,
               double expected, const std::string& what) {
    const std::vector<std::string>& calls = handler.calls;
    const std::string n = std::to_string(id);
    // Input comes back through the X server: a busy machine may take a while.
    winetest::pumpUntil([&] { return calls.size() > from && calls.back() == "end " + n; }, 3000);
    bool shape = calls.size() >= from + 3 && calls[from] == "begin " + n && calls.back() == "end " + n;
    for (size_t i = from + 1; shape && i + 1 < calls.size(); ++i)
        shape = calls[i] == "perform " + n;
    const double last = handler.values.size() > valuesFrom ? handler.values.back() : -1.0;
    check(shape && std::fabs(last - expected) < 1e-6, what + ": begin, perform, end of id " + n +
                                                          ", last value " + std::to_string(last) +
                                                          " (expected " + std::to_string(expected) + ")");
    if (!shape)
        for (size_t i = from; i < calls.size(); ++i)
            std::printf("     %s\n", calls[i].c_str());
}

// A 24-bit bottom-up BMP of 0xXXRRGGBB pixels, rows from the top.
bool writeBmp(const char* path, const std::vector<uint32_t>& pixels, uint32_t w, uint32_t h) {
    const uint32_t row = (w * 3 + 3) & ~3u;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + row * h;
    info.biSize = sizeof(info);
    info.biWidth = LONG(w);
    info.biHeight = LONG(h);
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = row * h;
    FILE* const out = std::fopen(path, "wb");
    if (out == nullptr) return false;
    bool ok = std::fwrite(&file, sizeof(file), 1, out) == 1 && std::fwrite(&info, sizeof(info), 1, out) == 1;
    std::vector<uint8_t> bytes(row, 0);
    for (uint32_t y = h; ok && y-- > 0;) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = pixels[size_t(y) * w + x];
            bytes[x * 3] = uint8_t(p);
            bytes[x * 3 + 1] = uint8_t(p >> 8);
            bytes[x * 3 + 2] = uint8_t(p >> 16);
        }
        ok = std::fwrite(bytes.data(), 1, row, out) == row;
    }
    return std::fclose(out) == 0 && ok;
}

int run(const char* modulePath, const char* outPath, const char* reopenedPath) {
    const winecheck::Module module = winecheck::loadModule(modulePath);
    if (module.getFactory == nullptr) return 1;

    // The size the editor must take: 880 x 374 times the scale factor, truncated.
    const char* const environment = std::getenv("DPF_SCALE_FACTOR");
    const double scale =
        environment != nullptr && std::atof(environment) > 1.0 ? std::atof(environment) : 1.0;
    const auto width = uint32_t(880.0 * scale), height = uint32_t(374.0 * scale);
    // A point of the editor's design (880 x 374) in window pixels.
    const double k = double(width) / 880.0;
    auto at = [k](double design) { return int(std::lround(design * k)); };

    {
        testhost::TestInstance t(module.getFactory);
        check(t.ok(), "component and controller from the factory, connected");
        if (!t.ok()) return 1;
        // The host's window, large enough for the editor at 1.5 times its size.
        winecheck::HostedEditor hosted(t.controller, 1400, 640);
        v3::IPlugView* const view = hosted.view;
        check(view != nullptr, "createView(\"editor\")");
        if (view == nullptr) return 1;
        HWND const host = hosted.host;
        check(hosted.attached, "attached to the host's window as HWND");
        HWND const editor = hosted.editor;
        check(editor != nullptr && IsWindowVisible(editor),
              "a visible child window of class Zorvela-Tembrio");
        if (editor == nullptr) return 1;
        RECT client{};
        GetClientRect(editor, &client);
        v3::ViewRect size{};
        view->getSize(&size);
        check(client.right == LONG(width) && client.bottom == LONG(height) && size.right == int32_t(width) &&
                  size.bottom == int32_t(height),
              "window and view " + std::to_string(client.right) + " x " + std::to_string(client.bottom) +
                  ", expected " + std::to_string(width) + " x " + std::to_string(height));

        testhost::TestComponentHandler& handler = t.handler;
        // "Pogłos wielkość" (the first knob of its panel, centre (713, 260)) dragged up by 20 units: 0.6 a
        // unit.
        const char* const dragged = "wielkosc";
        size_t calls = handler.calls.size(), values = handler.values.size();
        sendMouse(editor, at(713), at(260), 0);
        sendMouse(editor, at(713), at(260), MOUSEEVENTF_LEFTDOWN);
        sendMouse(editor, at(713), at(250), 0);
        sendMouse(editor, at(713), at(240), 0);
        sendMouse(editor, at(713), at(240), MOUSEEVENTF_LEFTUP);
        const int draggedIndex = indeksParametru(dragged);
        checkEdit(handler, calls, values, idOf(dragged),
                  (opisyParametrow[draggedIndex].domyslna + 12.0) / 100.0, "knob dragged up 20 units");

        // The Echo panel's switch (off by default) clicked.
        calls = handler.calls.size(), values = handler.values.size();
        sendMouse(editor, at(619), at(221), MOUSEEVENTF_LEFTDOWN);
        sendMouse(editor, at(619), at(221), MOUSEEVENTF_LEFTUP);
        checkEdit(handler, calls, values, idOf("echo_wl"), 1.0, "Echo switch clicked on");

        // One notch of the wheel over "Kompresja" (centre (607, 128)): 2 units. The host gives the editor no
        // keyboard focus: the wheel must reach it as the pointer's window.
        calls = handler.calls.size(), values = handler.values.size();
        sendMouse(editor, at(607), at(128), MOUSEEVENTF_WHEEL, 120);
        const int turnedIndex = indeksParametru("kompresja");
        checkEdit(handler, calls, values, idOf("kompresja"),
                  (opisyParametrow[turnedIndex].domyslna + 2.0) / 100.0, "wheel notch over a knob");

        // "Efekt" in the header (centre (676, 34)) turned down a notch, then double-clicked: the second press
        // within 349 ms (the messages' own times) resets it to its default, one gesture of its own.
        const uint32_t efekt = idOf("efekt");
        sendMouse(editor, at(676), at(34), MOUSEEVENTF_WHEEL, -120);
        winetest::pumpUntil([&] { return handler.calls.back() == "end " + std::to_string(efekt); }, 3000);
        const bool turned = !handler.values.empty() && std::fabs(handler.values.back() - 0.98) < 1e-6;
        calls = handler.calls.size();
        for (DWORD flags :
             {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP})
            sendMouse(editor, at(676), at(34), flags);
        const std::string n = std::to_string(efekt);
        const std::vector<std::string> reset = {"begin " + n, "end " + n, "begin " + n, "perform " + n,
                                                "end " + n};
        winetest::pumpUntil([&] { return handler.calls.size() >= calls + reset.size(); }, 3000);
        const std::vector<std::string> got(handler.calls.begin() + long(calls), handler.calls.end());
        const bool resetOk = turned && got == reset && handler.values.back() == 1.0;
        check(resetOk, "double click on a knob turned to 0.98: reset to its default 1");
        if (!resetOk)
            for (const std::string& call : got)
                std::printf("     %s\n", call.c_str());

        // The values the host received, in the parameters' own units.
        std::string settings;
        auto setting = [&settings](const char* symbol, double normalised) {
            const OpisParametru& p = opisyParametrow[indeksParametru(symbol)];
            char text[64];
            std::snprintf(text, sizeof(text), " --ustaw %s=%.9g", symbol,
                          double(p.minimum) + normalised * double(p.maksimum - p.minimum));
            settings += text;
        };
        for (const char* symbol : {dragged, "echo_wl", "kompresja"}) {
            const std::string perform = "perform " + std::to_string(idOf(symbol));
            double normalised = -1.0;
            for (size_t i = 0, v = 0; i < handler.calls.size(); ++i) {
                if (handler.calls[i].rfind("perform ", 0) != 0) continue;
                if (handler.calls[i] == perform) normalised = handler.values[v];
                ++v;
            }
            setting(symbol, normalised);
        }

        // A change made by the host ("Głośność" to 0.5) comes back into the open editor; it is no edit.
        calls = handler.calls.size();
        check(t.controller->setParamNormalized(idOf("glosnosc"), 0.5) == v3::kResultOk &&
                  handler.calls.size() == calls,
              "setParamNormalized from the host, no edit back");
        setting("glosnosc", 0.5);
        std::printf("settings:%s\n", settings.c_str());

        // The pointer off the editor, then its pixels once the last frame is shown.
        sendMouse(host, 1390, 630, 0);
        pump(300);
        check(writeBmp(outPath, winetest::windowPixels(editor, width, height), width, height),
              std::string("pixels written to ") + outPath);

        check(view->removed() == v3::kResultOk && !IsWindow(editor), "removed: the editor's window is gone");

        // The same view attached again, and this time the host destroys its window before removing the
        // view, as some hosts close theirs.
        check(view->attached(host, "HWND") == v3::kResultOk, "attached again");
        pump(100);
        HWND const again = FindWindowExW(host, nullptr, L"Zorvela-Tembrio", nullptr);
        check(again != nullptr && IsWindowVisible(again), "a new editor window");
        pump(300);
        if (again != nullptr)
            check(writeBmp(reopenedPath, winetest::windowPixels(again, width, height), width, height),
                  std::string("pixels of the reopened editor written to ") + reopenedPath);
        DestroyWindow(host);
        pump(50);
        check(view->removed() == v3::kResultOk && !IsWindow(again),
              "removed after the host's window was destroyed");
        view->setFrame(nullptr);
        check(view->release() == 0, "view released");
    }
    check(module.exitModule(), "ExitDll");
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vst3_editor_check MODULE OUT.bmp REOPENED.bmp\n");
        return 2;
    }
    return run(argv[1], argv[2], argv[3]);
}
