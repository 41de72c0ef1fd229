// Module-wide state: the bundle path, the description-only plug-in object and the class identifiers.
// Threads: main thread only (module load and unload, factory calls).
#pragma once

#include "PluginExporter.hpp"
#include "host/vst3/sdk/Vst3Interfaces.hpp"

#include <string>

namespace DISTRHO {

class Vst3Module {
  public:
    static constexpr const char* kSubcategories = "Fx|Reverb|Dynamics";
    static constexpr const char* kSdkVersion = "VST 3.7.4";

    // Main thread (module load). Counts the init, finds the bundle path from the module's own file
    // (separator '/' or '\\') when it has none, and builds the description object when there is none.
    static void init(const char* modulePath, char separator);
    // Main thread. The same without counting: for a host that asks for the factory without an init.
    static void prepare(const char* modulePath, char separator);
    // Main thread (module unload). The exit that balances the last counted init destroys the description
    // object; an exit with no init to balance does nothing and gives false. Safe at any point of process
    // exit: the module keeps no static object with a destructor.
    static bool exit();
    static bool isInitialised();

    // The folder three levels above the module file when that is a bundle, else "error".
    static std::string bundlePathFromModulePath(const char* modulePath, char separator);
    static const char* bundlePath();
    // The object that answers identity questions until unload; null outside init … exit.
    static const PluginExporter* description();
    static const char* processorClassId();
    static const char* controllerClassId();
    // Version as "%d.%d.%d".
    static std::string versionText();
};

} // namespace DISTRHO
