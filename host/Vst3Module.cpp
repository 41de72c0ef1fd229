/*
 * Builds one plug-in object that only answers questions of identity, and takes the unique id and
 * the version text from it. The state is static, so the whole module shares it. init must run
 * before description gives an object; exit drops that object alone, while the bundle path and the
 * identifiers stay for a later init.
 */
#include "Vst3Module.hpp"

#include "DistrhoPluginInfo.h"
#include "Vst3PluginPart.hpp"

#include <cstdio>
#include <cstring>
#include <memory>

namespace DISTRHO {

namespace {

std::string sBundlePath;
std::unique_ptr<PluginExporter> sDescription;

// Four 32-bit words each stored least significant byte first; word 2 is the unique id, set at init.
void putWord(uint8_t* bytes, uint32_t word) {
    // For example, 0x11223344 is stored as 44 33 22 11 on any machine.
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(word >> (8 * i));
}

struct ClassIds {
    uint8_t processor[16];
    uint8_t controller[16];

    ClassIds() {
        putWord(processor, d_cconst('D', 'P', 'F', ' '));
        putWord(processor + 4, d_cconst('c', 'l', 'a', 's'));
        putWord(processor + 8, DISTRHO_PLUGIN_UNIQUE_ID);
        putWord(processor + 12, DISTRHO_PLUGIN_BRAND_ID);
        // The two ids differ only in bytes 4 to 7, which is how the host tells the controller from
        // the processor.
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
    // /a/Name.vst3/Contents/arch/Name.so is cut to /a/Name.vst3/Contents/arch, then to
    // /a/Name.vst3/Contents and, as that ends in /Contents, to /a/Name.vst3. The size test comes
    // first because the subtraction in compare would wrap on a shorter path.
    if (cutAtLast(path, separator) && cutAtLast(path, separator) && path.size() > 8 &&
        path.compare(path.size() - contents.size(), contents.size(), contents) == 0 &&
        cutAtLast(path, separator))
        return path;
    return "error";
}

void Vst3Module::init(const char* modulePath, char separator) {
    if (sBundlePath.empty()) sBundlePath = bundlePathFromModulePath(modulePath, separator);
    if (sDescription == nullptr) {
        Vst3PluginPart::setCreationDefaults(44100.0, 512);
        sDescription.reset(new PluginExporter(44100.0, 512));
        // Parts built later start from the fallback values again, not from 512 frames.
        Vst3PluginPart::clearCreationDefaults();
        const uint32_t uniqueId = uint32_t(sDescription->getUniqueId());
        putWord(classIds().processor + 8, uniqueId);
        putWord(classIds().controller + 8, uniqueId);
    }
}

void Vst3Module::exit() {
    sDescription.reset();
}

bool Vst3Module::isInitialised() {
    return sDescription != nullptr;
}

const char* Vst3Module::bundlePath() {
    return sBundlePath.c_str();
}

const PluginExporter* Vst3Module::description() {
    return sDescription.get();
}

const char* Vst3Module::processorClassId() {
    return reinterpret_cast<const char*>(classIds().processor);
}

const char* Vst3Module::controllerClassId() {
    return reinterpret_cast<const char*>(classIds().controller);
}

std::string Vst3Module::versionText() {
    // 0x010203 gives 1.2.3; without a description object the text is 0.0.0.
    const uint32_t version = sDescription != nullptr ? sDescription->getVersion() : 0;
    char text[32];
    std::snprintf(text, sizeof(text), "%d.%d.%d", int((version >> 16) & 0xFF), int((version >> 8) & 0xFF),
                  int(version & 0xFF));
    return text;
}

} // namespace DISTRHO
