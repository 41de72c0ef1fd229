// The module seen from a host: factory and classes, the host parameter list and its normalisation, buses,
// sample sizes and the processing path with its parameter queues.
#include "host/vst3/Vst3Module.hpp"
#include "OpisParametru.hpp"
#include "TestInstance.hpp"
#include "Vst3Parts.hpp"
#include "tools/Renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// The plug-in is driven here through the interfaces a host gets from this factory, and its answers
// are compared with exact values. A TestInstance makes and joins the component, processor and
// controller; the last test does without one, because it has to control each reference itself.
// Where a host could not see the effect of a call, controllerPart and processorPart lead to the
// plug-in object behind the interface. Host parameter ids run two ahead of the plug-in's own
// indices, so id 3 is index 1. Processing needs setup first, and the sound is judged against a
// second instance or the offline renderer.
extern "C" v3::IPluginFactory* GetPluginFactory();

namespace {

using testhost::controllerPart;
using testhost::processorPart;
using testhost::TestInstance;
using testhost::TestParameterChanges;

// The length is given because a class id is 16 raw bytes: it has no terminator, and a zero byte
// within it must not end the string.
std::string bytesOf(const char* cid) {
    return std::string(cid, 16);
}

// Gives the id as "20 46 50 …", so a failed comparison prints readable bytes.
std::string hexOf(const char* cid) {
    std::string hex;
    // Two digits, the space and the terminator fill the four chars exactly. The cast to uint8_t
    // below keeps a byte of 0x80 or more from being sign-extended to eight digits, which would be
    // cut off here.
    char two[4];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(two, sizeof(two), "%02X ", unsigned(uint8_t(cid[i])));
        hex += two;
    }
    // Every byte brought a space after it; the last one goes, so that the text equals the expected
    // literals.
    hex.pop_back();
    return hex;
}

// Finds a parameter by its symbol, so a test does not depend on the order of the list. The result
// is the plug-in's own index; a host id is 2 more. Works with the controller's and the processor's
// part alike.
template <class Part> uint32_t indexOf(Part& part, const char* symbol) {
    for (uint32_t i = 0; i < part.plugin().getParameterCount(); ++i)
        if (part.plugin().getParameterSymbol(i) == symbol) return i;
    // Marks the test as failed but does not stop it: the caller goes on with index 0, so later
    // failures in the same test may only follow from this one.
    ADD_FAILURE() << "no parameter " << symbol;
    return 0;
}

TEST(Vst3Factory, ListsTheProcessorAndControllerClasses) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    v3::PFactoryInfo factoryInfo;
    ASSERT_EQ(t.factory->getFactoryInfo(&factoryInfo), v3::kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "Zorvela");
    EXPECT_STREQ(factoryInfo.email, "");
    EXPECT_EQ(factoryInfo.flags, 16);
    EXPECT_EQ(t.factory->countClasses(), 2);

    v3::PClassInfo info;
    ASSERT_EQ(t.factory->getClassInfo(0, &info), v3::kResultOk);
    // Hosts keep class ids in saved projects, so these bytes must stay as they are. The
    // controller's id below differs from this one in bytes 5 to 7 alone.
    EXPECT_EQ(hexOf(info.cid), "20 46 50 44 73 61 6C 63 72 62 6D 54 6C 76 72 5A");
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "Tembrio");
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    const std::string processorId = bytesOf(info.cid);
    ASSERT_EQ(t.factory->getClassInfo(1, &info), v3::kResultOk);
    EXPECT_EQ(hexOf(info.cid), "20 46 50 44 6C 72 74 63 72 62 6D 54 6C 76 72 5A");
    EXPECT_STREQ(info.category, "Component Controller Class");
    const std::string controllerId = bytesOf(info.cid);
    // Index 2 lies past the count of 2 and still answers, with the controller class again; 3 is
    // the first index refused.
    ASSERT_EQ(t.factory->getClassInfo(2, &info), v3::kResultOk);
    EXPECT_EQ(bytesOf(info.cid), controllerId);
    EXPECT_EQ(t.factory->getClassInfo(3, &info), v3::kInvalidArgument);

    v3::PClassInfo2 info2;
    ASSERT_EQ(t.factory->getClassInfo2(0, &info2), v3::kResultOk);
    EXPECT_STREQ(info2.subCategories, "Fx|Reverb|Dynamics");
    EXPECT_STREQ(info2.vendor, "Zorvela");
    EXPECT_STREQ(info2.version, "1.2.0");
    EXPECT_STREQ(info2.sdkVersion, "VST 3.7.4");
    EXPECT_EQ(info2.classFlags, 1u);
    v3::PClassInfoW infoW;
    ASSERT_EQ(t.factory->getClassInfoUnicode(1, &infoW), v3::kResultOk);
    EXPECT_EQ(std::u16string(infoW.name), u"Tembrio");
    EXPECT_EQ(std::u16string(infoW.sdkVersion), u"VST 3.7.4");
    EXPECT_STREQ(infoW.category, "Component Controller Class");

    // The processor class does not make a controller, nor the other way round.
    void* obj = &info;
    // obj points at info beforehand, so the null check after the call proves that a refused
    // createInstance clears the pointer rather than leaving it alone.
    EXPECT_EQ(t.factory->createInstance(processorId.data(), v3::iidIEditController.data(), &obj),
              v3::kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(t.factory->createInstance(controllerId.data(), v3::iidIComponent.data(), &obj),
              v3::kNoInterface);
    EXPECT_EQ(obj, nullptr);

    // A host finds the controller that belongs to a component through this id, so it must equal
    // the one the factory lists.
    v3::TUID controllerClass;
    ASSERT_EQ(t.component->getControllerClassId(controllerClass), v3::kResultOk);
    EXPECT_EQ(bytesOf(controllerClass), controllerId);
    EXPECT_EQ(t.component->queryInterface(v3::iidIMidiMapping.data(), &obj), v3::kNoInterface);
    EXPECT_EQ(t.controller->queryInterface(v3::iidIMidiMapping.data(), &obj), v3::kNoInterface);
}

// The test instance has already initialised both objects, so the first calls here are second
// initialisations.
TEST(Vst3Factory, InitialisingTwiceAndCallsBeforeInitialiseAreRefused) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.component->initialize(&t.application), v3::kInvalidArgument);
    EXPECT_EQ(t.controller->initialize(&t.application), v3::kInvalidArgument);
    ASSERT_EQ(t.controller->terminate(), v3::kResultOk);
    EXPECT_EQ(t.controller->terminate(), v3::kInvalidArgument);
    // After terminate the controller is back in its state before initialize: a value that is
    // otherwise valid is refused for that reason, not as a bad argument.
    EXPECT_EQ(t.controller->setParamNormalized(3, 0.5), v3::kNotInitialized);
    // Shows that a terminated controller can be used again, and leaves it initialised for the test
    // instance, which takes its objects apart at the end.
    ASSERT_EQ(t.controller->initialize(&t.application), v3::kResultOk);
}

TEST(Vst3Module, BundlePathComesFromTheModulesOwnFile) {
    struct Case {
        const char* path;
        char separator;
        const char* bundle;
    } const cases[] = {
        {"/usr/lib/vst3/Tembrio.vst3/Contents/x86_64-linux/Tembrio.so", '/', "/usr/lib/vst3/Tembrio.vst3"},
        {"C:\\VST3\\Tembrio.vst3\\Contents\\x86_64-win\\Tembrio.vst3", '\\', "C:\\VST3\\Tembrio.vst3"},
        {"C:\\VST3\\Tembrio.vst3", '\\', "error"},              // outside a bundle
        {"/opt/plugins/x86_64-linux/Tembrio.so", '/', "error"}, // no Contents folder
        {"Tembrio.so", '/', "error"},
        {"", '/', "error"},
    };
    // The separator is an argument, so Windows paths are checked on every platform. In the first
    // case the file name, the architecture folder and Contents are dropped, which leaves
    // /usr/lib/vst3/Tembrio.vst3; a path without that layout gives "error".
    for (const Case& c : cases)
        EXPECT_EQ(DISTRHO::Vst3Module::bundlePathFromModulePath(c.path, c.separator), c.bundle) << c.path;

    // This test program is no bundle: the path is "error" and the plug-in works all the same.
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    EXPECT_STREQ(DISTRHO::Vst3Module::bundlePath(), "error");
    EXPECT_EQ(t.controller->getParameterCount(), 28);
}

// 28: the two hidden ones, the plug-in's 25, then the program change (its own tests: Vst3ProgramListTest).
TEST(Vst3Controller, Lists28ParametersWithTheTwoHiddenOnesFirst) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.controller->getParameterCount(), 28);
    v3::ParameterInfo info;
    ASSERT_EQ(t.controller->getParameterInfo(0, info), v3::kResultOk);
    EXPECT_EQ(std::u16string(info.title), u"Buffer Size");
    EXPECT_EQ(std::u16string(info.units), u"frames");
    EXPECT_EQ(info.flags, 18);
    // The scale is 32768 although the step count is 32767: elsewhere in these tests 0.5 stands for
    // 16384 frames and 512 frames for 512 / 32768.
    EXPECT_EQ(info.stepCount, 32767);
    ASSERT_EQ(t.controller->getParameterInfo(1, info), v3::kResultOk);
    EXPECT_EQ(std::u16string(info.title), u"Sample Rate");
    EXPECT_EQ(info.flags, 18);
    // No steps: the rate is a continuous value on a scale of 384000, so that 48000 is 0.125.
    EXPECT_EQ(info.stepCount, 0);

    struct Row {
        int32_t id;
        const char16_t* title;
        int32_t stepCount;
    } const rows[] = {
        {2, u"Korektor wł.", 1}, {3, u"Dół (wycięcie)", 0}, {10, u"Ciepło wł.", 1},
        {24, u"Głośność", 0},    {25, u"Suchy", 1},         {26, u"Efekt", 0},
    };
    for (const Row& row : rows) {
        // The plug-in's parameters follow the two hidden ones.
        const OpisParametru& opis = opisyParametrow[row.id - 2];
        // The expected default comes from the parameter table itself, so a changed default needs
        // no change here. For a range of 0 to 100 and a default of 40 it is 40 / 100 = 0.4.
        const double defaultNormalized =
            double(opis.domyslna - opis.minimum) / double(opis.maksimum - opis.minimum);
        ASSERT_EQ(t.controller->getParameterInfo(row.id, info), v3::kResultOk);
        EXPECT_EQ(info.id, v3::ParamID(row.id));
        EXPECT_EQ(std::u16string(info.title), row.title) << row.id;
        EXPECT_EQ(std::u16string(info.shortTitle), u"");
        EXPECT_EQ(std::u16string(info.units), u"");
        EXPECT_EQ(info.flags, 1);
        EXPECT_EQ(info.stepCount, row.stepCount) << row.id;
        EXPECT_NEAR(info.defaultNormalizedValue, defaultNormalized, 1e-7) << row.id;
        EXPECT_EQ(info.unitId, 0);
    }
    // The flag is masked out because the program change may carry other flags too. Id 27 is the
    // last one; 28 and -1 are the nearest ids outside the list.
    ASSERT_EQ(t.controller->getParameterInfo(27, info), v3::kResultOk);
    EXPECT_EQ(info.flags & v3::ParameterInfo::kIsProgramChange, v3::ParameterInfo::kIsProgramChange);
    EXPECT_EQ(t.controller->getParameterInfo(28, info), v3::kInvalidArgument);
    EXPECT_EQ(t.controller->getParameterInfo(-1, info), v3::kInvalidArgument);
}

TEST(Vst3Controller, NormalisesSwitchesKnobsAndTheHiddenParameters) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    struct Case {
        v3::ParamID id;
        double normalized;
        double plain;
    } const cases[] = {
        {2, 0.5, 0.0},  {2, 0.51, 1.0},  {2, 0.0, 0.0},     {2, 1.0, 1.0},     {3, 0.333, double(33.3f)},
        {3, 0.3, 30.0}, {3, 1.0, 100.0}, {0, 0.5, 16384.0}, {0, 0.00001, 0.0}, {1, 0.125, 48000.0},
    };
    // The comparison is exact. A switch is on only above the middle, so 0.5 gives 0 and 0.51 gives
    // 1. A knob's value passes through float, hence 33.3f. The buffer size is a whole number:
    // 0.00001 * 32768 is about 0.33 and becomes 0.
    for (const Case& c : cases)
        EXPECT_EQ(t.controller->normalizedParamToPlain(c.id, c.normalized), c.plain)
            << c.id << " " << c.normalized;

    struct Back {
        v3::ParamID id;
        double plain;
        double normalized;
    } const backs[] = {
        {3, -5.0, 0.0},    {3, 250.0, 1.0},     {3, 25.0, 0.25},
        {0, 40000.0, 1.0}, {1, 48000.0, 0.125}, {1, -1.0, 0.0},
    };
    // Plain values outside the range are clamped, not refused: 250 on a knob ending at 100 gives
    // 1.0, and 40000 frames, beyond 32768, do too. A rate of 48000 gives 48000 / 384000 = 0.125.
    for (const Back& b : backs)
        EXPECT_EQ(t.controller->plainParamToNormalized(b.id, b.plain), b.normalized)
            << b.id << " " << b.plain;

    // Setting the values: the controller's plug-in object receives the plain value.
    DISTRHO::Vst3ControllerPart& part = controllerPart(t);
    // Host id 2 is the plug-in's index 0. The same middle rule as in the conversion must hold on
    // the way to the plug-in object.
    ASSERT_EQ(t.controller->setParamNormalized(2, 0.5), v3::kResultOk);
    EXPECT_EQ(part.plugin().getParameterValue(0), 0.0f);
    ASSERT_EQ(t.controller->setParamNormalized(2, 0.51), v3::kResultOk);
    EXPECT_EQ(part.plugin().getParameterValue(0), 1.0f);
    ASSERT_EQ(t.controller->setParamNormalized(3, 0.333), v3::kResultOk);
    EXPECT_EQ(part.plugin().getParameterValue(1), 33.3f);
    // Not exact, because the value is kept as the float 33.3f and divided back by the range.
    EXPECT_NEAR(t.controller->getParamNormalized(3), 0.333, 1e-7);
    // Setting is stricter than converting: a value outside 0 to 1 is refused, not clamped. NaN has
    // a case of its own because it compares false with both limits.
    EXPECT_EQ(t.controller->setParamNormalized(3, 1.5), v3::kInvalidArgument);
    EXPECT_EQ(t.controller->setParamNormalized(3, std::nan("")), v3::kInvalidArgument);
    EXPECT_EQ(t.controller->setParamNormalized(28, 0.5), v3::kInvalidArgument);
}

TEST(Vst3Controller, ShowsAndReadsValueTexts) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    v3::String128 text;
    struct Shown {
        v3::ParamID id;
        double normalized;
        const char16_t* text;
    } const shown[] = {
        {3, 0.3, u"30.000000"},     {2, 1.0, u"1.000000"}, {2, 0.4, u"0.000000"},
        {0, 512.0 / 32768, u"512"}, {1, 0.125, u"48000"},
    };
    // The plug-in's parameters show six decimals, the two hidden ones whole numbers. A switch is
    // snapped before it is shown, so 0.4 reads as 0.
    for (const Shown& s : shown) {
        ASSERT_EQ(t.controller->getParamStringByValue(s.id, s.normalized, text), v3::kResultOk);
        EXPECT_EQ(std::u16string(text), s.text) << s.id;
    }
    struct Read {
        v3::ParamID id;
        const char16_t* text;
        double normalized;
    } const reads[] = {
        {3, u"45", 0.45},           {3, u"1e2", 1.0},    {3, u"abc", 0.0}, {3, u"-3", 0.0},
        {0, u"512", 512.0 / 32768}, {1, u"96000", 0.25}, {2, u"1", 1.0},   {3, u"nan", 0.0},
    };
    // Text that is no number still succeeds and gives the minimum: "abc" and "nan" both end at
    // 0.0. Exponents are understood, so "1e2" is 100 and thus 1.0, and "-3" is clamped to 0.0.
    for (const Read& r : reads) {
        // No valid result is negative, so a call that reports success without writing the value is
        // caught.
        double normalized = -1.0;
        // The call takes a pointer to writable text, so the literal is copied first.
        std::u16string input(r.text);
        ASSERT_EQ(t.controller->getParamValueByString(r.id, input.data(), normalized), v3::kResultOk);
        EXPECT_DOUBLE_EQ(normalized, r.normalized) << r.id;
    }
    EXPECT_EQ(t.controller->getParamStringByValue(28, 0.5, text), v3::kInvalidArgument);
}

// The controller compares a new value with the one it holds and passes on only a real change. A
// value written straight into the plug-in object, past the controller, serves as a marker: it
// survives exactly as long as nothing is passed on.
TEST(Vst3Controller, ATinyKnobMoveDoesNotReachThePluginObject) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    DISTRHO::Vst3ControllerPart& part = controllerPart(t);
    ASSERT_EQ(t.controller->setParamNormalized(4, 0.4), v3::kResultOk); // "obecnosc" at its default 40
    part.plugin().setParameterValue(2, 77.0f); // marks whether the next set reaches the object
    ASSERT_EQ(t.controller->setParamNormalized(4, 0.4 + 0.00000005), v3::kResultOk);
    EXPECT_EQ(part.plugin().getParameterValue(2), 77.0f);
    // A move of 0.00000005 was dropped, one of 0.0000002 goes through, so the limit lies between
    // them. On this knob the larger move is 0.00002, enough to tell 40.00002 from 40 in a float.
    ASSERT_EQ(t.controller->setParamNormalized(4, 0.4 + 0.0000002), v3::kResultOk);
    EXPECT_EQ(part.plugin().getParameterValue(2), float(100.0 * (0.4 + 0.0000002)));

    // A switch changes only when it crosses the middle.
    part.plugin().setParameterValue(0, 0.25f);
    ASSERT_EQ(t.controller->setParamNormalized(2, 0.9), v3::kResultOk); // cached 1 already: no call
    EXPECT_EQ(part.plugin().getParameterValue(0), 0.25f);
    // From 1 to 0 is a real change, so the marker 0.25, a value no switch takes, is overwritten.
    ASSERT_EQ(t.controller->setParamNormalized(2, 0.2), v3::kResultOk);
    EXPECT_EQ(part.plugin().getParameterValue(0), 0.0f);
}

TEST(Vst3Processor, TakesStereoRefusesMonoAndRunsWithoutAnInput) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    // This mono is the plain value 1, which the next test calls left. It is not v3::kMono, which
    // an input bus does accept.
    v3::SpeakerArrangement stereo = v3::kStereo, mono = 1, stereo2[2] = {v3::kStereo, v3::kStereo};
    EXPECT_EQ(t.processor->setBusArrangements(&stereo, 1, &stereo, 1), v3::kResultOk);
    EXPECT_EQ(t.processor->setBusArrangements(&mono, 1, &stereo, 1), v3::kInternalError);
    EXPECT_EQ(t.processor->setBusArrangements(&stereo, 1, &mono, 1), v3::kInternalError);
    EXPECT_EQ(t.processor->setBusArrangements(stereo2, 2, &stereo, 1), v3::kInternalError);
    EXPECT_EQ(t.processor->setBusArrangements(nullptr, 0, &stereo, 1), v3::kResultOk);

    v3::SpeakerArrangement arrangement = 0;
    // The last accepted call proposed no input at all, yet the input bus is still there and still
    // stereo: leaving it out changes what is read, not the list of buses.
    EXPECT_EQ(t.processor->getBusArrangement(v3::kInput, 0, arrangement), v3::kResultOk);
    EXPECT_EQ(arrangement, v3::kStereo);
    EXPECT_EQ(t.processor->getBusArrangement(v3::kOutput, 1, arrangement), v3::kInvalidArgument);
    EXPECT_EQ(t.component->getBusCount(v3::kAudio, v3::kInput), 1);
    EXPECT_EQ(t.component->getBusCount(v3::kEvent, v3::kInput), 0);
    v3::BusInfo bus;
    ASSERT_EQ(t.component->getBusInfo(v3::kAudio, v3::kOutput, 0, bus), v3::kResultOk);
    EXPECT_EQ(std::u16string(bus.name), u"Audio Output");
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.flags, 1u);
    EXPECT_EQ(t.component->getBusInfo(v3::kEvent, v3::kInput, 0, bus), v3::kInvalidArgument);
    EXPECT_EQ(t.processor->getLatencySamples(), 0u);
    EXPECT_EQ(t.processor->getTailSamples(), 0u);

    // With the input bus left out, a loud input is not heard: the output equals that of silence.
    const int32_t frames = 256;
    ASSERT_EQ(t.setup(48000.0, frames), v3::kResultOk);
    TestInstance silent(&GetPluginFactory);
    ASSERT_EQ(silent.setup(48000.0, frames), v3::kResultOk);
    // Proposed for this instance alone and after its setup; the silent one keeps its stereo input,
    // so the arrangement and the input signal are the only differences between the two.
    ASSERT_EQ(t.processor->setBusArrangements(nullptr, 0, &stereo, 1), v3::kResultOk);
    std::vector<float> loudL(frames), loudR(frames), zeros(frames, 0.0f), zerosR(frames, 0.0f);
    for (int32_t i = 0; i < frames; ++i)
        loudL[size_t(i)] = loudR[size_t(i)] = std::sin(0.05f * float(i)) * 0.8f;
    std::vector<float> outL(frames), outR(frames), refL(frames), refR(frames);
    // Both instances run the same blocks in step, so their inner states can be compared too: input
    // that leaked into a delay or a reverb would also show in a later block.
    for (int block = 0; block < 4; ++block) {
        ASSERT_EQ(t.process(&loudL, &loudR, outL, outR, frames), v3::kResultOk);
        ASSERT_EQ(silent.process(&zeros, &zerosR, refL, refR, frames), v3::kResultOk);
        EXPECT_EQ(outL, refL);
        EXPECT_EQ(outR, refR);
    }
}

// A host's mono track: a mono input bus with a mono or stereo output is taken (a stereo input with a mono
// output, and any other arrangement, is not). The one input feeds both sides of the chain; a mono output is
// their mean, 0.5f * (l + r): the renderer's --mono result bit for bit, and a stereo output the renderer's
// result for a mono file.
TEST(Vst3Processor, MonoInputWithMonoOrStereoOutput) {
    const v3::SpeakerArrangement stereo = v3::kStereo, mono = v3::kMono, left = 1;
    struct Arrangement {
        v3::SpeakerArrangement in, out;
        v3::tresult result;
    } const arrangements[] = {{mono, mono, v3::kResultOk},        {mono, stereo, v3::kResultOk},
                              {stereo, stereo, v3::kResultOk},    {stereo, mono, v3::kInternalError},
                              {left, stereo, v3::kInternalError}, {mono, left, v3::kInternalError}};
    for (const Arrangement& a : arrangements) {
        SCOPED_TRACE(std::to_string(a.in) + " in, " + std::to_string(a.out) + " out");
        TestInstance t(&GetPluginFactory);
        ASSERT_TRUE(t.ok());
        // Copies, since the call takes pointers to writable values and the table is const.
        v3::SpeakerArrangement proposedIn = a.in, proposedOut = a.out;
        EXPECT_EQ(t.processor->setBusArrangements(&proposedIn, 1, &proposedOut, 1), a.result);
        // A refused arrangement has no layout of its own to check.
        if (a.result != v3::kResultOk) continue;
        for (const v3::BusDirection dir : {v3::kInput, v3::kOutput}) {
            v3::SpeakerArrangement got = 0;
            EXPECT_EQ(t.processor->getBusArrangement(dir, 0, got), v3::kResultOk);
            EXPECT_EQ(got, dir == v3::kInput ? a.in : a.out);
            v3::BusInfo bus;
            ASSERT_EQ(t.component->getBusInfo(v3::kAudio, dir, 0, bus), v3::kResultOk);
            EXPECT_EQ(bus.channelCount, (dir == v3::kInput ? a.in : a.out) == mono ? 1 : 2);
        }
    }

    // A mono recording through both mono layouts, in blocks of 512 (announced) and 700 (longer: in pieces).
    render::Sygnal in = render::frazaDemo();
    in.lewy.resize(48000);
    // Equal sides are what a mono file amounts to for the renderer, while the plug-in gets the
    // left side alone.
    in.prawy = in.lewy;
    render::Opcje options;
    // The rendered result must be as long as the input, because the whole buffers are compared
    // below.
    options.ogon = 0.0;
    render::Sygnal stereoRender, monoRender;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(render::renderuj(in, options, stereoRender, error, warnings)) << error;
    options.mono = true;
    ASSERT_TRUE(render::renderuj(in, options, monoRender, error, warnings)) << error;
    for (const bool monoOut : {true, false}) {
        SCOPED_TRACE(monoOut ? "mono output" : "stereo output");
        TestInstance t(&GetPluginFactory);
        ASSERT_EQ(t.setup(48000.0, 512), v3::kResultOk);
        // The layout is changed between switching the component off and on again, so it is in
        // place when processing starts.
        t.component->setActive(0);
        v3::SpeakerArrangement proposedIn = mono, proposedOut = monoOut ? mono : stereo;
        ASSERT_EQ(t.processor->setBusArrangements(&proposedIn, 1, &proposedOut, 1), v3::kResultOk);
        t.component->setActive(1);
        // The right side starts at -1, so a write to a channel that the mono bus does not have
        // would be seen.
        std::vector<float> outL(in.lewy.size()), outR(in.lewy.size(), -1.0f);
        size_t blocks700 = 0;
        for (size_t done = 0, block = 0; done < in.lewy.size(); ++block) {
            // Even blocks have 512 frames, odd ones 700, and the last takes what is left: 39 pairs
            // make 47268 frames, then come 512 and 220.
            const int32_t frames =
                int32_t(std::min<size_t>(block % 2 == 0 ? 512 : 700, in.lewy.size() - done));
            blocks700 += frames == 700;
            // Both pointer lists are built anew for each block, as a host moves on through its
            // buffers. The output list has two entries even for mono; the channel count passed
            // below says how many belong to the bus.
            float* inputs[1] = {in.lewy.data() + done};
            float* outputs[2] = {outL.data() + done, outR.data() + done};
            ASSERT_EQ(t.processBuses(inputs, 1, outputs, monoOut ? 1 : 2, frames), v3::kResultOk);
            done += size_t(frames);
        }
        EXPECT_GE(blocks700, 30u); // every other block is the longer one
        const render::Sygnal& expected = monoOut ? monoRender : stereoRender;
        ASSERT_EQ(expected.lewy.size(), outL.size());
        // Compared as bytes, 4 to a float, so even a difference in the last bit or in the sign of
        // a zero counts.
        EXPECT_EQ(std::memcmp(outL.data(), expected.lewy.data(), outL.size() * 4), 0);
        if (monoOut)
            EXPECT_EQ(outR, std::vector<float>(outR.size(), -1.0f)); // a channel the bus does not have
        else
            EXPECT_EQ(std::memcmp(outR.data(), expected.prawy.data(), outR.size() * 4), 0);
    }
}

TEST(Vst3Processor, Refuses64BitSamples) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.processor->canProcessSampleSize(v3::kSample32), v3::kResultOk);
    EXPECT_EQ(t.processor->canProcessSampleSize(v3::kSample64), v3::kNotImplemented);
    // A refused setup must not get in the way of the valid one that follows.
    EXPECT_EQ(t.setup(48000.0, 128, v3::kSample64), v3::kInvalidArgument);
    ASSERT_EQ(t.setup(48000.0, 128), v3::kResultOk);
    std::vector<float> l(128), r(128), ol(128), orr(128);
    // The sample size is checked for every block, not just at setup, and the refusal does not stop
    // the next block from being processed.
    EXPECT_EQ(t.process(&l, &r, ol, orr, 128, nullptr, nullptr, v3::kSample64), v3::kInvalidArgument);
    EXPECT_EQ(t.process(&l, &r, ol, orr, 128), v3::kResultOk);
}

TEST(Vst3Processor, AppliesQueuePointsAtOffsetZeroBeforeAndTheLastAfterTheBlock) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.setup(48000.0, 64), v3::kResultOk);
    DISTRHO::Vst3ProcessorPart& part = processorPart(t);
    // Plug-in indices; the queues below add 2 to reach the host ids.
    const uint32_t echo = indexOf(part, "echo"), volume = indexOf(part, "glosnosc");
    std::vector<float> l(64, 0.0f), r(64, 0.0f), ol(64), orr(64);

    // The order of the queues matters. The program change comes first and must not keep the echo
    // from being read; the unknown id 28 stands before the rate, so that the rate lies behind the
    // point where the first pass stops.
    TestParameterChanges changes;
    changes.queue(27).points = {{0, 0.5}};                             // the program change: skipped
    changes.queue(2 + echo).points = {{0, 0.1}, {10, 0.2}, {20, 0.3}}; // first and last used
    changes.queue(2 + volume).points = {{5, 0.6}};                     // after the block
    changes.queue(28).points = {{0, 0.5}};                             // stops the first pass
    changes.queue(1).points = {{0, 0.5}};
    ASSERT_EQ(t.process(&l, &r, ol, orr, 64, &changes), v3::kResultOk);
    // The last point wins: 0.3 on a range of 100 is 30, and the middle one, 0.2, leaves no trace.
    EXPECT_EQ(part.plugin().getParameterValue(echo), 30.0f);
    EXPECT_EQ(part.plugin().getParameterValue(volume), 60.0f);
    // The queue for id 1 held 0.5, which would be 192000; the rate from setup stays.
    EXPECT_EQ(part.plugin().getSampleRate(), 48000.0);
}

TEST(Vst3Processor, ReportsBlockSizeAndRateAfterSetupProcessing) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.setup(48000.0, 512), v3::kResultOk);
    std::vector<float> l(512, 0.0f), r(512, 0.0f), ol(512), orr(512);
    TestParameterChanges out;
    ASSERT_EQ(t.process(&l, &r, ol, orr, 0, nullptr, &out), v3::kResultOk); // also for a block of 0 frames
    ASSERT_EQ(out.queues.size(), 2u);
    ASSERT_NE(out.find(0), nullptr);
    ASSERT_NE(out.find(1), nullptr);
    // One point at offset 0 for each hidden parameter: 512 / 32768 = 0.015625 and 48000 / 384000 =
    // 0.125. Both values are exact in binary, so plain equality works.
    EXPECT_EQ(out.find(0)->points, (std::vector<std::pair<int32_t, double>>{{0, 512.0 / 32768}}));
    EXPECT_EQ(out.find(1)->points, (std::vector<std::pair<int32_t, double>>{{0, 48000.0 / 384000}}));
    TestParameterChanges again;
    // The values are reported once after setup; a second block without a change sends nothing.
    ASSERT_EQ(t.process(&l, &r, ol, orr, 512, nullptr, &again), v3::kResultOk);
    EXPECT_TRUE(again.queues.empty());
}

// Hosts since 3.7 ask the audio processor (or the component) which parts of the process context it reads.
TEST(Vst3Processor, NeedsNoProcessContext) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    v3::FUnknown* const askers[] = {t.component, t.processor};
    for (v3::FUnknown* asker : askers) {
        void* obj = nullptr;
        ASSERT_EQ(asker->queryInterface(v3::iidIProcessContextRequirements.data(), &obj), v3::kResultOk);
        auto* const requirements = static_cast<v3::IProcessContextRequirements*>(obj);
        EXPECT_EQ(requirements->getProcessContextRequirements(), 0u);
        // The same object as the audio processor: it leads back to the processor and the component.
        ASSERT_EQ(requirements->queryInterface(v3::iidIAudioProcessor.data(), &obj), v3::kResultOk);
        EXPECT_EQ(obj, static_cast<void*>(t.processor));
        // Each successful queryInterface added a reference. These releases give them back, so that
        // the counts are as the test instance left them.
        t.processor->release();
        ASSERT_EQ(requirements->queryInterface(v3::iidIComponent.data(), &obj), v3::kResultOk);
        EXPECT_EQ(obj, static_cast<void*>(t.component));
        t.component->release();
        requirements->release();
    }
}

// The host's process mode reaches the plug-in object: offline processing only for kOffline.
TEST(Vst3Processor, PassesTheProcessModeToThePluginObject) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    DISTRHO::PluginExporter& plugin = processorPart(t).plugin();
    EXPECT_FALSE(plugin.isOfflineProcessing());
    const struct {
        int32_t mode;
        bool offline;
    } cases[] = {{v3::kOffline, true}, {v3::kRealtime, false}, {v3::kOffline, true}, {v3::kPrefetch, false}};
    // The modes alternate, so each false follows a true: this shows the flag being cleared again,
    // not merely never set.
    for (const auto& c : cases) {
        v3::ProcessSetup setup{c.mode, v3::kSample32, 256, 48000.0};
        ASSERT_EQ(t.processor->setupProcessing(setup), v3::kResultOk);
        EXPECT_EQ(plugin.isOfflineProcessing(), c.offline) << "mode " << c.mode;
    }
    // Also while active: the plug-in object is inactive while the mode changes, and active again after.
    ASSERT_EQ(t.component->setActive(1), v3::kResultOk);
    v3::ProcessSetup setup{v3::kOffline, v3::kSample32, 256, 48000.0};
    ASSERT_EQ(t.processor->setupProcessing(setup), v3::kResultOk);
    EXPECT_TRUE(plugin.isOfflineProcessing());
    // Had the plug-in object been left inactive after the change of mode, the host, which still
    // believes it active, would go on sending blocks to it.
    EXPECT_TRUE(plugin.isActive());
}

TEST(Vst3Processor, ReleasingTheComponentWhileItsProcessorIsHeldIsPutOff) {
    testing::internal::CaptureStderr();
    // No test instance here: the order in which the references are given up is the very thing
    // under test.
    v3::IPluginFactory* factory = GetPluginFactory();
    v3::PClassInfo info;
    ASSERT_EQ(factory->getClassInfo(0, &info), v3::kResultOk);
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(info.cid, v3::iidIComponent.data(), &obj), v3::kResultOk);
    auto* component = static_cast<v3::IComponent*>(obj);
    ASSERT_EQ(component->queryInterface(v3::iidIAudioProcessor.data(), &obj), v3::kResultOk);
    auto* processor = static_cast<v3::IAudioProcessor*>(obj);
    // The component's interface counts its own references: it reaches 0 while the processor's is
    // still 1. The object has to outlive this, or the next call would use freed memory.
    EXPECT_EQ(component->release(), 0u);
    EXPECT_EQ(processor->canProcessSampleSize(v3::kSample32), v3::kResultOk); // still there
    processor->release();
    factory->release(); // destroys the component now
    // Read after the factory is gone, so the text covers the put-off destruction as well as the
    // early release.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        err.find(
            "[dpf] DPF warning: asked to delete component while audio processor still active (refcount 1)"),
        std::string::npos)
        << err;
}

} // namespace
