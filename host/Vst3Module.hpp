// Module-wide state: the bundle path, the description-only plug-in object and the class identifiers.
#pragma once

#include "PluginExporter.hpp"
#include "vst3/Vst3Interfaces.hpp"

#include <string>

namespace DISTRHO {

class Vst3Module {
  public:
    static constexpr const char* kSubcategories = "Fx|Reverb|Dynamics";
    static constexpr const char* kSdkVersion = "VST 3.7.4";

    // Main thread (module load). Finds the bundle path from the module's own file (separator '/' or '\\')
    // when it is still empty, and builds the description object when there is none.
    static void init(const char* modulePath, char separator);
    // Main thread (module unload). Destroys the description object.
    static void exit();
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
