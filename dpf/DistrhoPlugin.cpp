/*
 * Gives the plug-in base class its constructor and the default for each optional hook, so a
 * plug-in overrides just what it uses. Rate and block size arrive through two globals because
 * createPlugin takes no arguments; the constructor copies them, so they must be set before it
 * runs.
 */
#include "DistrhoPlugin.hpp"

#include "PluginExporter.hpp"

namespace DISTRHO {

// Rate and block size handed to the next plug-in object built; set by the exporter (main thread).
double d_nextSampleRate = 44100.0;
uint32_t d_nextBufferSize = 512;

Plugin::Plugin(uint32_t parameterCount, uint32_t stateCount)
    : parameterCount_(parameterCount), stateCount_(stateCount), sampleRate_(d_nextSampleRate),
      bufferSize_(d_nextBufferSize) {}

Plugin::~Plugin() = default;

const char* Plugin::getDescription() const {
    return "";
}
const char* Plugin::getMaker() const {
    return "";
}
const char* Plugin::getHomePage() const {
    return "";
}
const char* Plugin::getLicense() const {
    return "";
}
uint32_t Plugin::getVersion() const {
    return 0;
}

void Plugin::initAudioPort(bool input, uint32_t index, AudioPort& port) {
    // Numbers count from 1, separately for inputs and outputs: input index 0 becomes "Audio Input
    // 1" with symbol "audio_in_1".
    const std::string number = std::to_string(index + 1);
    if (input) {
        port.name = "Audio Input " + number;
        port.symbol = "audio_in_" + number;
    } else {
        port.name = "Audio Output " + number;
        port.symbol = "audio_out_" + number;
    }
}

// Without an override the record keeps its own defaults, such as a range of 0 to 1.
void Plugin::initParameter(uint32_t, Parameter&) {}
void Plugin::initState(uint32_t, State&) {}

float Plugin::getParameterValue(uint32_t) const {
    return 0.0f;
}
void Plugin::setParameterValue(uint32_t, float) {}
void Plugin::setState(const char*, const char*) {}
bool Plugin::isRecordingLoaded() const {
    return false;
}
void Plugin::activate() {}
void Plugin::deactivate() {}
void Plugin::restart() {}
void Plugin::offlineProcessingChanged() {}
void Plugin::bufferSizeChanged(uint32_t) {}
void Plugin::sampleRateChanged(double) {}

} // namespace DISTRHO
