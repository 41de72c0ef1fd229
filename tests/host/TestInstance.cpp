#include "TestInstance.hpp"

#include <cstring>

namespace testhost {

namespace {

v3::FUnknown* create(v3::IPluginFactory3* factory, int32_t classIndex, const v3::Iid& iid) {
    v3::PClassInfo info;
    if (factory->getClassInfo(classIndex, &info) != v3::kResultOk) return nullptr;
    void* obj = nullptr;
    if (factory->createInstance(info.cid, iid.data(), &obj) != v3::kResultOk) return nullptr;
    return static_cast<v3::FUnknown*>(obj);
}

} // namespace

TestInstance::TestInstance(GetFactoryFunction getFactory) {
    v3::IPluginFactory* const plain = getFactory != nullptr ? getFactory() : nullptr;
    if (plain == nullptr) return;
    void* obj = nullptr;
    if (plain->queryInterface(v3::iidIPluginFactory3.data(), &obj) == v3::kResultOk)
        factory = static_cast<v3::IPluginFactory3*>(obj);
    plain->release();
    if (factory == nullptr) return;
    factory->setHostContext(&application);

    component = static_cast<v3::IComponent*>(create(factory, 0, v3::iidIComponent));
    controller = static_cast<v3::IEditController*>(create(factory, 1, v3::iidIEditController));
    if (component == nullptr || controller == nullptr) return;
    component->initialize(&application);
    controller->initialize(&application);
    if (component->queryInterface(v3::iidIAudioProcessor.data(), &obj) == v3::kResultOk)
        processor = static_cast<v3::IAudioProcessor*>(obj);
    if (component->queryInterface(v3::iidIConnectionPoint.data(), &obj) == v3::kResultOk)
        componentPoint = static_cast<v3::IConnectionPoint*>(obj);
    if (controller->queryInterface(v3::iidIConnectionPoint.data(), &obj) == v3::kResultOk)
        controllerPoint = static_cast<v3::IConnectionPoint*>(obj);
    if (componentPoint != nullptr && controllerPoint != nullptr) {
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
    }
    controller->setComponentHandler(&handler);
}

TestInstance::~TestInstance() {
    if (componentPoint != nullptr && controllerPoint != nullptr) {
        componentPoint->disconnect(controllerPoint);
        controllerPoint->disconnect(componentPoint);
    }
    if (componentPoint != nullptr) componentPoint->release();
    if (controllerPoint != nullptr) controllerPoint->release();
    if (processor != nullptr) processor->release();
    if (component != nullptr) {
        component->setActive(0);
        component->terminate();
        component->release();
    }
    if (controller != nullptr) {
        controller->terminate();
        controller->release();
    }
    if (factory != nullptr) factory->release();
}

v3::tresult TestInstance::setup(double sampleRate, int32_t maxBlock, int32_t sampleSize) {
    v3::ProcessSetup setup{0, sampleSize, maxBlock, sampleRate};
    const v3::tresult res = processor->setupProcessing(setup);
    if (res != v3::kResultOk) return res;
    v3::SpeakerArrangement in = v3::kStereo, out = v3::kStereo;
    processor->setBusArrangements(&in, 1, &out, 1);
    component->setActive(1);
    processor->setProcessing(1);
    return v3::kResultOk;
}

v3::tresult TestInstance::process(std::vector<float>* inL, std::vector<float>* inR, std::vector<float>& outL,
                                  std::vector<float>& outR, int32_t frames, TestParameterChanges* inChanges,
                                  TestParameterChanges* outChanges, int32_t sampleSize) {
    float* inputs[2] = {inL != nullptr ? inL->data() : nullptr, inR != nullptr ? inR->data() : nullptr};
    float* outputs[2] = {outL.data(), outR.data()};
    return processBuses(inL != nullptr ? inputs : nullptr, 2, outputs, 2, frames, v3::kRealtime, inChanges,
                        outChanges, sampleSize);
}

v3::tresult TestInstance::processBuses(float** inputs, int32_t inChannels, float** outputs,
                                       int32_t outChannels, int32_t frames, int32_t processMode,
                                       TestParameterChanges* inChanges, TestParameterChanges* outChanges,
                                       int32_t sampleSize) {
    v3::AudioBusBuffers inBus{};
    inBus.numChannels = inChannels;
    inBus.channelBuffers32 = inputs;
    v3::AudioBusBuffers outBus{};
    outBus.numChannels = outChannels;
    outBus.channelBuffers32 = outputs;
    v3::ProcessData data{};
    data.processMode = processMode;
    data.symbolicSampleSize = sampleSize;
    data.numSamples = frames;
    data.numInputs = inputs != nullptr ? 1 : 0;
    data.numOutputs = 1;
    data.inputs = inputs != nullptr ? &inBus : nullptr;
    data.outputs = &outBus;
    data.inputParameterChanges = inChanges;
    data.outputParameterChanges = outChanges;
    return processor->process(data);
}

std::string TestInstance::chunk(v3::tresult* result) {
    TestStream stream;
    const v3::tresult res = component->getState(&stream);
    if (result != nullptr) *result = res;
    return stream.data;
}

v3::tresult TestInstance::loadChunk(const std::string& bytes, size_t maxPerRead) {
    TestStream stream(bytes);
    stream.maxPerCall = maxPerRead;
    return component->setState(&stream);
}

} // namespace testhost
