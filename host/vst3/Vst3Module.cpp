#include "Vst3Module.hpp"

#include "host/vst3/parameters/Vst3ParameterTable.hpp"

#include <cstdio>
#include <cstring>

namespace DISTRHO {

namespace {

// Module state, main thread only. Plain pointers and a counter: nothing here has a destructor that static
// destruction could run, so the host may call the module's exit before, during or after the process's
// static destruction (a host that leaves through exit() with the module loaded does the latter).
std::string* sBundlePath = nullptr;     // made by the first init, freed by the last exit
PluginExporter* sDescription = nullptr; // made by init (or a factory request); freed by the balancing exit
int sInitCount = 0;                     // inits not yet balanced by an exit

// Four 32-bit words each stored least significant byte first; word 2 is the unique id, set at init.
void putWord(uint8_t* bytes, uint32_t word) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(word >> (8 * i));
}

struct ClassIds {
    uint8_t processor[16];
    uint8_t controller[16];

    ClassIds() {
        putWord(processor, d_cconst('D', 'P', 'F', ' '));
        putWord(processor + 4, d_cconst('c', 'l', 'a', 's'));
        std::memcpy(controller, processor, 16);
        putWord(controller + 4, d_cconst('c', 't', 'r', 'l'));
    }
};

ClassIds& classIds() {
    static ClassIds ids;
    return ids;
}

// Cuts text at its last separator; false when there is none.
bool cutAtLast(std::string& text, char separator) {
    const size_t at = text.rfind(separator);
    if (at == std::string::npos) return false;
    text.resize(at);
    return true;
}

} // namespace

std::string Vst3Module::bundlePathFromModulePath(const char* modulePath, char separator) {
    std::string path(modulePath != nullptr ? modulePath : "");
    if (path.size() > 260) path.resize(260);
    const std::string contents = std::string(1, separator) + "Contents";
    if (cutAtLast(path, separator) && cutAtLast(path, separator) && path.size() > 8 &&
        path.compare(path.size() - contents.size(), contents.size(), contents) == 0 &&
        cutAtLast(path, separator))
        return path;
    return "error";
}

// Counted only once prepared: an init that throws (out of memory) wants no exit.
void Vst3Module::init(const char* modulePath, char separator) {
    prepare(modulePath, separator);
    ++sInitCount;
}

void Vst3Module::prepare(const char* modulePath, char separator) {
    if (sBundlePath == nullptr)
        sBundlePath = new std::string(bundlePathFromModulePath(modulePath, separator));
    if (sDescription == nullptr) {
        // The rate and block size the description object is built with (it never processes).
        constexpr double kSampleRate = 44100.0;
        constexpr uint32_t kBufferSize = 512;
        Vst3ParameterTable::setCreationDefaults(kSampleRate, kBufferSize);
        struct ClearDefaults {
            ~ClearDefaults() { Vst3ParameterTable::clearCreationDefaults(); }
        } clearDefaults; // also when the object cannot be made
        sDescription = new PluginExporter(kSampleRate, kBufferSize);
        const uint32_t uniqueId = uint32_t(sDescription->getUniqueId());
        const uint32_t brandId = uint32_t(sDescription->getBrandId());
        for (uint8_t* id : {classIds().processor, classIds().controller}) {
            putWord(id + 8, uniqueId);
            putWord(id + 12, brandId);
        }
    }
}

bool Vst3Module::exit() {
    if (sInitCount == 0) return false; // an exit without an init, or one exit too many: nothing to undo
    if (--sInitCount > 0) return true;
    PluginExporter* const description = sDescription;
    sDescription = nullptr;
    delete description;
    std::string* const bundle = sBundlePath; // found again by the next init
    sBundlePath = nullptr;
    delete bundle;
    return true;
}

bool Vst3Module::isInitialised() {
    return sDescription != nullptr;
}

const char* Vst3Module::bundlePath() {
    return sBundlePath != nullptr ? sBundlePath->c_str() : "";
}

const PluginExporter* Vst3Module::description() {
    return sDescription;
}

const char* Vst3Module::processorClassId() {
    return reinterpret_cast<const char*>(classIds().processor);
}

const char* Vst3Module::controllerClassId() {
    return reinterpret_cast<const char*>(classIds().controller);
}

std::string Vst3Module::versionText() {
    const uint32_t version = sDescription != nullptr ? sDescription->getVersion() : 0;
    char text[32];
    std::snprintf(text, sizeof(text), "%d.%d.%d", int((version >> 16) & 0xFF), int((version >> 8) & 0xFF),
                  int(version & 0xFF));
    return text;
}

} // namespace DISTRHO
