/*
 * Wraps one plug-in object for the host side: builds it, has it describe its ports, parameters and
 * states once, and answers later queries about them from the stored records. active_ and stopped_
 * hold the processing state; run passes through startProcessing at each block, which activates,
 * restarts or leaves the plug-in alone. Rate and block size changes store the new value first,
 * then call the plug-in's hook between a deactivation and an activation if it was active.
 */
#include "PluginExporter.hpp"


#include <cstdarg>
#include <cstdio>

namespace DISTRHO {

extern double d_nextSampleRate;
extern uint32_t d_nextBufferSize;

// d_stderr and d_safe_assert live in ConsoleOutput.cpp.

PluginExporter::PluginExporter(double sampleRate, uint32_t bufferSize) {
    // Both must be set before createPlugin, because the Plugin constructor reads them.
    d_nextSampleRate = sampleRate;
    d_nextBufferSize = bufferSize;
    plugin_.reset(createPlugin());

    // The records exist with their default values before the plug-in fills them in, so a field it
    // leaves untouched stays at its default.
    inputs_.resize(plugin_->getAudioPortCount(true));
    outputs_.resize(plugin_->getAudioPortCount(false));
    for (uint32_t i = 0; i < inputs_.size(); ++i)
        plugin_->initAudioPort(true, i, inputs_[i]);
    for (uint32_t i = 0; i < outputs_.size(); ++i)
        plugin_->initAudioPort(false, i, outputs_[i]);

    parameters_.resize(plugin_->parameterCount_);
    for (uint32_t i = 0; i < parameters_.size(); ++i)
        plugin_->initParameter(i, parameters_[i]);

    states_.resize(plugin_->stateCount_);
    for (uint32_t i = 0; i < states_.size(); ++i)
        plugin_->initState(i, states_[i]);

    // Read the defaults once, as the host bindings start from them.
    for (uint32_t i = 0; i < parameters_.size(); ++i)
        (void)plugin_->getParameterValue(i);
}

// The plug-in gets its closing deactivate while the object is still whole, before plugin_ is
// destroyed.
PluginExporter::~PluginExporter() {
    if (active_) deactivate();
}

const char* PluginExporter::getName() const {
    return plugin_->getName();
}
const char* PluginExporter::getLabel() const {
    return plugin_->getLabel();
}
const char* PluginExporter::getDescription() const {
    return plugin_->getDescription();
}
const char* PluginExporter::getMaker() const {
    return plugin_->getMaker();
}
const char* PluginExporter::getHomePage() const {
    return plugin_->getHomePage();
}
const char* PluginExporter::getLicense() const {
    return plugin_->getLicense();
}
uint32_t PluginExporter::getVersion() const {
    return plugin_->getVersion();
}
int64_t PluginExporter::getUniqueId() const {
    return plugin_->getUniqueId();
}
int64_t PluginExporter::getBrandId() const {
    return plugin_->getBrandId();
}

uint32_t PluginExporter::getAudioPortCount(bool input) const {
    return uint32_t(input ? inputs_.size() : outputs_.size());
}

const AudioPort& PluginExporter::getAudioPort(bool input, uint32_t index) const {
    // Static, so the reference returned for a bad index stays valid after the call.
    static const AudioPort fallback;
    const auto& ports = input ? inputs_ : outputs_;
    DISTRHO_SAFE_ASSERT_RETURN(index < ports.size(), fallback);
    return ports[index];
}

const Parameter& PluginExporter::getParameter(uint32_t index) const {
    // The getters built on this one inherit the fallback: a bad index reads as no hints, a range
    // of 0 to 1 and an empty symbol.
    static const Parameter fallback;
    DISTRHO_SAFE_ASSERT_RETURN(index < parameters_.size(), fallback);
    return parameters_[index];
}

uint32_t PluginExporter::getParameterHints(uint32_t index) const {
    return getParameter(index).hints;
}
const ParameterRanges& PluginExporter::getParameterRanges(uint32_t index) const {
    return getParameter(index).ranges;
}
const String& PluginExporter::getParameterSymbol(uint32_t index) const {
    return getParameter(index).symbol;
}

bool PluginExporter::isParameterOutputOrTrigger(uint32_t index) const {
    const uint32_t hints = getParameterHints(index);
    // A trigger is two bits (0x22) that include the boolean one (0x02), so the whole mask is
    // compared; a nonzero test would take a plain boolean for a trigger.
    return (hints & kParameterIsOutput) != 0 || (hints & kParameterIsTrigger) == kParameterIsTrigger;
}

const State& PluginExporter::getState(uint32_t index) const {
    static const State fallback;
    DISTRHO_SAFE_ASSERT_RETURN(index < states_.size(), fallback);
    return states_[index];
}

const String& PluginExporter::getStateKey(uint32_t index) const {
    return getState(index).key;
}
const String& PluginExporter::getStateDefaultValue(uint32_t index) const {
    return getState(index).defaultValue;
}

// Exact, case-sensitive match; key must not be null.
bool PluginExporter::hasState(const char* key) const {
    for (const State& s : states_)
        if (s.key == key) return true;
    return false;
}

float PluginExporter::getParameterValue(uint32_t index) const {
    DISTRHO_SAFE_ASSERT_RETURN(index < parameters_.size(), 0.0f);
    return plugin_->getParameterValue(index);
}

void PluginExporter::setParameterValue(uint32_t index, float value) {
    // The empty last argument makes the macro expand to a plain return.
    DISTRHO_SAFE_ASSERT_RETURN(index < parameters_.size(), );
    plugin_->setParameterValue(index, value);
}

void PluginExporter::setState(const char* key, const char* value) {
    // The thread that holds the audio role may set a state only during offline processing, where
    // there is no deadline.
    DISTRHO_THREAD_ASSERT(!audioThread_.isHeldByCaller() || plugin_->isOfflineProcessing());
    DISTRHO_ONE_AT_A_TIME(stateCalls_);
    DISTRHO_SAFE_ASSERT_RETURN(key != nullptr && key[0] != '\0', );
    // A null value reaches the plug-in as an empty string.
    plugin_->setState(key, value != nullptr ? value : "");
}

void PluginExporter::activate() {
    DISTRHO_SAFE_ASSERT_RETURN(!active_, );
    plugin_->activate();
    // Set only after the hook returns: if it throws, the object still counts as inactive and the
    // next startProcessing tries again.
    active_ = true;
    // A fresh activation already covers a pending stop, so no restart follows it.
    stopped_.store(false, std::memory_order_relaxed);
}

void PluginExporter::deactivate() {
    DISTRHO_THREAD_ASSERT(!audioThread_.isHeldByCaller());
    DISTRHO_SAFE_ASSERT_RETURN(active_, );
    // Cleared before the hook, so even if that throws, the destructor does not deactivate a second
    // time.
    active_ = false;
    plugin_->deactivate();
}

// Only leaves a mark; the plug-in hears of the stop as a restart when processing next starts.
// While inactive there is nothing to mark, since an activation comes first anyway.
void PluginExporter::stopProcessing() noexcept {
    if (active_) stopped_.store(true, std::memory_order_relaxed);
}

void PluginExporter::startProcessing() {
    if (!active_)
        activate();
    else if (stopped_.exchange(false, std::memory_order_relaxed))
        plugin_->restart();
}

void PluginExporter::switchOfflineProcessing(bool offline) {
    if (plugin_->isOfflineProcessing() == offline) return;
    // Stored before the hook, so isOfflineProcessing already tells the new mode inside it. An
    // inactive plug-in gets no call and finds the mode through that getter.
    plugin_->offline_.store(offline);
    if (active_) plugin_->offlineProcessingChanged();
}

void PluginExporter::run(const float** inputs, float** outputs, uint32_t frames) {
    // Taken before startProcessing, so an activation or restart that a block triggers also runs
    // under the audio role.
    DISTRHO_THREAD_ROLE_SCOPE(audioThread_);
    startProcessing();
    plugin_->run(inputs, outputs, frames);
}

double PluginExporter::getSampleRate() const {
    return plugin_->sampleRate_;
}
uint32_t PluginExporter::getBufferSize() const {
    return plugin_->bufferSize_;
}

// Runs a change hook; while active, the plug-in is deactivated around it.
template <class Hook> void PluginExporter::changeWhileInactive(Hook hook) {
    // Remembered because deactivate clears active_. If the hook throws, the plug-in stays inactive
    // until the next startProcessing.
    const bool wasActive = active_;
    if (wasActive) deactivate();
    hook();
    if (wasActive) activate();
}

void PluginExporter::setSampleRate(double sampleRate, bool doCallback) {
    DISTRHO_THREAD_ASSERT(!audioThread_.isHeldByCaller());
    // NaN fails this comparison too.
    DISTRHO_SAFE_ASSERT_RETURN(sampleRate > 0.0, );
    // An unchanged rate returns here, sparing an active plug-in a needless deactivation.
    if (plugin_->sampleRate_ == sampleRate) return;
    // Stored first, so the plug-in already reads the new rate in its deactivate, sampleRateChanged
    // and activate hooks. Without doCallback this is the whole change.
    plugin_->sampleRate_ = sampleRate;
    if (doCallback) changeWhileInactive([&] { plugin_->sampleRateChanged(sampleRate); });
}

void PluginExporter::setBufferSize(uint32_t bufferSize, bool doCallback) {
    DISTRHO_THREAD_ASSERT(!audioThread_.isHeldByCaller());
    // Sizes 0 and 1 are reported and refused, and the old size stays.
    DISTRHO_SAFE_ASSERT_RETURN(bufferSize >= 2, );
    if (plugin_->bufferSize_ == bufferSize) return;
    plugin_->bufferSize_ = bufferSize;
    if (doCallback) changeWhileInactive([&] { plugin_->bufferSizeChanged(bufferSize); });
}

} // namespace DISTRHO
