// The seven styles as the host's factory presets: the controller's unit information with its program list
// and the program-change parameter, as Ardour lists them; choosing a program applies the style as the
// editor's list does, through edits the host passes to the processor and the source sent to it.
#include "host/vst3/parameters/Vst3ProgramList.hpp"
#include "OpisParametru.hpp"
#include "TestInstance.hpp"
#include "Vst3Parts.hpp"
#include "plugin/Styl.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

extern "C" v3::IPluginFactory* GetPluginFactory();

namespace {

using testhost::controllerPart;
using testhost::processorPart;
using testhost::TestInstance;
using testhost::TestParameterChanges;

// The style names as the host receives them.
const char16_t* const kNames[7] = {u"Domyślne", u"Hip-hop", u"Disco / pop",     u"Opera",
                                   u"Ballada",  u"Rock",    u"Schola / kościół"};

v3::IUnitInfo* unitInfoOf(TestInstance& t) {
    void* obj = nullptr;
    if (t.controller->queryInterface(v3::iidIUnitInfo.data(), &obj) != v3::kResultOk) return nullptr;
    return static_cast<v3::IUnitInfo*>(obj);
}

// The root unit with one program list of the seven styles by name, and the program-change parameter after
// the plug-in's 25, in that unit: what a host needs to list them (Ardour requires both) and choose one.
TEST(Vst3Programs, TheStylesAreTheRootUnitsProgramList) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    v3::IUnitInfo* const units = unitInfoOf(t);
    ASSERT_NE(units, nullptr);
    void* back = nullptr;
    ASSERT_EQ(units->queryInterface(v3::iidIEditController.data(), &back), v3::kResultOk);
    EXPECT_EQ(back, static_cast<void*>(t.controller));
    t.controller->release();

    ASSERT_EQ(units->getUnitCount(), 1);
    v3::UnitInfo unit;
    ASSERT_EQ(units->getUnitInfo(0, unit), v3::kResultOk);
    EXPECT_EQ(unit.id, v3::kRootUnitId);
    EXPECT_EQ(unit.parentUnitId, v3::kNoParentUnitId);
    EXPECT_EQ(units->getUnitInfo(1, unit), v3::kInvalidArgument);
    ASSERT_EQ(units->getProgramListCount(), 1);
    v3::ProgramListInfo list;
    ASSERT_EQ(units->getProgramListInfo(0, list), v3::kResultOk);
    EXPECT_EQ(list.id, unit.programListId);
    EXPECT_EQ(std::u16string(list.name), u"Ustawienie");
    ASSERT_EQ(list.programCount, 7);
    v3::String128 name;
    for (int32_t k = 0; k < list.programCount; ++k) {
        ASSERT_EQ(units->getProgramName(list.id, k, name), v3::kResultOk);
        EXPECT_EQ(std::u16string(name), kNames[k]) << k;
    }
    EXPECT_EQ(units->getProgramName(list.id, 7, name), v3::kInvalidArgument);
    EXPECT_EQ(units->getProgramName(list.id, -1, name), v3::kInvalidArgument);
    EXPECT_EQ(units->getProgramName(list.id + 1, 0, name), v3::kInvalidArgument);
    EXPECT_EQ(units->hasProgramPitchNames(list.id, 0), v3::kResultFalse);
    units->release();

    ASSERT_EQ(t.controller->getParameterCount(), 28);
    v3::ParameterInfo info;
    ASSERT_EQ(t.controller->getParameterInfo(27, info), v3::kResultOk);
    EXPECT_EQ(info.id, 27u);
    EXPECT_EQ(std::u16string(info.title), u"Ustawienie");
    EXPECT_EQ(info.flags, v3::ParameterInfo::kIsProgramChange | v3::ParameterInfo::kIsList);
    EXPECT_EQ(info.stepCount, 6);
    EXPECT_EQ(info.unitId, unit.id);
    EXPECT_EQ(info.defaultNormalizedValue, 0.0);
    EXPECT_EQ(t.controller->getParameterInfo(28, info), v3::kInvalidArgument);

    // Program k is k / 6; a value between two programs names the nearer; texts both ways.
    const struct {
        double normalized;
        int32_t program;
    } values[] = {{0.0, 0}, {1.0 / 6, 1}, {0.55, 3}, {0.58, 3}, {0.59, 4}, {1.0, 6}};
    for (const auto& v : values) {
        EXPECT_EQ(t.controller->normalizedParamToPlain(27, v.normalized), v.program) << v.normalized;
        ASSERT_EQ(t.controller->getParamStringByValue(27, v.normalized, name), v3::kResultOk);
        EXPECT_EQ(std::u16string(name), kNames[v.program]) << v.normalized;
    }
    EXPECT_EQ(t.controller->plainParamToNormalized(27, 5.0), 5.0 / 6);
    EXPECT_EQ(t.controller->plainParamToNormalized(27, 40.0), 1.0);
    EXPECT_EQ(t.controller->plainParamToNormalized(27, std::nan("")), 0.0);
    const struct {
        const char16_t* text;
        double normalized;
    } texts[] = {{u"Rock", 5.0 / 6}, {u"Schola / kościół", 1.0}, {u"2", 2.0 / 6}, {u"rock", 0.0}, {u"", 0.0}};
    for (const auto& x : texts) {
        std::u16string input(x.text);
        double normalized = -1.0;
        ASSERT_EQ(t.controller->getParamValueByString(27, input.data(), normalized), v3::kResultOk);
        EXPECT_EQ(normalized, x.normalized);
    }
}

// A project with the user's output controls and file; the host (as Ardour does) puts the program change in
// the next block's queues and sets it on the controller. The controller sends one complete edit for each
// parameter the style changes (as the editor's list does: "Hip-hop" from the defaults edits 1, 2, 3, 5, 7, 8,
// 9, 11…18, 20 and 21) and the source to the processor; in the block the processor skips the program change
// and takes every edit. The output controls and the file stay, in the processor and in the saved chunk.
TEST(Vst3Programs, ChoosingOneAppliesTheStyleAndLeavesTheOutputAndTheFile) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.setup(48000.0, 64), v3::kResultOk);
    std::string project;
    for (const char* token : {"__dpf_state_begin__", "poglos_wav", "/nagrania/sala.wav", "poglos_zrodlo",
                              "plik", "__dpf_state_end__", "__dpf_parameters_begin__", "glosnosc", "70",
                              "efekt", "90", "__dpf_parameters_end__"})
        project += std::string(token) + '\0';
    project += std::string("\xFE\0", 2);
    ASSERT_EQ(t.loadChunk(project), v3::kResultOk);
    testhost::TestStream stream(project);
    ASSERT_EQ(t.controller->setComponentState(&stream), v3::kResultOk);
    t.application.keepJournal = true;

    const int32_t hipHop = 1;
    ASSERT_EQ(t.controller->setParamNormalized(27, hipHop / 6.0), v3::kResultOk);
    std::vector<std::string> expected;
    std::vector<double> values;
    for (uint32_t i : {1, 2, 3, 5, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21}) {
        const std::string id = std::to_string(2 + i);
        expected.insert(expected.end(), {"begin " + id, "perform " + id, "end " + id});
        values.push_back(double(style[hipHop].wartosci[i]) /
                         (opisyParametrow[i].czyPrzelacznik ? 1.0 : 100.0));
    }
    EXPECT_EQ(t.handler.calls, expected);
    ASSERT_EQ(t.handler.values.size(), values.size());
    for (size_t v = 0; v < values.size(); ++v)
        EXPECT_NEAR(t.handler.values[v], values[v], 1e-7) << v;
    EXPECT_EQ(t.controller->getParamNormalized(27), 1.0 / 6);
    ASSERT_EQ(t.application.journal.size(), 1u);
    EXPECT_EQ(t.application.journal[0]->id, "state-set");
    EXPECT_EQ(processorPart(t).stateMap().at("poglos_zrodlo"), "hall");
    EXPECT_EQ(processorPart(t).stateMap().at("poglos_wav"), "/nagrania/sala.wav");
    EXPECT_EQ(controllerPart(t).stateMap().at("poglos_zrodlo"), "hall");

    TestParameterChanges changes;
    changes.queue(27).points = {{0, hipHop / 6.0}};
    size_t value = 0;
    for (const std::string& call : t.handler.calls)
        if (call.rfind("perform ", 0) == 0)
            changes.queue(v3::ParamID(std::stoul(call.substr(8)))).points = {{0, t.handler.values[value++]}};
    std::vector<float> l(64, 0.0f), r(64, 0.0f), outL(64), outR(64);
    ASSERT_EQ(t.process(&l, &r, outL, outR, 64, &changes), v3::kResultOk);
    for (uint32_t i = 0; i < liczbaWartosciStylu; ++i) {
        EXPECT_EQ(processorPart(t).plugin().getParameterValue(i), style[hipHop].wartosci[i]) << i;
        EXPECT_EQ(controllerPart(t).plugin().getParameterValue(i), style[hipHop].wartosci[i]) << i;
    }
    EXPECT_EQ(processorPart(t).plugin().getParameterValue(22), 70.0f);
    EXPECT_EQ(processorPart(t).plugin().getParameterValue(23), 0.0f);
    EXPECT_EQ(processorPart(t).plugin().getParameterValue(24), 90.0f);
    const std::string chunk = t.chunk();
    EXPECT_NE(chunk.find(std::string("poglos_wav\0/nagrania/sala.wav\0poglos_zrodlo\0hall\0", 48)),
              std::string::npos);
    EXPECT_NE(chunk.find(std::string("glosnosc\0"
                                     "70\0",
                                     12)),
              std::string::npos);

    // The same program again: nothing to edit, the source is set again; a value outside 0…1 is refused.
    t.handler.calls.clear();
    t.application.clearJournal();
    ASSERT_EQ(t.controller->setParamNormalized(27, hipHop / 6.0), v3::kResultOk);
    EXPECT_TRUE(t.handler.calls.empty());
    EXPECT_EQ(t.application.journal.size(), 1u);
    EXPECT_EQ(t.controller->setParamNormalized(27, 1.5), v3::kInvalidArgument);
    EXPECT_EQ(t.controller->getParamNormalized(27), 1.0 / 6);
}

} // namespace
