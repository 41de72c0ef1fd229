// The module's exported entry points. Every other symbol stays inside the module. Threads: DllMain on the
// loader's thread; the others on the host's main thread.
#include "Vst3Factory.hpp"
#include "Vst3Module.hpp"

#include <string>

#if defined(_WIN32)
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
std::string modulePath() {
    char path[260] = {};
    GetModuleFileNameA(sModuleHandle, path, sizeof(path) - 1);
    return path;
}
constexpr char kSeparator = '\\';
} // namespace

// Main thread, after load. Counted: each init wants its own exit.
TEMBRIO_EXPORT bool InitDll() {
    Vst3Module::init(modulePath().c_str(), kSeparator);
    return true;
}

// Main thread, before unload, or from the host's own static destructors at process exit. False when there
// was no init to balance.
TEMBRIO_EXPORT bool ExitDll() {
    return Vst3Module::exit();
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
    Vst3Module::init(modulePath().c_str(), kSeparator);
    return true;
}

// Main thread, before unload, or from the host's own static destructors at process exit. False when there
// was no entry to balance.
TEMBRIO_EXPORT bool ModuleExit() {
    return Vst3Module::exit();
}

#endif

// Main thread. A new factory on every call.
TEMBRIO_EXPORT v3::IPluginFactory* V3_API GetPluginFactory() {
    // A host that skips the module entry still gets a described plug-in.
    if (!Vst3Module::isInitialised()) Vst3Module::prepare(modulePath().c_str(), kSeparator);
    return new DISTRHO::Vst3Factory();
}
