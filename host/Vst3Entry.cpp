// The module's exported entry points. Every other symbol stays inside the module.
#include "Vst3Factory.hpp"
#include "Vst3Module.hpp"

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
void initModule() {
    char path[260] = {};
    GetModuleFileNameA(sModuleHandle, path, sizeof(path) - 1);
    Vst3Module::init(path, '\\');
}
} // namespace

// Main thread, after load.
TEMBRIO_EXPORT bool InitDll() {
    initModule();
    return true;
}

// Main thread, before unload.
TEMBRIO_EXPORT bool ExitDll() {
    Vst3Module::exit();
    return true;
}

#else

namespace {
void initModule() {
    Dl_info info = {};
    const bool found = dladdr(reinterpret_cast<void*>(&initModule), &info) != 0 && info.dli_fname != nullptr;
    Vst3Module::init(found ? info.dli_fname : "", '/');
}
} // namespace

// Main thread, after load.
TEMBRIO_EXPORT bool ModuleEntry(void*) {
    initModule();
    return true;
}

// Main thread, before unload.
TEMBRIO_EXPORT bool ModuleExit() {
    Vst3Module::exit();
    return true;
}

#endif

// Main thread. A new factory on every call.
TEMBRIO_EXPORT v3::IPluginFactory* V3_API GetPluginFactory() {
    // A host that skips the module entry still gets a described plug-in.
    if (!Vst3Module::isInitialised()) initModule();
    return new DISTRHO::Vst3Factory();
}
