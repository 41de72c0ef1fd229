// Writes the LV2 bundle's Turtle files (manifest.ttl, Tembrio.ttl and presets.ttl) from the plug-in object's
// own description and the style table, so the parameter table stays the one source of every port's symbol,
// name, range and default, and the styles the one source of the presets. Run at build time:
//   tembrio_lv2_ttl OUTPUT_DIR MODULE_FILE_NAME [UI_MODULE_FILE_NAME]
// Without a UI module the description names no UI (a build without the editor).
#include "Lv2Ports.hpp"
#include "PluginExporter.hpp"
#include "plugin/Styl.hpp"

#include <cstdio>
#include <string>

using namespace DISTRHO;

namespace {

// The range, default and kind of parameter `index` as the ports show them: the one place the generator
// takes them from (today the framework's description of the parameter, which the plug-in fills from its
// table).
struct PortRange {
    float minimum, maximum, def;
    bool toggled;
};

PortRange portRange(const PluginExporter& plugin, uint32_t index) {
    const ParameterRanges& r = plugin.getParameterRanges(index);
    return PortRange{r.min, r.max, r.def, (plugin.getParameterHints(index) & kParameterIsBoolean) != 0};
}

// A Turtle number that reads back as the same 32-bit float ("." as the decimal point in the C locale).
std::string number(float value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    std::string s = text;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// A Turtle string literal (UTF-8 passes as it is).
std::string literal(const std::string& text) {
    std::string s = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') s += '\\';
        if (c == '\n') {
            s += "\\n";
            continue;
        }
        s += c;
    }
    return s + "\"";
}

std::string audioPort(const PluginExporter& plugin, bool input, uint32_t channel, uint32_t index) {
    const AudioPort& port = plugin.getAudioPort(input, channel);
    return std::string("    [\n") + "        a lv2:" + (input ? "InputPort" : "OutputPort") +
           ", lv2:AudioPort ;\n" + "        lv2:index " + std::to_string(index) + " ;\n" +
           "        lv2:symbol " + literal(port.symbol) + " ;\n" + "        lv2:name " + literal(port.name) +
           " ;\n    ]";
}

std::string controlPort(const PluginExporter& plugin, uint32_t parameter, bool mono) {
    const Parameter& p = plugin.getParameter(parameter);
    const PortRange range = portRange(plugin, parameter);
    std::string s = "    [\n        a lv2:InputPort, lv2:ControlPort ;\n";
    s += "        lv2:index " + std::to_string(lv2FirstParameterPort(mono) + parameter) + " ;\n";
    s += "        lv2:symbol " + literal(p.symbol) + " ;\n";
    s += "        lv2:name " + literal(p.name) + " ;\n";
    s += "        lv2:default " + number(range.def) + " ;\n";
    s += "        lv2:minimum " + number(range.minimum) + " ;\n";
    s += "        lv2:maximum " + number(range.maximum) + " ;\n";
    if (range.toggled) s += "        lv2:portProperty lv2:toggled ;\n";
    return s + "    ]";
}

std::string eventPort(bool input, uint32_t index) {
    std::string s = "    [\n        a lv2:";
    s += input ? "InputPort" : "OutputPort";
    s += ", atom:AtomPort ;\n";
    s += "        atom:bufferType atom:Sequence ;\n";
    s += "        atom:supports patch:Message ;\n";
    s += "        lv2:designation lv2:control ;\n";
    s += "        lv2:portProperty lv2:connectionOptional ;\n";
    if (!input) s += "        rsz:minimumSize " + std::to_string(kLv2NotifyMinimumSize) + " ;\n";
    s += "        lv2:index " + std::to_string(index) + " ;\n";
    s += input ? "        lv2:symbol \"events_in\" ;\n        lv2:name \"Events Input\" ;\n"
               : "        lv2:symbol \"events_out\" ;\n        lv2:name \"Events Output\" ;\n";
    return s + "    ]";
}

// The host's freewheeling (lv2:freeWheeling, 1 while it runs without a deadline, as on export): the plug-in
// then processes offline, every change at the block where it arrives.
std::string freeWheelPort(uint32_t index) {
    std::string s = "    [\n        a lv2:InputPort, lv2:ControlPort ;\n";
    s += "        lv2:index " + std::to_string(index) + " ;\n";
    s += "        lv2:symbol \"freewheel\" ;\n";
    s += "        lv2:name \"Przetwarzanie bez czasu rzeczywistego\" ;\n";
    s += "        lv2:designation lv2:freeWheeling ;\n";
    s += "        lv2:default 0.0 ;\n        lv2:minimum 0.0 ;\n        lv2:maximum 1.0 ;\n";
    s += "        lv2:portProperty lv2:toggled, lv2:connectionOptional, pprop:notOnGUI ;\n";
    return s + "    ]";
}

// The reverb source as a control port too, for hosts that keep only port values: 0 Serafa, 1 Hall, 2 Plik,
// in step with the state "poglos_zrodlo" (the file stays a state).
std::string sourcePort(uint32_t index) {
    std::string s = "    [\n        a lv2:InputPort, lv2:ControlPort ;\n";
    s += "        lv2:index " + std::to_string(index) + " ;\n";
    s += "        lv2:symbol \"zrodlo\" ;\n";
    s += "        lv2:name \"Źródło pogłosu\" ;\n";
    s += "        lv2:default 0 ;\n        lv2:minimum 0 ;\n        lv2:maximum 2 ;\n";
    s += "        lv2:portProperty lv2:integer, lv2:enumeration, lv2:connectionOptional ;\n";
    const char* const names[] = {"Serafa", "Hall", "Plik"};
    for (int v = 0; v < 3; ++v)
        s += std::string("        lv2:scalePoint [ rdfs:label ") + literal(names[v]) + " ; rdf:value " +
             std::to_string(v) + " ] ;\n";
    return s + "    ]";
}

// The editor as an X11 UI inside the host's window, driven by the host's idle calls; it hears the plug-in's
// state announcements on the notify port.
std::string uiTurtle(const std::string& uiModuleName) {
    std::string s = "<" + lv2UiUri() + ">\n";
    s += "    a ui:X11UI ;\n";
    s += "    ui:binary <" + uiModuleName + "> ;\n";
    s += "    lv2:requiredFeature ui:idleInterface, urid:map ;\n";
    s += "    lv2:optionalFeature ui:parent, ui:touch, ui:resize, opts:options ;\n";
    s += "    lv2:extensionData ui:idleInterface, ui:showInterface ;\n";
    s += "    opts:supportedOption ui:scaleFactor, param:sampleRate ;\n";
    for (const std::string& uri : {std::string(lv2PluginUri()), lv2MonoUri()}) {
        s += "    ui:portNotification [\n";
        s += "        ui:plugin <" + uri + "> ;\n";
        s += "        lv2:symbol \"events_out\" ;\n";
        s += "        ui:protocol atom:eventTransfer ;\n";
        s += "    ]";
        s += uri == lv2PluginUri() ? " ;\n" : " .\n";
    }
    return s;
}

// One plug-in: the stereo one, or its mono variant (its own URI and name; one audio input feeding both sides
// of the chain and one output, their mean; the other ports in the same order two places earlier).
std::string pluginBlock(const PluginExporter& plugin, const std::string& writable, bool mono, bool withUi) {
    const std::string home = plugin.getHomePage();
    const uint32_t version = plugin.getVersion();
    const uint32_t parameters = plugin.getParameterCount();
    std::string s = "<" + (mono ? lv2MonoUri() : std::string(lv2PluginUri())) + ">\n";
    s += "    a lv2:Plugin, lv2:ReverbPlugin, lv2:DynamicsPlugin ;\n";
    s += "    doap:name " + literal(std::string(plugin.getName()) + (mono ? " (mono)" : "")) + " ;\n";
    s += "    rdfs:comment " + literal(plugin.getDescription()) + " ;\n";
    s += "    doap:homepage <" + home + "> ;\n";
    s += "    doap:maintainer [\n        foaf:name " + literal(plugin.getMaker()) + " ;\n    ] ;\n";
    s += "    lv2:minorVersion " + std::to_string((version >> 8) & 0xFF) + " ;\n";
    s += "    lv2:microVersion " + std::to_string(version & 0xFF) + " ;\n";
    // restore() may run while run() runs: it hands the texts to the audio thread by atomic exchange. No
    // work:schedule: the instance applies its states on a thread of its own (Lv2OwnWorker.hpp).
    s += "    lv2:optionalFeature lv2:hardRTCapable, urid:map, state:threadSafeRestore ;\n";
    s += "    lv2:extensionData state:interface ;\n";
    if (!writable.empty()) s += "    patch:writable " + writable + " ;\n";
    if (withUi) s += "    ui:ui <" + lv2UiUri() + "> ;\n";
    s += "    lv2:port\n";

    std::string ports;
    auto add = [&ports](const std::string& port) { ports += (ports.empty() ? "" : " ,\n") + port; };
    if (mono) {
        add(audioPort(plugin, true, 0, kLv2MonoAudioInputPort));
        add(audioPort(plugin, false, 0, kLv2MonoAudioOutputPort));
    } else {
        for (uint32_t c = 0; c < plugin.getAudioPortCount(true); ++c)
            add(audioPort(plugin, true, c, kLv2AudioInputPort + c));
        for (uint32_t c = 0; c < plugin.getAudioPortCount(false); ++c)
            add(audioPort(plugin, false, c, kLv2AudioOutputPort + c));
    }
    for (uint32_t i = 0; i < parameters; ++i)
        add(controlPort(plugin, i, mono));
    add(eventPort(true, lv2EventsInPort(parameters, mono)));
    add(eventPort(false, lv2EventsOutPort(parameters, mono)));
    add(freeWheelPort(lv2FreeWheelPort(parameters, mono)));
    add(sourcePort(lv2SourcePort(parameters, mono)));
    return s + ports + " .\n\n";
}

std::string pluginTurtle(const PluginExporter& plugin, const std::string& uiModuleName) {

    std::string s = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                    "@prefix param: <http://lv2plug.in/ns/ext/parameters#> .\n"
                    "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
                    "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                    "@prefix rsz:   <http://lv2plug.in/ns/ext/resize-port#> .\n"
                    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

    std::string writable;
    for (uint32_t i = 0; i < plugin.getStateCount(); ++i) {
        const std::string stateUri = "<" + lv2StateUri(plugin.getStateKey(i)) + ">";
        const State& state = plugin.getState(i);
        s += stateUri + "\n    a lv2:Parameter ;\n";
        s += "    rdfs:label " + literal(state.label.empty() ? state.key : state.label) + " ;\n";
        s += std::string("    rdfs:range ") + (lv2StateIsPath(plugin, i) ? "atom:Path" : "atom:String") +
             " .\n\n";
        writable += (writable.empty() ? "" : ", ") + stateUri;
    }

    for (const bool mono : {false, true})
        s += pluginBlock(plugin, writable, mono, !uiModuleName.empty());
    return uiModuleName.empty() ? s : s + uiTurtle(uiModuleName);
}

// The state a style sets: "poglos_zrodlo".
uint32_t sourceState(const PluginExporter& plugin) {
    for (uint32_t i = 0; i < plugin.getStateCount(); ++i)
        if (plugin.getStateKey(i) == "poglos_zrodlo") return i;
    return plugin.getStateCount();
}

// A style's preset URI: the plug-in's URI, "#styl_", its folded name ("Disco / pop" → "discopop"); empty
// when the folded name is not plain ASCII letters and digits.
std::string presetUri(uint32_t styleIndex) {
    const std::string name = zlozNazwe(style[styleIndex].nazwa);
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return "";
    return std::string(lv2PluginUri()) + "#styl_" + name;
}

// The seven styles as presets: each sets the control ports of the parameters 0…21, the state
// "poglos_zrodlo" and the source port as choosing the style in the editor does. The output controls and the
// chosen file are not in them, so loading one leaves them alone (a state missing from a restore keeps its
// value).
std::string presetsTurtle(const PluginExporter& plugin) {
    std::string s = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";
    for (uint32_t k = 0; k < liczbaStylow; ++k) {
        const Styl& styl = style[k];
        const bool hall = std::string(styl.zrodlo) == "hall";
        s += "\n<" + presetUri(k) + ">\n";
        s += "    a pset:Preset ;\n";
        s += "    lv2:appliesTo <" + std::string(lv2PluginUri()) + ">, <" + lv2MonoUri() + "> ;\n";
        s += "    rdfs:label " + literal(styl.nazwa) + " ;\n";
        s += "    rdfs:comment " +
             literal(std::string("Gotowy styl Tembrio, pogłos ") + (hall ? "Hall" : "Serafa") +
                     ". Głośność, Suchy, Efekt i wybrany plik WAV zostają bez zmian.") +
             " ;\n";
        s += "    lv2:port";
        for (uint32_t i = 0; i < liczbaWartosciStylu; ++i) {
            s += i == 0 ? " [\n" : " , [\n";
            s += "        lv2:symbol " + literal(plugin.getParameter(i).symbol) + " ;\n";
            s += "        pset:value " + number(styl.wartosci[i]) + " ;\n    ]";
        }
        // The source on its port too, for hosts that apply only the port values of a preset.
        s += " , [\n        lv2:symbol \"zrodlo\" ;\n";
        s += "        pset:value " + number(lv2SourcePortValue(styl.zrodlo, false)) + " ;\n    ]";
        s += " ;\n    state:state [\n";
        s += "        <" + lv2StateUri(plugin.getStateKey(sourceState(plugin))) + "> " +
             literal(styl.zrodlo) + " ;\n";
        s += "    ] .\n";
    }
    return s;
}

std::string manifestTurtle(const PluginExporter& plugin, const std::string& moduleName,
                           const std::string& uiModuleName) {
    const std::string uri = lv2PluginUri();
    const std::string mono = lv2MonoUri();
    const std::string seeAlso = "    rdfs:seeAlso <" + std::string(plugin.getLabel()) + ".ttl> .\n";
    std::string s = "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
                    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                    "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n";
    for (const std::string& plugged : {uri, mono})
        s += "\n<" + plugged + ">\n    a lv2:Plugin ;\n    lv2:binary <" + moduleName + "> ;\n" + seeAlso;
    if (!uiModuleName.empty())
        s += "\n<" + lv2UiUri() + ">\n    a ui:X11UI ;\n    ui:binary <" + uiModuleName + "> ;\n" + seeAlso;
    for (uint32_t k = 0; k < liczbaStylow; ++k)
        s += "\n<" + presetUri(k) + ">\n    a pset:Preset ;\n    lv2:appliesTo <" + uri + ">, <" +
             mono + "> ;\n    rdfs:seeAlso <presets.ttl> .\n";
    return s;
}

bool writeFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR MODULE_FILE_NAME [UI_MODULE_FILE_NAME]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const PluginExporter plugin(48000.0, 512);
    for (uint32_t k = 0; k < liczbaStylow; ++k)
        if (presetUri(k).empty()) {
            std::fprintf(stderr, "%s: the style \"%s\" gives no preset URI\n", argv[0], style[k].nazwa);
            return 1;
        }
    if (sourceState(plugin) == plugin.getStateCount()) {
        std::fprintf(stderr, "%s: the plug-in has no state \"poglos_zrodlo\"\n", argv[0]);
        return 1;
    }
    const std::string uiModule = argc == 4 ? argv[3] : "";
    if (!writeFile(dir + "/manifest.ttl", manifestTurtle(plugin, argv[2], uiModule)) ||
        !writeFile(dir + "/" + plugin.getLabel() + ".ttl", pluginTurtle(plugin, uiModule)) ||
        !writeFile(dir + "/presets.ttl", presetsTurtle(plugin))) {
        std::fprintf(stderr, "%s: cannot write the Turtle files into %s\n", argv[0], dir.c_str());
        return 1;
    }
    return 0;
}
