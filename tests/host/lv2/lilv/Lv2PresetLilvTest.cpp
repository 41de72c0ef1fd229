// The bundle's presets as a host built on lilv loads them: the seven styles, each a preset of the plug-in
// under its name with its 22 port values and the reverb source port as floats and the reverb source as its
// only state. Restored into an
// instance that holds a user's file, a preset sets the source and keeps the file, and the instance then
// sounds as the renderer with that style.
#include "Lv2TestSignals.hpp"
#include "OpisParametru.hpp"
#include "plugin/Styl.hpp"

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string kUri = "https://zorvela.example/tembrio";
// The preset URIs: the plug-in's URI, "#styl_", the style's name folded; in the order of the table.
const char* const kPresetNames[liczbaStylow] = {"domyslne", "hiphop", "discopop",     "opera",
                                                "ballada",  "rock",   "scholakosciol"};

// urid:map for lilv and the plug-in, both ways.
class UriMap {
  public:
    UriMap() : fMap{this, &UriMap::mapUri}, fFeature{LV2_URID__map, &fMap} {}
    LV2_URID id(const std::string& uri) {
        for (size_t i = 0; i < fUris.size(); ++i)
            if (fUris[i] == uri) return LV2_URID(i + 1);
        fUris.push_back(uri);
        return LV2_URID(fUris.size());
    }
    std::string uri(LV2_URID id) const { return id >= 1 && id <= fUris.size() ? fUris[id - 1] : ""; }
    LV2_URID_Map* map() { return &fMap; }
    const LV2_Feature* feature() const { return &fFeature; }

  private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<UriMap*>(handle)->id(uri);
    }
    std::vector<std::string> fUris;
    LV2_URID_Map fMap;
    LV2_Feature fFeature;
};

// One value as the host receives it: type URI and bytes.
struct Value {
    std::string type;
    std::string bytes;
};

class Lv2Presets : public ::testing::Test {
  protected:
    void SetUp() override {
        world = lilv_world_new();
        LilvNode* const bundle = lilv_new_file_uri(world, nullptr, TEMBRIO_LV2_BUNDLE "/");
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        LilvNode* const uri = lilv_new_uri(world, kUri.c_str());
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override { lilv_world_free(world); }

    // The plug-in's presets by URI, with their labels.
    std::map<std::string, std::string> presets() {
        std::map<std::string, std::string> found;
        LilvNode* const presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
        LilvNode* const label = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
        LilvNodes* const related = lilv_plugin_get_related(plugin, presetClass);
        LILV_FOREACH(nodes, i, related) {
            const LilvNode* const preset = lilv_nodes_get(related, i);
            lilv_world_load_resource(world, preset);
            LilvNode* const name = lilv_world_get(world, preset, label, nullptr);
            found[lilv_node_as_uri(preset)] = name != nullptr ? lilv_node_as_string(name) : "";
            lilv_node_free(name);
        }
        lilv_nodes_free(related);
        lilv_node_free(label);
        lilv_node_free(presetClass);
        return found;
    }

    // The preset of style k as lilv reads it (the caller frees it).
    LilvState* presetState(uint32_t k) {
        presets(); // loads the presets' file
        LilvNode* const node = lilv_new_uri(world, (kUri + "#styl_" + kPresetNames[k]).c_str());
        LilvState* const state = lilv_state_new_from_world(world, uris.map(), node);
        lilv_node_free(node);
        return state;
    }

    // The port values a restore hands the host, by symbol.
    static void collectPortValue(const char* symbol, void* data, const void* value, uint32_t size,
                                 uint32_t type) {
        auto* const self = static_cast<Lv2Presets*>(data);
        self->portValues[symbol] = {self->uris.uri(type), std::string(static_cast<const char*>(value), size)};
    }

    // What the instance saves through its State interface, by key URI.
    std::map<std::string, Value> saved(LilvInstance* instance) {
        const auto* const iface = static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(instance, LV2_STATE__interface));
        std::map<std::string, Value> values;
        if (iface == nullptr) return values;
        const LV2_Feature* const features[] = {uris.feature(), nullptr};
        savedValues = &values;
        EXPECT_EQ(iface->save(lilv_instance_get_handle(instance), &Lv2Presets::store, this, 0, features),
                  LV2_STATE_SUCCESS);
        savedValues = nullptr;
        return values;
    }
    static LV2_State_Status store(LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                                  uint32_t type, uint32_t) {
        auto* const self = static_cast<Lv2Presets*>(handle);
        (*self->savedValues)[self->uris.uri(key)] = {self->uris.uri(type),
                                                     std::string(static_cast<const char*>(value), size)};
        return LV2_STATE_SUCCESS;
    }

    UriMap uris;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::map<std::string, Value> portValues;
    std::map<std::string, Value>* savedValues = nullptr;
};

float floatOf(const Value& v) {
    float f = 0.0f;
    if (v.bytes.size() == sizeof f) std::memcpy(&f, v.bytes.data(), sizeof f);
    return f;
}

// The plug-in lists exactly the seven styles, each under its URI and name; each preset holds the ports of
// the parameters 0…21 with the style's values as 32-bit floats (the type hosts take for control ports) and
// one state, the reverb source.
TEST_F(Lv2Presets, TheSevenStylesWithTheirPortsAndSource) {
    std::map<std::string, std::string> expected;
    for (uint32_t k = 0; k < liczbaStylow; ++k)
        expected[kUri + "#styl_" + kPresetNames[k]] = style[k].nazwa;
    EXPECT_EQ(presets(), expected);

    for (uint32_t k = 0; k < liczbaStylow; ++k) {
        SCOPED_TRACE(style[k].nazwa);
        LilvState* const state = presetState(k);
        ASSERT_NE(state, nullptr);
        EXPECT_STREQ(lilv_state_get_label(state), style[k].nazwa);
        EXPECT_EQ(lilv_state_get_num_properties(state), 1u);
        portValues.clear();
        lilv_state_emit_port_values(state, &Lv2Presets::collectPortValue, this);
        EXPECT_EQ(portValues.size(), size_t(liczbaWartosciStylu) + 1);
        // The source also on its port (0 Serafa, 1 Hall), for hosts that apply only port values.
        ASSERT_EQ(portValues.count("zrodlo"), 1u);
        EXPECT_EQ(floatOf(portValues["zrodlo"]), std::string(style[k].zrodlo) == "hall" ? 1.0f : 0.0f);
        for (uint32_t i = 0; i < liczbaWartosciStylu; ++i) {
            const auto value = portValues.find(opisyParametrow[i].symbol);
            ASSERT_NE(value, portValues.end()) << opisyParametrow[i].symbol;
            EXPECT_EQ(value->second.type, LV2_ATOM__Float) << opisyParametrow[i].symbol;
            EXPECT_EQ(floatOf(value->second), style[k].wartosci[i]) << opisyParametrow[i].symbol;
        }
        lilv_state_free(state);
    }
}

// Each preset restored into an instance whose user chose a file (source "plik") and turned the output
// controls: the source becomes the style's, the file stays, and the instance, run with the port values
// the restore handed over, sounds bit for bit as the renderer with that style, the same file and the same
// output controls.
TEST_F(Lv2Presets, LoadingOneSetsTheSourceKeepsTheFileAndSoundsAsTheRenderer) {
    lv2test::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string file = folder.file("odpowiedz.wav");
    lv2test::writeResponse(file);
    const std::string user = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "<urn:tembrio:uzytkownik> a pset:Preset ;\n"
                             "    lv2:appliesTo <" +
                             kUri + "> ;\n    state:state [\n        <" + kUri + "#poglos_wav> <file://" +
                             file + "> ;\n        <" + kUri + "#poglos_zrodlo> \"plik\" ;\n    ] .\n";
    const std::vector<std::pair<std::string, float>> outputControls = {{"glosnosc", 70.0f}, {"efekt", 90.0f}};
    const render::Sygnal in = lv2test::input(1.0);
    const LV2_Feature* const features[] = {uris.feature(), nullptr};

    for (uint32_t k = 0; k < liczbaStylow; ++k) {
        SCOPED_TRACE(style[k].nazwa);
        LilvInstance* const instance = lilv_plugin_instantiate(plugin, 48000.0, features);
        ASSERT_NE(instance, nullptr);
        LilvState* const userState = lilv_state_new_from_string(world, uris.map(), user.c_str());
        ASSERT_NE(userState, nullptr);
        lilv_state_restore(userState, instance, nullptr, nullptr, 0, nullptr);
        lilv_state_free(userState);
        ASSERT_EQ(saved(instance)[kUri + "#poglos_wav"].bytes, file + '\0');

        LilvState* const preset = presetState(k);
        ASSERT_NE(preset, nullptr);
        portValues.clear();
        lilv_state_restore(preset, instance, &Lv2Presets::collectPortValue, this, 0, features);
        lilv_state_free(preset);

        std::map<std::string, Value> after = saved(instance);
        EXPECT_EQ(after[kUri + "#poglos_wav"].type, LV2_ATOM__Path);
        EXPECT_EQ(after[kUri + "#poglos_wav"].bytes, file + '\0');
        EXPECT_EQ(after[kUri + "#poglos_zrodlo"].bytes, std::string(style[k].zrodlo) + '\0');

        // The host's control ports: defaults, the user's output controls, then what the preset set.
        std::vector<float> controls(liczbaParametrow);
        for (uint32_t i = 0; i < liczbaParametrow; ++i) {
            controls[i] = opisyParametrow[i].domyslna;
            for (const auto& [symbol, value] : outputControls)
                if (symbol == opisyParametrow[i].symbol) controls[i] = value;
            const auto set = portValues.find(opisyParametrow[i].symbol);
            if (set != portValues.end()) controls[i] = floatOf(set->second);
        }
        const uint32_t block = 512;
        std::vector<float> inL(block), inR(block), outL(block), outR(block);
        lilv_instance_connect_port(instance, 0, inL.data());
        lilv_instance_connect_port(instance, 1, inR.data());
        lilv_instance_connect_port(instance, 2, outL.data());
        lilv_instance_connect_port(instance, 3, outR.data());
        for (uint32_t i = 0; i < liczbaParametrow; ++i)
            lilv_instance_connect_port(instance, 4 + i, &controls[i]);
        lilv_instance_activate(instance);
        render::Sygnal out;
        for (size_t at = 0; at < in.lewy.size(); at += block) {
            const uint32_t frames = uint32_t(std::min<size_t>(block, in.lewy.size() - at));
            std::copy_n(in.lewy.begin() + long(at), frames, inL.begin());
            std::copy_n(in.prawy.begin() + long(at), frames, inR.begin());
            lilv_instance_run(instance, frames);
            out.lewy.insert(out.lewy.end(), outL.begin(), outL.begin() + frames);
            out.prawy.insert(out.prawy.end(), outR.begin(), outR.begin() + frames);
        }
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);

        render::Opcje options;
        options.styl = style[k].nazwa;
        options.ir = file;
        options.ustawienia = outputControls;
        EXPECT_TRUE(lv2test::sameBits(out, lv2test::rendered(in, options)));
    }
}

} // namespace
