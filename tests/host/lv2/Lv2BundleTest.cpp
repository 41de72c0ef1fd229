// The LV2 bundle as real tools see it: lilv's lv2info reads the description without a complaint and shows
// every parameter of the table as its port, the editor as an X11 UI and the seven styles as presets; each
// module exports its descriptor function alone; lv2apply runs a WAV through the plug-in exactly as the
// renderer does.
#include "Lv2TestHost.hpp"
#include "Lv2TestSignals.hpp"

#include "OpisParametru.hpp"
#include "PluginExporter.hpp"
#include "plugin/Styl.hpp"

#include <gtest/gtest.h>

#include <lv2/ui/ui.h>

#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

const char* const kUri = "https://zorvela.example/tembrio";

std::string contentsOf(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool haveProgram(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// An LV2 search path that holds the built bundle (through a link) and the system's specifications only.
class Lv2Tools : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        ASSERT_EQ(std::system(("mkdir -p '" + folder.file("lv2") + "' && ln -s '" TEMBRIO_LV2_BUNDLE "' '" +
                               folder.file("lv2") + "/'")
                                  .c_str()),
                  0);
    }

    // Runs a command with LV2_PATH set; its standard output and error land in `out` and `err`.
    int run(const std::string& command, std::string& out, std::string& err) const {
        const std::string o = folder.file("out.txt"), e = folder.file("err.txt");
        const int status = std::system(
            ("LV2_PATH='" + folder.file("lv2") + ":/usr/lib/lv2' " + command + " >'" + o + "' 2>'" + e + "'")
                .c_str());
        out = contentsOf(o);
        err = contentsOf(e);
        return status;
    }

    lv2test::TemporaryFolder folder;
};

// lv2info's fields of one port: "Symbol" → "eq_wl", …; "Properties" joined.
std::map<std::string, std::string> portFields(const std::string& info, uint32_t port) {
    std::map<std::string, std::string> fields;
    const std::string head = "\tPort " + std::to_string(port) + ":\n";
    size_t at = info.find(head);
    if (at == std::string::npos) return fields;
    std::istringstream lines(info.substr(at + head.size()));
    std::string line, last;
    while (std::getline(lines, line) && line.rfind("\tPort ", 0) != 0) {
        const size_t colon = line.find(':');
        const size_t start = line.find_first_not_of('\t');
        if (start == std::string::npos) continue;
        std::string name = last, value;
        if (colon != std::string::npos && line.find("http") > colon && line[start] != ' ') {
            name = line.substr(start, colon - start);
            const size_t valueStart = line.find_first_not_of(' ', colon + 1); // none after "Scale Points:"
            if (valueStart != std::string::npos) value = line.substr(valueStart);
        } else {
            value = line.substr(line.find_first_not_of(" \t"));
        }
        fields[name] += (fields[name].empty() ? "" : " ") + value;
        last = name;
    }
    return fields;
}

// lv2apply's file against the renderer's output, written beside it, through the comparison every render check
// makes (vst3_check --compare): whole files of one shape with signal
// in every channel, the same bits.
::testing::AssertionResult sameRender(const lv2test::TemporaryFolder& folder, const std::string& applied,
                                      const render::Sygnal& expected) {
    std::string error;
    const std::string renderPath = folder.file("render.wav");
    if (!render::zapiszWav(renderPath, expected, render::FormatProbek::f32, error))
        return ::testing::AssertionFailure() << "writing the render: " << error;
    const std::string check = TEMBRIO_VST3_CHECK;
    FILE* const pipe = popen(("'" + check + "' --compare '" + applied + "' '" + renderPath + "' 2>&1").c_str(), "r");
    if (pipe == nullptr) return ::testing::AssertionFailure() << "cannot run " << check;
    std::string said;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        said += buffer;
    const int status = pclose(pipe);
    if (status != 0) return ::testing::AssertionFailure() << check << " --compare: status " << status << ": " << said;
    return ::testing::AssertionSuccess() << said;
}

std::string fixed(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", double(value));
    return text;
}

TEST_F(Lv2Tools, InfoReadsTheDescriptionWithoutAWarning) {
    if (!haveProgram("lv2info")) GTEST_SKIP() << "needs lv2info (Debian package lilv-utils)";
    std::string out, err;
    ASSERT_EQ(run(std::string("lv2info ") + kUri, out, err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_NE(out.find("\tName:              Tembrio\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\tAuthor:            Zorvela\n"), std::string::npos);
    EXPECT_NE(out.find("Tembrio.lv2/Tembrio_dsp.so\n"), std::string::npos);
    EXPECT_NE(out.find("http://lv2plug.in/ns/lv2core#hardRTCapable"), std::string::npos);
    EXPECT_NE(out.find("http://lv2plug.in/ns/ext/state#interface"), std::string::npos);
    // The instance applies its states on a thread of its own: a host's worker is neither asked for nor fed.
    EXPECT_EQ(out.find("http://lv2plug.in/ns/ext/worker#"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("\t\t") + kUri + "#UI\n"), std::string::npos);
    EXPECT_NE(out.find("Class:  http://lv2plug.in/ns/extensions/ui#X11UI\n"), std::string::npos);
    EXPECT_NE(out.find("Tembrio.lv2/Tembrio_ui.so\n"), std::string::npos);
}

// Every control port against its row of the table: symbol, name, range, default and the toggled property;
// then the audio ports and the two atom ports.
TEST_F(Lv2Tools, PortsFollowTheParameterTable) {
    if (!haveProgram("lv2info")) GTEST_SKIP() << "needs lv2info (Debian package lilv-utils)";
    std::string out, err;
    ASSERT_EQ(run(std::string("lv2info ") + kUri, out, err), 0) << err;
    for (uint32_t i = 0; i < liczbaParametrow; ++i) {
        const OpisParametru& row = opisyParametrow[i];
        SCOPED_TRACE(row.symbol);
        auto fields = portFields(out, 4 + i);
        EXPECT_NE(fields["Type"].find("lv2core#ControlPort"), std::string::npos);
        EXPECT_NE(fields["Type"].find("lv2core#InputPort"), std::string::npos);
        EXPECT_EQ(fields["Symbol"], row.symbol);
        EXPECT_EQ(fields["Name"], row.nazwa);
        EXPECT_EQ(fields["Minimum"], fixed(0.0f));
        EXPECT_EQ(fields["Maximum"], fixed(row.czyPrzelacznik ? 1.0f : 100.0f));
        EXPECT_EQ(fields["Default"], fixed(row.domyslna));
        EXPECT_EQ(fields["Properties"].find("lv2core#toggled") != std::string::npos, row.czyPrzelacznik);
    }
    const char* const audio[4][2] = {{"audio_in_1", "InputPort"},
                                     {"audio_in_2", "InputPort"},
                                     {"audio_out_1", "OutputPort"},
                                     {"audio_out_2", "OutputPort"}};
    for (uint32_t p = 0; p < 4; ++p) {
        auto fields = portFields(out, p);
        EXPECT_EQ(fields["Symbol"], audio[p][0]);
        EXPECT_NE(fields["Type"].find("lv2core#AudioPort"), std::string::npos);
        EXPECT_NE(fields["Type"].find(audio[p][1]), std::string::npos);
    }
    for (uint32_t p : {4 + liczbaParametrow, 5 + liczbaParametrow}) {
        auto fields = portFields(out, p);
        EXPECT_NE(fields["Type"].find("atom#AtomPort"), std::string::npos);
        EXPECT_NE(fields["Properties"].find("connectionOptional"), std::string::npos);
    }
    // The host's freewheeling, kept off generic editors.
    auto freewheel = portFields(out, 6 + liczbaParametrow);
    EXPECT_EQ(freewheel["Symbol"], "freewheel");
    EXPECT_NE(freewheel["Type"].find("lv2core#InputPort"), std::string::npos);
    EXPECT_EQ(freewheel["Designation"], "http://lv2plug.in/ns/lv2core#freeWheeling");
    EXPECT_NE(freewheel["Properties"].find("port-props#notOnGUI"), std::string::npos);
    EXPECT_NE(freewheel["Properties"].find("connectionOptional"), std::string::npos);
    // The reverb source, an enumeration of three integers.
    auto source = portFields(out, 7 + liczbaParametrow);
    EXPECT_EQ(source["Symbol"], "zrodlo");
    EXPECT_EQ(source["Name"], "Źródło pogłosu");
    EXPECT_EQ(source["Minimum"], fixed(0.0f));
    EXPECT_EQ(source["Maximum"], fixed(2.0f));
    EXPECT_EQ(source["Default"], fixed(0.0f));
    for (const char* property : {"lv2core#integer", "lv2core#enumeration", "connectionOptional"})
        EXPECT_NE(source["Properties"].find(property), std::string::npos) << property;
    EXPECT_NE(out.find("Scale Points:\n\t\t\t0 = \"Serafa\"\n\t\t\t1 = \"Hall\"\n\t\t\t2 = \"Plik\"\n"),
              std::string::npos);
    EXPECT_TRUE(portFields(out, 8 + liczbaParametrow).empty());
}

// The presets lv2info lists (in the order lilv finds them) are the seven styles by their names, each once,
// for the plug-in and for its mono variant.
TEST_F(Lv2Tools, InfoListsTheSevenStylesAsPresets) {
    if (!haveProgram("lv2info")) GTEST_SKIP() << "needs lv2info (Debian package lilv-utils)";
    for (const std::string& uri : {std::string(kUri), std::string(kUri) + "#mono"}) {
        SCOPED_TRACE(uri);
        std::string out, err;
        ASSERT_EQ(run("lv2info '" + uri + "'", out, err), 0) << err;
        const std::string title = "\tPresets: \n";
        const size_t head = out.find(title);
        ASSERT_NE(head, std::string::npos) << out;
        std::istringstream lines(out.substr(head + title.size()));
        std::multiset<std::string> listed;
        std::string line;
        while (std::getline(lines, line) && line.rfind("\t ", 0) == 0)
            listed.insert(line.substr(line.find_first_not_of(" \t")));
        std::multiset<std::string> names;
        for (const Styl& s : style)
            names.insert(s.nazwa);
        EXPECT_EQ(listed, names);
    }
}

// The mono variant: its own URI and name, one audio input and one output, then the same ports as the
// stereo plug-in in the same order, two places earlier, and the same editor.
TEST_F(Lv2Tools, MonoVariantHasOneInputAndOneOutput) {
    if (!haveProgram("lv2info")) GTEST_SKIP() << "needs lv2info (Debian package lilv-utils)";
    std::string out, err;
    ASSERT_EQ(run(std::string("lv2info '") + kUri + "#mono'", out, err), 0) << err;
    EXPECT_NE(out.find("\tName:              Tembrio (mono)\n"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string("\t\t") + kUri + "#UI\n"), std::string::npos);
    const char* const audio[2][2] = {{"audio_in_1", "InputPort"}, {"audio_out_1", "OutputPort"}};
    for (uint32_t p = 0; p < 2; ++p) {
        auto fields = portFields(out, p);
        EXPECT_EQ(fields["Symbol"], audio[p][0]);
        EXPECT_NE(fields["Type"].find("lv2core#AudioPort"), std::string::npos);
        EXPECT_NE(fields["Type"].find(audio[p][1]), std::string::npos);
    }
    for (uint32_t i = 0; i < liczbaParametrow; ++i)
        EXPECT_EQ(portFields(out, 2 + i)["Symbol"], opisyParametrow[i].symbol);
    const char* const rest[] = {"events_in", "events_out", "freewheel", "zrodlo"};
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(portFields(out, 2 + liczbaParametrow + k)["Symbol"], rest[k]);
    EXPECT_TRUE(portFields(out, 6 + liczbaParametrow).empty());
}

// The names a module exports, each followed by a space.
std::string exportedNames(const char* module) {
    lv2test::TemporaryFolder folder;
    if (std::system(("nm -D --defined-only '" + std::string(module) + "' >'" + folder.file("nm.txt") + "'")
                        .c_str()) != 0)
        return "(nm failed)";
    std::istringstream symbols(contentsOf(folder.file("nm.txt")));
    std::string line, names;
    while (std::getline(symbols, line))
        names += line.substr(line.rfind(' ') + 1) + " ";
    return names;
}

TEST(Lv2Module, ExportsOnlyTheDescriptorWithThePluginsUri) {
    if (!haveProgram("nm")) GTEST_SKIP() << "needs nm";
    EXPECT_EQ(exportedNames(TEMBRIO_LV2_MODULE), "lv2_descriptor ");

    Lv2TestHost host(48000.0, true);
    EXPECT_STREQ(host.descriptor()->URI, DISTRHO::PluginExporter(48000.0, 512).getHomePage());
    EXPECT_STREQ(host.descriptor()->URI, kUri);
}

// The UI module: lv2ui_descriptor alone, one X11 UI with the URI the description gives, its idle and show
// interfaces.
TEST(Lv2Module, UiExportsOnlyItsDescriptor) {
    if (!haveProgram("nm")) GTEST_SKIP() << "needs nm";
    EXPECT_EQ(exportedNames(TEMBRIO_LV2_UI_MODULE), "lv2ui_descriptor ");

    void* const library = dlopen(TEMBRIO_LV2_UI_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry(0), nullptr);
    EXPECT_EQ(std::string(entry(0)->URI), std::string(kUri) + "#UI");
    EXPECT_NE(entry(0)->extension_data(LV2_UI__idleInterface), nullptr);
    EXPECT_NE(entry(0)->extension_data(LV2_UI__showInterface), nullptr);
    EXPECT_EQ(entry(0)->extension_data(LV2_UI__resize), nullptr);
    EXPECT_EQ(entry(1), nullptr);
    dlclose(library);
}

// lv2apply (one frame per run) against the renderer with the same control values, with the church response.
TEST_F(Lv2Tools, ApplyEqualsTheRenderer) {
    if (!haveProgram("lv2apply")) GTEST_SKIP() << "needs lv2apply (Debian package lilv-utils)";
    const std::vector<std::vector<std::pair<std::string, float>>> cases = {
        {},
        {{"echo_wl", 1.0f}, {"ciep_wl", 1.0f}, {"dub_wl", 0.0f}, {"czas_echa", 20.0f}, {"wielkosc", 50.0f}},
        {{"suchy", 1.0f}},
    };
    const render::Sygnal in = lv2test::input(1.0);
    std::string error;
    ASSERT_TRUE(render::zapiszWav(folder.file("in.wav"), in, render::FormatProbek::f32, error)) << error;
    for (const auto& settings : cases) {
        std::string command =
            "lv2apply -i '" + folder.file("in.wav") + "' -o '" + folder.file("out.wav") + "'";
        for (const auto& [symbol, value] : settings)
            command += " -c " + symbol + " " + fixed(value);
        SCOPED_TRACE(command);
        std::string out, err;
        ASSERT_EQ(run(command + " " + kUri, out, err), 0) << err;
        render::Opcje options;
        options.ustawienia = settings;
        EXPECT_TRUE(sameRender(folder, folder.file("out.wav"), lv2test::rendered(in, options)));
    }
}

// A mono file: lv2apply feeds its one channel to both inputs, as the renderer does.
TEST_F(Lv2Tools, ApplyFeedsAMonoFileToBothInputs) {
    if (!haveProgram("lv2apply")) GTEST_SKIP() << "needs lv2apply (Debian package lilv-utils)";
    const render::Sygnal in = lv2test::input(0.5);
    std::string wav = "RIFF";
    auto add32 = [&wav](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto add16 = [&wav](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = uint32_t(in.lewy.size() * 4);
    add32(4 + 24 + 8 + bytes);
    wav += "WAVEfmt ";
    add32(16);
    add16(3);
    add16(1);
    add32(48000);
    add32(48000 * 4);
    add16(4);
    add16(32);
    wav += "data";
    add32(bytes);
    wav.append(reinterpret_cast<const char*>(in.lewy.data()), bytes);
    std::ofstream(folder.file("mono.wav"), std::ios::binary) << wav;

    std::string out, err, error;
    ASSERT_EQ(run("lv2apply -i '" + folder.file("mono.wav") + "' -o '" + folder.file("out.wav") + "' " + kUri,
                  out, err),
              0)
        << err;
    render::Sygnal mono;
    ASSERT_TRUE(render::wczytajWejscie(folder.file("mono.wav"), mono, error)) << error;
    EXPECT_TRUE(sameRender(folder, folder.file("out.wav"), lv2test::rendered(mono, render::Opcje())));
}

} // namespace
