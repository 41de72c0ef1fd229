// The module's exported entry points. Every other symbol stays inside the module. Threads: DllMain on the
// loader's thread; the others on the host's main thread.
#include "ExceptionGuard.hpp"
#include "Vst3Factory.hpp"
#include "Vst3Module.hpp"

#include <string>

#if defined(_WIN32)
#include "reverb/Utf16.hpp"

#include <vector>
#include <windows.h>
#define TEMBRIO_EXPORT extern "C" __declspec(dllexport)
#else
#include <dlfcn.h>
#define TEMBRIO_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using DISTRHO::Vst3Module;

#if defined(_WIN32)

namespace {
HINSTANCE sModuleHandle = nullptr;
}

// Loader thread, on process attach.
TEMBRIO_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) sModuleHandle = instance;
    return TRUE;
}

namespace {
// The module's file in UTF-8, read as UTF-16 so that any folder name survives (a plug-in folder under
// C:\Users\Użytkownik); long paths included. Empty when it cannot be read or converted.
std::string modulePath() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(sModuleHandle, path.data(), DWORD(path.size()));
        if (length == 0) return "";
        if (length < path.size()) {
            std::u16string units(path.begin(), path.begin() + length);
            std::string utf8;
            return Utf16::doUtf8(units.data(), units.size(), utf8) ? utf8 : "";
        }
        if (path.size() >= 32768) return ""; // longer than any Windows path
        path.resize(path.size() * 2);
    }
}
constexpr char kSeparator = '\\';
} // namespace

// Main thread, after load. Counted: each init wants its own exit.
TEMBRIO_EXPORT bool InitDll() {
    return DISTRHO::guardedCall("InitDll", [] { Vst3Module::init(modulePath().c_str(), kSeparator); });
}

// Main thread, before unload, or from the host's own static destructors at process exit. False when there
// was no init to balance.
TEMBRIO_EXPORT bool ExitDll() {
    return DISTRHO::guardedCall("ExitDll", false, [] { return Vst3Module::exit(); });
}

#else

namespace {
std::string modulePath() {
    Dl_info info = {};
    const bool found = dladdr(reinterpret_cast<void*>(&modulePath), &info) != 0 && info.dli_fname != nullptr;
    return found ? info.dli_fname : "";
}
constexpr char kSeparator = '/';
} // namespace

// Main thread, after load. Counted: each entry wants its own exit.
TEMBRIO_EXPORT bool ModuleEntry(void*) {
    return DISTRHO::guardedCall("ModuleEntry", [] { Vst3Module::init(modulePath().c_str(), kSeparator); });
}

// Main thread, before unload, or from the host's own static destructors at process exit. False when there
// was no entry to balance.
TEMBRIO_EXPORT bool ModuleExit() {
    return DISTRHO::guardedCall("ModuleExit", false, [] { return Vst3Module::exit(); });
}

#endif

// Main thread. A new factory on every call.
TEMBRIO_EXPORT v3::IPluginFactory* V3_API GetPluginFactory() {
    return DISTRHO::guardedCall("GetPluginFactory", static_cast<v3::IPluginFactory*>(nullptr), [] {
        // A host that skips the module entry still gets a described plug-in.
        if (!Vst3Module::isInitialised()) Vst3Module::prepare(modulePath().c_str(), kSeparator);
        return static_cast<v3::IPluginFactory*>(new DISTRHO::Vst3Factory());
    });
}
