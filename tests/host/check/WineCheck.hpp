// What the Windows programs that check the module's editor under wine share: one printed line a check, the
// module loaded as a host loads it, and the editor opened in a host window of our own.
#pragma once

#include "TestInstance.hpp"
#include "TestPlugFrame.hpp"
#include "WineTest.hpp"
#include "host/vst3/sdk/Vst3PlugView.hpp"

#include <cstdio>
#include <string>
#include <windows.h>

namespace winecheck {

inline int failures = 0;

inline void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) ++failures;
}

struct Module {
    testhost::GetFactoryFunction getFactory = nullptr;
    bool (*exitModule)() = nullptr;
};

// The module through LoadLibrary, its entry points found and InitDll called; getFactory stays null when the
// module did not load.
inline Module loadModule(const char* path) {
    Module loaded;
    HMODULE const module = LoadLibraryA(path);
    check(module != nullptr, std::string("LoadLibrary ") + path);
    if (module == nullptr) return loaded;
    auto* const init = reinterpret_cast<bool (*)()>(GetProcAddress(module, "InitDll"));
    loaded.exitModule = reinterpret_cast<bool (*)()>(GetProcAddress(module, "ExitDll"));
    loaded.getFactory =
        reinterpret_cast<testhost::GetFactoryFunction>(GetProcAddress(module, "GetPluginFactory"));
    check(init != nullptr && loaded.exitModule != nullptr && loaded.getFactory != nullptr && init(), "InitDll");
    return loaded;
}

// The view from createView("editor") in a frame without a run loop, attached with the platform type "HWND"
// to a host window of our own at (20, 20) of the given size; `editor` is the plug-in's window in it. Each
// step is taken only when the view was made; the caller checks them and takes the view down.
struct HostedEditor {
    HostedEditor(v3::IEditController* controller, int width, int height)
        : view(static_cast<v3::IPlugView*>(controller->createView("editor"))) {
        if (view == nullptr) return;
        frame.offersRunLoop = false;
        view->setFrame(&frame);
        host = winetest::hostWindow(20, 20, width, height);
        attached = view->attached(host, "HWND") == v3::kResultOk;
        winetest::pump(400);
        editor = FindWindowExW(host, nullptr, L"Zorvela-Tembrio", nullptr);
    }
    HostedEditor(const HostedEditor&) = delete;
    HostedEditor& operator=(const HostedEditor&) = delete;

    v3::IPlugView* const view;
    testhost::TestPlugFrame frame;
    HWND host = nullptr;
    bool attached = false;
    HWND editor = nullptr;
};

} // namespace winecheck
