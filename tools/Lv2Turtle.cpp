// Writes the LV2 bundle's Turtle files (manifest.ttl and Tembrio.ttl) from the plug-in object's own
// description, so the parameter table stays the one source of every port's symbol, name, range and default.
// Run at build time:
//   tembrio_lv2_ttl OUTPUT_DIR MODULE_FILE_NAME UI_MODULE_FILE_NAME
#include "Lv2Ports.hpp"
#include "PluginExporter.hpp"

#include <cstdio>
#include <string>

using namespace DISTRHO;

namespace {

// The range, default and kind of parameter `index` as the ports show them: the one place the generator
// takes them from (today the framework's description of the parameter, which the plug-in fills from its
// table).
struct PortRange {
    // The numbers are kept as floats, the width number() is made to write without loss.
    float minimum, maximum, def;
    bool toggled;
};

// The hints are a bit mask, so the boolean flag is tested with & and other hints may be set beside
// it.
PortRange portRange(const PluginExporter& plugin, uint32_t index) {
    const ParameterRanges& r = plugin.getParameterRanges(index);
    return PortRange{r.min, r.max, r.def, (plugin.getParameterHints(index) & kParameterIsBoolean) != 0};
}

// A Turtle number that reads back as the same 32-bit float ("." as the decimal point in the C locale).
std::string number(float value) {
    // Nine significant digits are enough to restore any finite 32-bit float exactly, e.g. 0.1f is
    // written as 0.100000001. The longest such text, with sign and exponent, is far below 40
    // characters.
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    std::string s = text;
    // Without a point or an exponent Turtle would read an integer, so 1 becomes 1.0, while 0.5 and
    // 1e+10 stay as they are.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// A Turtle string literal (UTF-8 passes as it is).
std::string literal(const std::string& text) {
    std::string s = "\"";
    for (const char c : text) {
        // A quote or backslash gets a backslash in front and is then appended itself by the last
        // line of the loop, so a"b becomes a\"b.
        if (c == '"' || c == '\\') s += '\\';
        // A string in single double quotes can't hold a raw line break in Turtle, so it is written
        // as backslash and n, and the character itself is skipped.
        if (c == '\n') {
            s += "\\n";
            continue;
        }
        s += c;
    }
    return s + "\"";
}

// Builds one blank node of the lv2:port list. `channel` selects the port within its direction,
// while `index` is its number among all ports of the plug-in, so the two differ as soon as other
// ports come first.
std::string audioPort(const PluginExporter& plugin, bool input, uint32_t channel, uint32_t index) {
    const AudioPort& port = plugin.getAudioPort(input, channel);
    return std::string("    [\n") + "        a lv2:" + (input ? "InputPort" : "OutputPort") +
           ", lv2:AudioPort ;\n" + "        lv2:index " + std::to_string(index) + " ;\n" +
           "        lv2:symbol " + literal(port.symbol) + " ;\n" + "        lv2:name " + literal(port.name) +
           " ;\n    ]";
}

// Symbol and name come from the parameter itself, the numbers from portRange, so a change of the
// displayed range belongs there.
std::string controlPort(const PluginExporter& plugin, uint32_t parameter) {
    const Parameter& p = plugin.getParameter(parameter);
    const PortRange range = portRange(plugin, parameter);
    std::string s = "    [\n        a lv2:InputPort, lv2:ControlPort ;\n";
    // Parameter 0 sits at kLv2FirstParameterPort and the others follow in order. Hosts connect
    // ports by this index, so it must agree with the numbering the plug-in binary uses.
    s += "        lv2:index " + std::to_string(kLv2FirstParameterPort + parameter) + " ;\n";
    s += "        lv2:symbol " + literal(p.symbol) + " ;\n";
    s += "        lv2:name " + literal(p.name) + " ;\n";
    s += "        lv2:default " + number(range.def) + " ;\n";
    s += "        lv2:minimum " + number(range.minimum) + " ;\n";
    s += "        lv2:maximum " + number(range.maximum) + " ;\n";
    if (range.toggled) s += "        lv2:portProperty lv2:toggled ;\n";
    return s + "    ]";
}

// Describes one atom port that carries patch messages as event sequences. Input and output differ
// in class, symbol, name and the size request.
std::string eventPort(bool input, uint32_t index) {
    std::string s = "    [\n        a lv2:";
    s += input ? "InputPort" : "OutputPort";
    s += ", atom:AtomPort ;\n";
    s += "        atom:bufferType atom:Sequence ;\n";
    s += "        atom:supports patch:Message ;\n";
    s += "        lv2:designation lv2:control ;\n";
    // A host that doesn't handle these events may leave the port unconnected and still run the
    // plug-in.
    s += "        lv2:portProperty lv2:connectionOptional ;\n";
    // Only the output asks for a minimum size: the host provides the buffer and the plug-in has to
    // fit its messages into it.
    if (!input) s += "        rsz:minimumSize " + std::to_string(kLv2NotifyMinimumSize) + " ;\n";
    s += "        lv2:index " + std::to_string(index) + " ;\n";
    s += input ? "        lv2:symbol \"events_in\" ;\n        lv2:name \"Events Input\" ;\n"
               : "        lv2:symbol \"events_out\" ;\n        lv2:name \"Events Output\" ;\n";
    return s + "    ]";
}

// The editor as an X11 UI inside the host's window, driven by the host's idle calls; it hears the plug-in's
// state announcements on the notify port.
std::string uiTurtle(const PluginExporter& plugin, const std::string& uiModuleName) {
    // This text declares no prefixes of its own and relies on those at the top of pluginTurtle,
    // which appends it after the plug-in's description.
    std::string s = "<" + lv2UiUri(plugin) + ">\n";
    s += "    a ui:X11UI ;\n";
    // The name is a relative reference, resolved against the Turtle file, so a bare file name
    // means the module lying beside it in the bundle.
    s += "    ui:binary <" + uiModuleName + "> ;\n";
    s += "    lv2:requiredFeature ui:idleInterface, ui:parent, urid:map ;\n";
    s += "    lv2:optionalFeature ui:touch, ui:resize, opts:options ;\n";
    s += "    lv2:extensionData ui:idleInterface ;\n";
    s += "    opts:supportedOption ui:scaleFactor, param:sampleRate ;\n";
    s += "    ui:portNotification [\n";
    s += "        ui:plugin <" + std::string(plugin.getHomePage()) + "> ;\n";
    // Must stay the symbol that eventPort writes for the output, because the host finds the port
    // to forward by this name.
    s += "        lv2:symbol \"events_out\" ;\n";
    s += "        ui:protocol atom:eventTransfer ;\n";
    s += "    ] .\n";
    return s;
}

// Puts the document together in order: prefixes, one block per state, the plug-in with its ports,
// then the UI. The home page address doubles as the plug-in's URI, by which LV2 hosts identify it,
// so it must be the same here, in the UI block and in the manifest.
std::string pluginTurtle(const PluginExporter& plugin, const std::string& uiModuleName) {
    const std::string uri = plugin.getHomePage();
    const uint32_t version = plugin.getVersion();
    const uint32_t parameters = plugin.getParameterCount();

    std::string s = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                    "@prefix param: <http://lv2plug.in/ns/ext/parameters#> .\n"
                    "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
                    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                    "@prefix rsz:   <http://lv2plug.in/ns/ext/resize-port#> .\n"
                    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                    "@prefix work:  <http://lv2plug.in/ns/ext/worker#> .\n\n";

    // Collects the state URIs while their blocks are written, to be listed under patch:writable in
    // the plug-in's block further down.
    std::string writable;
    for (uint32_t i = 0; i < plugin.getStateCount(); ++i) {
        const std::string stateUri = "<" + lv2StateUri(plugin, i) + ">";
        const State& state = plugin.getState(i);
        s += stateUri + "\n    a lv2:Parameter ;\n";
        // A state without a label is shown under its key, so the label is empty only if both are.
        s += "    rdfs:label " + literal(state.label.empty() ? state.key : state.label) + " ;\n";
        s += std::string("    rdfs:range ") + (lv2StateIsPath(plugin, i) ? "atom:Path" : "atom:String") +
             " .\n\n";
        // The separator goes in front of each entry but the first, giving "<a>, <b>" with no
        // trailing comma.
        writable += (writable.empty() ? "" : ", ") + stateUri;
    }

    s += "<" + uri + ">\n";
    s += "    a lv2:Plugin, lv2:ReverbPlugin, lv2:DynamicsPlugin ;\n";
    s += "    doap:name " + literal(plugin.getName()) + " ;\n";
    s += "    rdfs:comment " + literal(plugin.getDescription()) + " ;\n";
    s += "    doap:homepage <" + uri + "> ;\n";
    s += "    doap:maintainer [\n        foaf:name " + literal(plugin.getMaker()) + " ;\n    ] ;\n";
    // Minor and micro are the second-lowest and lowest bytes of the version: 0x010203 gives minor
    // 2 and micro 3. Bits above the lowest 16 aren't written.
    s += "    lv2:minorVersion " + std::to_string((version >> 8) & 0xFF) + " ;\n";
    s += "    lv2:microVersion " + std::to_string(version & 0xFF) + " ;\n";
    s += "    lv2:optionalFeature lv2:hardRTCapable, urid:map, work:schedule ;\n";
    s += "    lv2:extensionData state:interface, work:interface ;\n";
    // With no states the line is left out, since a predicate without an object is not valid
    // Turtle.
    if (!writable.empty()) s += "    patch:writable " + writable + " ;\n";
    s += "    ui:ui <" + lv2UiUri(plugin) + "> ;\n";
    // The port list has to be the last property: the lines before it end in a semicolon, and the
    // full stop after the ports closes the whole plug-in block.
    s += "    lv2:port\n";

    std::string ports;
    // Joins the port nodes with commas into one object list, so no port has to know whether it is
    // the last.
    auto add = [&ports](const std::string& port) { ports += (ports.empty() ? "" : " ,\n") + port; };
    for (uint32_t c = 0; c < plugin.getAudioPortCount(true); ++c)
        add(audioPort(plugin, true, c, kLv2AudioInputPort + c));
    for (uint32_t c = 0; c < plugin.getAudioPortCount(false); ++c)
        add(audioPort(plugin, false, c, kLv2AudioOutputPort + c));
    for (uint32_t i = 0; i < parameters; ++i)
        add(controlPort(plugin, i));
    // The event ports' indices are computed from the parameter count, so they move when a
    // parameter is added.
    add(eventPort(true, lv2EventsInPort(parameters)));
    add(eventPort(false, lv2EventsOutPort(parameters)));
    return s + ports + " .\n\n" + uiTurtle(plugin, uiModuleName);
}

// Holds just what a host needs to discover the plug-in and its UI: type, binary and where to read
// on.
std::string manifestTurtle(const PluginExporter& plugin, const std::string& moduleName,
                           const std::string& uiModuleName) {
    // Must name the same file that main writes, label plus .ttl; both the plug-in and the UI point
    // to it.
    const std::string seeAlso = "    rdfs:seeAlso <" + std::string(plugin.getLabel()) + ".ttl> .\n";
    return "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n\n"
           "<" +
           std::string(plugin.getHomePage()) + ">\n    a lv2:Plugin ;\n    lv2:binary <" + moduleName +
           "> ;\n" + seeAlso + "\n<" + lv2UiUri(plugin) + ">\n    a ui:X11UI ;\n    ui:binary <" +
           uiModuleName + "> ;\n" + seeAlso;
}

// Binary mode keeps line ends as they are on every platform. An existing file is overwritten.
bool writeFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered data may fail only when flushed.
    return std::fclose(f) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    // The program name plus three arguments. Wrong usage exits with 2 and a failed write with 1,
    // so a build script can tell them apart.
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR MODULE_FILE_NAME UI_MODULE_FILE_NAME\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // The object is created only to be asked for its description; this generator writes neither
    // the sample rate nor the block size.
    const PluginExporter plugin(48000.0, 512);
    // The manifest goes first, and if it can't be written the second file isn't attempted.
    if (!writeFile(dir + "/manifest.ttl", manifestTurtle(plugin, argv[2], argv[3])) ||
        !writeFile(dir + "/" + plugin.getLabel() + ".ttl", pluginTurtle(plugin, argv[3]))) {
        std::fprintf(stderr, "%s: cannot write the Turtle files into %s\n", argv[0], dir.c_str());
        return 1;
    }
    return 0;
}
