/*
 * Builds a plug-in instance through its factory, runs blocks through it, saves and loads its
 * state, and takes it down again. Each successful query or create leaves one reference in a member
 * pointer, which the destructor gives back. A step that fails leaves its pointer null, and the
 * constructor and destructor skip what depends on it. The other methods use `processor` and
 * `component` unchecked, so ok() has to be true before they are called, and setup comes before the
 * first block.
 */
#include "TestInstance.hpp"

#include <cstring>

namespace testhost {

// The caller owes a release for a non-null result. `Interface` and `iid` must name the same
// interface, since the cast from void* checks nothing.
template <class Interface>
Interface* TestInstance::query(v3::FUnknown* object, const v3::Iid& iid, const char* call) {
    void* obj = nullptr;
    const v3::tresult result = object->queryInterface(iid.data(), &obj);
    note(call, result);
    return result == v3::kResultOk ? static_cast<Interface*>(obj) : nullptr;
}

// Looks up the class id by its place in the factory's list and makes the object from it. The
// caller casts the result to the interface that `iid` names.
v3::FUnknown* TestInstance::create(int32_t classIndex, const v3::Iid& iid, const char* call) {
    v3::PClassInfo info;
    const v3::tresult listed = factory->getClassInfo(classIndex, &info);
    note("getClassInfo", listed);
    // Without the class id nothing can be made, so a log then has no entry for `call`.
    if (listed != v3::kResultOk) return nullptr;
    void* obj = nullptr;
    const v3::tresult made = factory->createInstance(info.cid, iid.data(), &obj);
    note(call, made);
    return made == v3::kResultOk ? static_cast<v3::FUnknown*>(obj) : nullptr;
}

TestInstance::TestInstance(GetFactoryFunction getFactory, CallLog* log) : callLog(log) {
    v3::IPluginFactory* const plain = getFactory != nullptr ? getFactory() : nullptr;
    // Logged as 1 for a factory and 0 for none, unlike the later entries, which are result codes.
    note("GetPluginFactory", plain != nullptr);
    if (plain == nullptr) return;
    factory = query<v3::IPluginFactory3>(plain, v3::iidIPluginFactory3, "factory queryInterface");
    // The query took a reference of its own, so the first one is given back whether or not it
    // succeeded.
    plain->release();
    if (factory == nullptr) return;
    note("setHostContext", factory->setHostContext(&application));

    // The factory has to list the component at index 0 and the controller at index 1.
    component = static_cast<v3::IComponent*>(create(0, v3::iidIComponent, "create component"));
    controller = static_cast<v3::IEditController*>(create(1, v3::iidIEditController, "create controller"));
    if (component != nullptr) note("component initialize", component->initialize(&application));
    if (controller != nullptr) note("controller initialize", controller->initialize(&application));
    if (component != nullptr) {
        processor = query<v3::IAudioProcessor>(component, v3::iidIAudioProcessor, "audio processor");
        componentPoint = query<v3::IConnectionPoint>(component, v3::iidIConnectionPoint, "component point");
    }
    if (controller != nullptr)
        controllerPoint =
            query<v3::IConnectionPoint>(controller, v3::iidIConnectionPoint, "controller point");
    // Joining the codes with | gives one log entry that is kResultOk, which is 0, only if both
    // sides accepted. C++ does not fix which side connects first.
    if (componentPoint != nullptr && controllerPoint != nullptr)
        note("connect", componentPoint->connect(controllerPoint) | controllerPoint->connect(componentPoint));
    if (controller != nullptr)
        note("setComponentHandler", controller->setComponentHandler(callLog == nullptr ? &handler : nullptr));
}

// The points are disconnected while both objects still exist, then the extra interfaces are
// released, and each object is terminated before its main reference goes. `application` and
// `handler` are members, so they outlive all these calls.
TestInstance::~TestInstance() {
    if (componentPoint != nullptr && controllerPoint != nullptr) {
        componentPoint->disconnect(controllerPoint);
        controllerPoint->disconnect(componentPoint);
    }
    if (componentPoint != nullptr) componentPoint->release();
    if (controllerPoint != nullptr) controllerPoint->release();
    if (processor != nullptr) processor->release();
    if (component != nullptr) {
        // Sent even if setup never ran, so a component may be deactivated without having been
        // active.
        note("setActive 0", component->setActive(0));
        note("component terminate", component->terminate());
        component->release();
    }
    if (controller != nullptr) {
        note("controller terminate", controller->terminate());
        controller->release();
    }
    if (factory != nullptr) factory->release();
}

v3::tresult TestInstance::setup(double sampleRate, int32_t maxBlock, int32_t sampleSize) {
    v3::ProcessSetup setup{0, sampleSize, maxBlock, sampleRate};
    const v3::tresult res = processor->setupProcessing(setup);
    // A refused set-up ends here with the component still inactive. The order below matters: the
    // arrangements are set before activation, and processing starts last.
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
    // `inL` alone decides whether there is an input bus. With `inL` given and `inR` null, the bus
    // still has two channels, the right one a null pointer.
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
    // The braces zero every field not set below. This structure and both buses live on the stack,
    // so the plug-in may use them only during the call.
    v3::ProcessData data{};
    data.processMode = processMode;
    // Only the label changes with `sampleSize`; the channel pointers are float buffers in every
    // case.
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
    // On an error this returns whatever was written before it, so a caller who needs to tell the
    // difference passes `result`.
    return stream.data;
}

v3::tresult TestInstance::loadChunk(const std::string& bytes, size_t maxPerRead) {
    TestStream stream(bytes);
    // Caps each read, so the component has to loop: 10 bytes with a cap of 4 arrive as 4, 4 and 2.
    stream.maxPerCall = maxPerRead;
    return component->setState(&stream);
}

} // namespace testhost
