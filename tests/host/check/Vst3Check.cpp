// A stand-alone check of a built module through its exports, for the module built for Windows running
// under wine and for the Linux module alike:
//   vst3_check MODULE INPUT.wav OUTPUT.wav   exports, factory, processing, a mono input bus, chunk round trip
//   vst3_check --write-demo INPUT.wav        the renderer's built-in phrase, unprocessed
//   vst3_check --write-response IR.wav       an impulse response: 1.5 s of decaying stereo noise at 44.1 kHz
//   vst3_check --compare [--tolerance T | --differ D] A.wav B.wav
//                                            two renders compared (WavCompare.hpp); fails on a silent,
//                                            cut or differently shaped file
//   vst3_check --parameters                  the parameter table: index, symbol, minimum, maximum, default,
//                                            hints and name, tab-separated
//   vst3_check --teardown ORDER MODULE       the module's init and exit in one order, the process left
//                                            through exit() with the module still loaded (see kOrders)
// Prints one line per check; exit status 0 when every check passed.
#include "OpisParametru.hpp"
#include "ProcessSignal.hpp"
#include "Renderer.hpp"
#include "TestInstance.hpp"
#include "WavCompare.hpp"
#include "host/vst3/sdk/Vst3PlugView.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

// The parameter settings the check renders with; the same as the renderer's --ustaw options in
// ../vst3_linux_check.sh.
const char* const kSettings[][2] = {
    {"echo_wl", "1"}, {"ciep_wl", "1"}, {"czas_echa", "20"}, {"wielkosc", "60"}};

std::string settingsChunk() {
    std::string chunk = std::string("__dpf_parameters_begin__") + '\0';
    for (const auto& setting : kSettings)
        chunk += std::string(setting[0]) + '\0' + setting[1] + '\0';
    chunk += std::string("__dpf_parameters_end__") + '\0' + "\xFE" + '\0';
    return chunk;
}

struct LoadedModule {
    testhost::GetFactoryFunction getFactory = nullptr;
    bool (*exitModule)() = nullptr;
};

#if defined(_WIN32)
LoadedModule loadModule(const char* path) {
    LoadedModule loaded;
    HMODULE const module = LoadLibraryA(path);
    check(module != nullptr, std::string("LoadLibrary ") + path);
    if (module == nullptr) return loaded;
    const char* const names[] = {"DllMain", "InitDll", "ExitDll", "GetPluginFactory"};
    for (const char* name : names)
        check(GetProcAddress(module, name) != nullptr, std::string("export ") + name);

    // The export table: its module name and the four names, nothing else.
    const auto* const base = reinterpret_cast<const uint8_t*>(module);
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* const exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const std::string exportName = reinterpret_cast<const char*>(base + exports->Name);
    check(exportName == "Tembrio.vst3", "export table name \"" + exportName + "\"");
    check(exports->NumberOfNames == 4, "export count " + std::to_string(exports->NumberOfNames));

    auto* const init = reinterpret_cast<bool (*)()>(GetProcAddress(module, "InitDll"));
    check(init != nullptr && init(), "InitDll");
    loaded.exitModule = reinterpret_cast<bool (*)()>(GetProcAddress(module, "ExitDll"));
    loaded.getFactory =
        reinterpret_cast<testhost::GetFactoryFunction>(GetProcAddress(module, "GetPluginFactory"));
    return loaded;
}
#else
LoadedModule loadModule(const char* path) {
    LoadedModule loaded;
    void* const module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    check(module != nullptr, std::string("dlopen ") + path);
    if (module == nullptr) return loaded;
    auto* const entry = reinterpret_cast<bool (*)(void*)>(dlsym(module, "ModuleEntry"));
    check(entry != nullptr && entry(module), "ModuleEntry");
    loaded.exitModule = reinterpret_cast<bool (*)()>(dlsym(module, "ModuleExit"));
    loaded.getFactory = reinterpret_cast<testhost::GetFactoryFunction>(dlsym(module, "GetPluginFactory"));
    return loaded;
}
#endif

// ---- teardown orders ----

// The module's three entry points, found but not called.
struct ModuleEntries {
    bool (*init)() = nullptr;
    bool (*exit)() = nullptr;
    testhost::GetFactoryFunction getFactory = nullptr;
};

#if defined(_WIN32)
ModuleEntries openModule(const char* path) {
    ModuleEntries entries;
    HMODULE const module = LoadLibraryA(path);
    if (module == nullptr) return entries;
    entries.init = reinterpret_cast<bool (*)()>(GetProcAddress(module, "InitDll"));
    entries.exit = reinterpret_cast<bool (*)()>(GetProcAddress(module, "ExitDll"));
    entries.getFactory =
        reinterpret_cast<testhost::GetFactoryFunction>(GetProcAddress(module, "GetPluginFactory"));
    return entries;
}
#else
void* sModuleHandle = nullptr;
bool (*sModuleEntry)(void*) = nullptr;
bool callModuleEntry() {
    return sModuleEntry(sModuleHandle);
}
ModuleEntries openModule(const char* path) {
    ModuleEntries entries;
    sModuleHandle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (sModuleHandle == nullptr) return entries;
    sModuleEntry = reinterpret_cast<bool (*)(void*)>(dlsym(sModuleHandle, "ModuleEntry"));
    entries.init = sModuleEntry != nullptr ? &callModuleEntry : nullptr;
    entries.exit = reinterpret_cast<bool (*)()>(dlsym(sModuleHandle, "ModuleExit"));
    entries.getFactory =
        reinterpret_cast<testhost::GetFactoryFunction>(dlsym(sModuleHandle, "GetPluginFactory"));
    return entries;
}
#endif

ModuleEntries sEntries;
const char* sOrder = "";
bool sExitAtProcessEnd = false;              // the exit that the atexit handler makes
bool sExpectedAtProcessEnd = true;           // what that exit must answer
testhost::TestInstance* sLeftOpen = nullptr; // an instance the "host" never releases

// One instance through the factory: made, set up, one block, destroyed.
bool useOnce() {
    testhost::TestInstance t(sEntries.getFactory);
    if (!t.ok() || t.setup(48000.0, 64) != v3::kResultOk) return false;
    std::vector<float> l(64, 0.25f), r(64, 0.25f), ol(64), orr(64);
    v3::PFactoryInfo info;
    return t.process(&l, &r, ol, orr, 64) == v3::kResultOk &&
           t.factory->getFactoryInfo(&info) == v3::kResultOk && std::strcmp(info.vendor, "Zorvela") == 0;
}

// Runs from the process's exit, after the static destruction of everything loaded after it was
// registered: on Linux the module's own static objects are gone by then.
void exitAtProcessEnd() {
    if (sExitAtProcessEnd) check(sEntries.exit() == sExpectedAtProcessEnd, "exit during the process's exit");
    std::printf("teardown %s %s\n", sOrder, failures == 0 ? "passed" : "failed");
    std::fflush(stdout);
}

// Each order ends with exit() and the module still loaded.
const char* const kOrders[] = {"exit-at-process-end", "exit-then-process-end",
                               "exit-twice",          "exit-without-init",
                               "two-inits",           "instance-left-open"};

int teardown(const char* order, const char* modulePath) {
    sOrder = order;
    const std::string name = order;
    if (std::find(std::begin(kOrders), std::end(kOrders), name) == std::end(kOrders)) {
        std::printf("FAIL unknown order %s\n", order);
        return 2;
    }
    // Registered before the module is loaded, so it runs after the module's static destruction.
    std::atexit(&exitAtProcessEnd);
    sEntries = openModule(modulePath);
    check(sEntries.init != nullptr && sEntries.exit != nullptr && sEntries.getFactory != nullptr,
          std::string("module and entry points ") + modulePath);
    if (sEntries.getFactory == nullptr) std::exit(1);

    if (name == "exit-at-process-end") {
        check(sEntries.init(), "init");
        check(useOnce(), "an instance");
        sExitAtProcessEnd = true;
    } else if (name == "exit-then-process-end") {
        check(sEntries.init(), "init");
        check(useOnce(), "an instance");
        check(sEntries.exit(), "exit");
    } else if (name == "exit-twice") {
        check(sEntries.init(), "init");
        check(useOnce(), "an instance");
        check(sEntries.exit(), "exit");
        check(!sEntries.exit(), "second exit refused");
        sExitAtProcessEnd = true;
        sExpectedAtProcessEnd = false;
    } else if (name == "exit-without-init") {
        check(!sEntries.exit(), "exit without init refused");
        check(useOnce(), "an instance without init");
        check(!sEntries.exit(), "exit still without init refused");
    } else if (name == "two-inits") {
        check(sEntries.init() && sEntries.init(), "two inits");
        check(sEntries.exit(), "first exit");
        check(useOnce(), "an instance between the exits");
        sExitAtProcessEnd = true;
    } else if (name == "instance-left-open") {
        check(sEntries.init(), "init");
        sLeftOpen = new testhost::TestInstance(sEntries.getFactory);
        check(sLeftOpen->ok() && sLeftOpen->setup(44100.0, 128) == v3::kResultOk, "an instance left open");
        sExitAtProcessEnd = true;
    }
    std::exit(failures == 0 ? 0 : 1);
}

void checkFactory(testhost::TestInstance& t) {
    check(t.ok(), "component, audio processor and controller from the factory");
    if (!t.ok()) return;
    v3::PClassInfo2 info;
    check(t.factory->countClasses() == 2, "two classes");
    check(t.factory->getClassInfo2(0, &info) == v3::kResultOk && std::strcmp(info.name, "Tembrio") == 0 &&
              std::strcmp(info.subCategories, "Fx|Reverb|Dynamics") == 0 &&
              std::strcmp(info.version, "1.2.0") == 0,
          "class 0: Tembrio, Fx|Reverb|Dynamics, 1.2.0");
    v3::ParameterInfo parameter;
    check(t.controller->getParameterCount() == 28 &&
              t.controller->getParameterInfo(2, parameter) == v3::kResultOk &&
              std::u16string(parameter.title) == u"Korektor wł.",
          "28 parameters, id 2 \"Korektor wł.\"");
    // The styles as the host's factory presets: the program change and the unit's program list.
    void* obj = nullptr;
    v3::String128 name{};
    v3::ProgramListInfo list{};
    const bool units = t.controller->queryInterface(v3::iidIUnitInfo.data(), &obj) == v3::kResultOk;
    auto* const unitInfo = static_cast<v3::IUnitInfo*>(obj);
    check(t.controller->getParameterInfo(27, parameter) == v3::kResultOk &&
              (parameter.flags & v3::ParameterInfo::kIsProgramChange) != 0 && parameter.stepCount == 6 &&
              units && unitInfo->getProgramListInfo(0, list) == v3::kResultOk && list.programCount == 7 &&
              unitInfo->getProgramName(list.id, 6, name) == v3::kResultOk &&
              std::u16string(name) == u"Schola / kościół",
          "id 27 the program change; 7 programs, the last \"Schola / kościół\"");
    if (units) unitInfo->release();
}

// The editor view as the host first sees it: its platform's window type only, 880 x 374 before attaching.
void checkView(testhost::TestInstance& t) {
#if defined(_WIN32)
    const char* const own = "HWND";
    const char* const other = "X11EmbedWindowID";
#else
    const char* const own = "X11EmbedWindowID";
    const char* const other = "HWND";
#endif
    auto* const view = static_cast<v3::IPlugView*>(t.controller->createView("editor"));
    check(view != nullptr, "editor view");
    if (view == nullptr) return;
    v3::ViewRect size{};
    check(view->isPlatformTypeSupported(own) == v3::kResultOk &&
              view->isPlatformTypeSupported(other) == v3::kNotImplemented &&
              view->getSize(&size) == v3::kResultOk && size.right == 880 && size.bottom == 374 &&
              view->canResize() == v3::kResultFalse,
          std::string("view: ") + own + " only, 880 x 374, fixed size");
    view->release();
}

// One channel of the signal through a fresh instance in offline mode (every build finished in its block, so
// two runs are comparable bit for bit), 48 kHz, with the input bus `in` and a stereo output: the input's
// channels all carry `x`. False when the arrangement is refused or a call fails.
bool processWithInput(testhost::GetFactoryFunction getFactory, v3::SpeakerArrangement in,
                      const std::vector<float>& x, std::vector<float>& left, std::vector<float>& right) {
    constexpr int32_t kBlock = 256;
    testhost::TestInstance t(getFactory);
    if (!t.ok()) return false;
    const v3::ProcessSetup setup{v3::kOffline, v3::kSample32, kBlock, 48000.0};
    v3::SpeakerArrangement out = v3::kStereo, got = 0;
    if (t.processor->setupProcessing(const_cast<v3::ProcessSetup&>(setup)) != v3::kResultOk ||
        t.processor->setBusArrangements(&in, 1, &out, 1) != v3::kResultOk ||
        t.processor->getBusArrangement(v3::kInput, 0, got) != v3::kResultOk || got != in)
        return false;
    t.component->setActive(1);
    t.processor->setProcessing(1);
    const int32_t frames = int32_t(x.size());
    left.assign(x.size(), 0.0f);
    right.assign(x.size(), 0.0f);
    std::vector<float> input(x);
    bool ok = true;
    for (int32_t at = 0; at < frames && ok; at += kBlock) {
        float* inputs[2] = {input.data() + at, input.data() + at};
        float* outputs[2] = {left.data() + at, right.data() + at};
        ok = t.processBuses(inputs, in == v3::kMono ? 1 : 2, outputs, 2, std::min(kBlock, frames - at),
                            v3::kOffline) == v3::kResultOk;
    }
    t.processor->setProcessing(0);
    t.component->setActive(0);
    return ok;
}

// A mono track's input bus, as a host proposes it: accepted with a stereo output, the one input feeding both
// sides of the chain, so the output equals a stereo input carrying the voice on both sides; a stereo input
// with a mono output is refused.
void checkMonoInput(testhost::GetFactoryFunction getFactory) {
    std::vector<float> voice(24000);
    for (size_t i = 0; i < voice.size(); ++i)
        voice[i] = 0.3f * std::sin(0.045f * float(i)) * (i % 4800 < 3000 ? 1.0f : 0.1f);
    std::vector<float> monoL, monoR, stereoL, stereoR;
    const bool mono = processWithInput(getFactory, v3::kMono, voice, monoL, monoR);
    const bool stereo = processWithInput(getFactory, v3::kStereo, voice, stereoL, stereoR);
    float peak = 0.0f;
    for (const float v : monoL) peak = std::max(peak, std::fabs(v));
    check(mono && stereo && peak > 0.0f && monoL == stereoL && monoR == stereoR,
          "a mono input bus with a stereo output sounds as the voice on both stereo inputs");
    testhost::TestInstance t(getFactory);
    v3::SpeakerArrangement in = v3::kStereo, out = v3::kMono;
    check(t.ok() && t.processor->setBusArrangements(&in, 1, &out, 1) != v3::kResultOk,
          "a stereo input with a mono output refused");
}

int run(const char* modulePath, const char* inputPath, const char* outputPath) {
    render::Sygnal input;
    std::string error;
    check(render::wczytajWejscie(inputPath, input, error), std::string("read ") + inputPath + " " + error);
    const LoadedModule module = loadModule(modulePath);
    if (module.getFactory == nullptr) {
        check(false, "GetPluginFactory");
        return 1;
    }
    {
        testhost::TestInstance t(module.getFactory);
        checkFactory(t);
        if (!t.ok()) return 1;
        checkView(t);
        const int32_t block = 512;
        // Settings before activation, as a host restoring a project gives them.
        check(t.loadChunk(settingsChunk()) == v3::kResultOk, "settings through a chunk");
        check(t.setup(input.czestotliwosc, block) == v3::kResultOk, "setupProcessing and activation");

        bool processed = true;
        const render::Sygnal output = testhost::processSignal(t, input, block, processed);
        const size_t frames = output.lewy.size();
        float peak = 0.0f;
        for (size_t i = 0; i < frames; ++i)
            peak = std::max({peak, std::fabs(output.lewy[i]), std::fabs(output.prawy[i])});
        check(processed && peak > 0.0f,
              "processed " + std::to_string(frames) + " frames, peak " + std::to_string(peak));
        check(render::zapiszWav(outputPath, output, render::FormatProbek::f32, error),
              std::string("write ") + outputPath + " " + error);

        checkMonoInput(module.getFactory);

        // Chunk round trip into a second instance.
        const std::string saved = t.chunk();
        testhost::TestInstance other(module.getFactory);
        check(other.ok() && other.loadChunk(saved) == v3::kResultOk && other.chunk() == saved,
              "chunk round trip (" + std::to_string(saved.size()) + " bytes)");
    }
    if (module.exitModule != nullptr) check(module.exitModule(), "module exit");
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--compare") == 0) return wavcompare::run(argc - 1, argv + 1);
    if (argc == 3 && std::strcmp(argv[1], "--write-demo") == 0) {
        std::string error;
        const bool ok = render::zapiszWav(argv[2], render::frazaDemo(), render::FormatProbek::f32, error);
        std::printf("%s %s\n", ok ? "ok  " : "FAIL", error.c_str());
        return ok ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--write-response") == 0) {
        render::Sygnal ir;
        ir.czestotliwosc = 44100.0;
        uint32_t s = 77;
        for (int i = 0; i < 66150; ++i) {
            const float envelope = std::exp(-5.0f * float(i) / 66150.0f);
            s = s * 1664525u + 1013904223u;
            ir.lewy.push_back(envelope * (float(s >> 8) / 8388608.0f - 1.0f));
            s = s * 1664525u + 1013904223u;
            ir.prawy.push_back(envelope * (float(s >> 8) / 8388608.0f - 1.0f));
        }
        std::string error;
        const bool ok = render::zapiszWav(argv[2], ir, render::FormatProbek::f32, error);
        std::printf("%s %s\n", ok ? "ok  " : "FAIL", error.c_str());
        return ok ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--parameters") == 0) {
        std::fputs(spisParametrow().c_str(), stdout);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--teardown") == 0) return teardown(argv[2], argv[3]);
    if (argc == 4) return run(argv[1], argv[2], argv[3]);
    std::fprintf(
        stderr,
        "usage: vst3_check MODULE INPUT.wav OUTPUT.wav | --write-demo IN.wav | --write-response IR.wav | "
        "--compare [--tolerance T | --differ D] A B | --parameters | --teardown ORDER MODULE\n");
    return 2;
}
