// The saved chunk (writer, reader, marks) and the exchange of values and states between a test editor,
// the controller and the processor.
#include "OpisParametru.hpp"
#include "TestConnectionPoint.hpp"
#include "TestInstance.hpp"
#include "Vst3Parts.hpp"
#include "host/vst3/state/Utf16Text.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <initializer_list>
#include <string>
#include <thread>

// Tests the saved state and the message traffic of the plug-in's two halves through the host
// interface. The chunk tests build token sequences, feed them through streams that can be slowed
// or made to fail, and read the outcome from the plug-in objects behind the interfaces. The
// exchange tests share a fixture with a recording proxy between controller and processor; there
// "init" has to come before the editor's other messages and "close" ends the exchange. Plug-in
// parameter i has the host id 2 + i, so ids 2 to 26 are the 25 parameters.
extern "C" v3::IPluginFactory* GetPluginFactory();

namespace {

using testhost::controllerPart;
using testhost::processorPart;
using testhost::TestConnectionPoint;
using testhost::TestInstance;
using testhost::TestMessage;
using testhost::TestParameterChanges;

using testhost::chunkOf;

// Looks the parameter up by symbol, so the tables below need no index numbers. A missing symbol is
// recorded with ADD_FAILURE and not FAIL, because FAIL returns without a value and would not
// compile here; the -1 just lets the caller go on.
template <class Part> float valueOf(Part& part, const char* symbol) {
    for (uint32_t i = 0; i < part.plugin().getParameterCount(); ++i)
        if (part.plugin().getParameterSymbol(i) == symbol) return part.plugin().getParameterValue(i);
    ADD_FAILURE() << "no parameter " << symbol;
    return -1.0f;
}

// The parameters at their defaults as the chunk holds them: symbol and value, each closed by NUL. Every
// default is a whole number, written without a fraction.
std::string defaultParameterTokens() {
    std::string tokens;
    for (const OpisParametru& p : opisyParametrow) {
        // The cast to int below drops a fraction: a default of 0.5 would be expected as "0". This
        // check names such a parameter, where the byte comparison alone would show one long
        // mismatch.
        EXPECT_EQ(p.domyslna, std::trunc(p.domyslna)) << p.symbol;
        // The NUL is added as a char, since the string literal "\0" would count as empty text and
        // add nothing. "echo" with a default of 20 would give 8 bytes: four letters, NUL, two
        // digits, NUL.
        tokens += std::string(p.symbol) + '\0' + std::to_string(int(p.domyslna)) + '\0';
    }
    return tokens;
}

// Pins the layout of a fresh instance's chunk: the state section with both keys and empty values,
// the parameters in table order, then the terminator. Projects already saved hold this layout, so
// a changed order or number format has to show here.
TEST(Vst3Chunk, DefaultChunkHasTheExactBytes) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    // The false leaves the terminator out because the parameter tokens still follow. The last
    // chunkOf call, made without it, closes the whole chunk.
    std::string expected = chunkOf({"__dpf_state_begin__", "poglos_wav", "", "poglos_zrodlo", "",
                                    "__dpf_state_end__", "__dpf_parameters_begin__"},
                                   false);
    expected += defaultParameterTokens();
    expected += chunkOf({"__dpf_parameters_end__"});
    v3::tresult res;
    EXPECT_EQ(t.chunk(&res), expected);
    EXPECT_EQ(res, v3::kResultOk);

    // Written in pieces of 7 bytes, the same bytes; a failing stream gives its error.
    testhost::TestStream small;
    // The stream now takes at most 7 bytes per call, so the writer has to continue from where the
    // previous call stopped. The first section mark with its NUL is 20 bytes and needs at least
    // three calls.
    small.maxPerCall = 7;
    ASSERT_EQ(t.component->getState(&small), v3::kResultOk);
    EXPECT_EQ(small.data, expected);
    testhost::TestStream failing;
    failing.failWrites = true;
    EXPECT_EQ(t.component->getState(&failing), v3::kOutOfMemory);
    testhost::TestStream stuck;
    // A stream that takes nothing, without being set to fail, gives the writer no progress. It has
    // to end with an error here, as trying the rest again would never finish.
    stuck.maxPerCall = 0;
    EXPECT_EQ(t.component->getState(&stuck), v3::kInternalError);

    // The controller has no chunk of its own.
    EXPECT_EQ(t.controller->getState(&small), v3::kNotImplemented);
    EXPECT_EQ(t.controller->setState(&small), v3::kNotImplemented);
}

// The value is set on the plug-in object and no block runs, so the chunk has to take it from
// there. The float nearest 66.6 is about 66.59999847; twelve significant digits are more than the
// nine that bring a float back unchanged.
TEST(Vst3Chunk, KnobValuesAreWrittenWithTwelveDigits) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    processorPart(t).plugin().setParameterValue(1, 66.6f);
    const std::string chunk = t.chunk();
    // The literal is split after the first \0 because "\066" would be read as one octal escape.
    // The length keeps both NULs in the searched text: 6 letters and NUL, then 13 characters and
    // NUL, make 21.
    EXPECT_NE(chunk.find(std::string("niskie\0"
                                     "66.5999984741\0",
                                     21)),
              std::string::npos);
}

// An error result does not mean that nothing changed: pairs read before the fault stay applied,
// like echo 41 in the chunk without a terminator. Tokens are taken in pairs, so an extra one
// shifts what follows. In the path cut twice, "b" and "c.wav" pair up as an unknown key and
// poglos_zrodlo still meets "plik"; cut once, poglos_zrodlo itself becomes the value of "b.wav"
// and its own state stays empty.
TEST(Vst3Chunk, ReadsTheCasesAHostsProjectMayHold) {
    // This is 719 bytes in UTF-8, as "ś" takes two, and it starts at byte 31 of its chunk. With
    // reads of 511 bytes it begins in the first and ends in the second, so the reader has to keep
    // the first part until the NUL arrives.
    const std::string longPath = "/home/śpiewak/" + std::string(700, 'x') + ".wav";
    struct Case {
        const char* name;
        std::string chunk;
        // The most bytes the stream hands over in one read. A size of 3 cuts even short symbols
        // apart; 37 ends the first read just before the 0xFE, after 20 bytes of section mark, 11
        // of key and 6 of "/tmp/x".
        size_t maxPerRead;
        v3::tresult result;
        std::vector<std::pair<const char*, float>> values; // after the chunk; niskie starts at 50
        // Looked up with at(), so the keys named here have to be declared ones. An expected ""
        // says that the value in the chunk was not taken.
        std::vector<std::pair<const char*, std::string>> states;
    } const cases[] = {
        {"missing pair keeps its value",
         chunkOf({"__dpf_parameters_begin__", "obecnosc", "10", "__dpf_parameters_end__"}),
         511,
         v3::kResultOk,
         {{"niskie", 50.0f}, {"obecnosc", 10.0f}},
         {}},
        {"unknown symbol and state key ignored",
         chunkOf({"__dpf_state_begin__", "nieznany", "x", "poglos_zrodlo", "hall", "__dpf_state_end__",
                  "__dpf_parameters_begin__", "xyz", "5", "echo", "12", "__dpf_parameters_end__"}),
         511,
         v3::kResultOk,
         {{"echo", 12.0f}, {"niskie", 50.0f}},
         {{"poglos_zrodlo", "hall"}}},
        {"number texts",
         chunkOf({"__dpf_parameters_begin__", "niskie", "1e2", "obecnosc", "30abc", "echo", "", "eq_wl",
                  "0.7", "__dpf_parameters_end__"}),
         511,
         v3::kResultOk,
         {{"niskie", 100.0f}, {"obecnosc", 30.0f}, {"echo", 0.0f}, {"eq_wl", 0.7f}},
         {}},
        {"longer than one read, joined across reads",
         chunkOf({"__dpf_state_begin__", "poglos_wav", longPath, "__dpf_state_end__",
                  "__dpf_parameters_begin__", "echo", "44", "__dpf_parameters_end__"}),
         511,
         v3::kResultOk,
         {{"echo", 44.0f}},
         {{"poglos_wav", longPath}}},
        {"tiny reads",
         chunkOf({"__dpf_parameters_begin__", "echo", "44", "powtorzenia", "66.5999984741",
                  "__dpf_parameters_end__"}),
         3,
         v3::kResultOk,
         {{"echo", 44.0f}, {"powtorzenia", 66.6f}},
         {}},
        {"no terminator applies what is complete, then fails",
         chunkOf({"__dpf_parameters_begin__", "echo", "41", "__dpf_parameters_end__"}, false),
         511,
         v3::kInternalError,
         {{"echo", 41.0f}},
         {}},
        {"program pair first is read and ignored",
         chunkOf(
             {"__dpf_program__", "3", "__dpf_parameters_begin__", "echo", "42", "__dpf_parameters_end__"}),
         511,
         v3::kResultOk,
         {{"echo", 42.0f}},
         {}},
        {"program pair later is refused",
         chunkOf(
             {"__dpf_parameters_begin__", "echo", "43", "__dpf_parameters_end__", "__dpf_program__", "1"}),
         511,
         v3::kInternalError,
         {{"echo", 43.0f}},
         {}},
        {"state section after the parameters is refused after they applied",
         chunkOf({"__dpf_parameters_begin__", "echo", "46", "__dpf_parameters_end__", "__dpf_state_begin__",
                  "poglos_zrodlo", "plik", "__dpf_state_end__"}),
         511,
         v3::kInternalError,
         {{"echo", 46.0f}},
         {{"poglos_zrodlo", ""}}},
        {"two state sections",
         chunkOf({"__dpf_state_begin__", "poglos_zrodlo", "plik", "__dpf_state_end__", "__dpf_state_begin__",
                  "poglos_wav", "a.wav", "__dpf_state_end__"}),
         511,
         v3::kResultOk,
         {},
         {{"poglos_zrodlo", "plik"}, {"poglos_wav", "a.wav"}}},
        {"empty key in a state section is skipped",
         chunkOf({"__dpf_state_begin__", "", "x", "poglos_zrodlo", "hall", "__dpf_state_end__"}),
         511,
         v3::kResultOk,
         {},
         {{"poglos_zrodlo", "hall"}}},
        {"section end out of place", chunkOf({"__dpf_state_end__"}), 511, v3::kInternalError, {}, {}},
        {"out-of-range texts stay in range, NaN gives the default",
         chunkOf({"__dpf_parameters_begin__", "echo", "1e9", "niskie", "nan", "obecnosc", "-4",
                  "__dpf_parameters_end__"}),
         511,
         v3::kResultOk,
         {{"echo", 100.0f},
          {"niskie", opisyParametrow[indeksParametru("niskie")].domyslna},
          {"obecnosc", 0.0f}},
         {}},
        {"empty stream", std::string(), 511, v3::kInternalError, {{"niskie", 50.0f}}, {}},
        // An older save of a path holding a 0xFF byte: the writer emitted it as a separator. Cut once, the
        // section end lands where a value belongs: the pair before it goes, the parameters still load.
        {"a path cut once by 0xFF in an older save",
         chunkOf({"__dpf_state_begin__", "poglos_wav", "/tmp/a", "b.wav", "poglos_zrodlo", "plik",
                  "__dpf_state_end__", "__dpf_parameters_begin__", "echo", "44", "niskie", "12",
                  "__dpf_parameters_end__"}),
         511,
         v3::kResultOk,
         {{"echo", 44.0f}, {"niskie", 12.0f}},
         {{"poglos_wav", "/tmp/a"}, {"poglos_zrodlo", ""}}},
        {"a path cut twice by 0xFF in an older save",
         chunkOf({"__dpf_state_begin__", "poglos_wav", "/tmp/a", "b", "c.wav", "poglos_zrodlo", "plik",
                  "__dpf_state_end__", "__dpf_parameters_begin__", "echo", "44", "__dpf_parameters_end__"}),
         511,
         v3::kResultOk,
         {{"echo", 44.0f}},
         {{"poglos_wav", "/tmp/a"}, {"poglos_zrodlo", "plik"}}},
        // The 0xFE sits at byte 37, where the second read of 37 bytes begins: inside the path, not a
        // terminator.
        {"a read that begins inside a token with 0xFE",
         chunkOf({"__dpf_state_begin__", "poglos_wav", "/tmp/x\xFEy.wav", "__dpf_state_end__",
                  "__dpf_parameters_begin__", "echo", "47", "__dpf_parameters_end__"}),
         37,
         v3::kResultOk,
         {{"echo", 47.0f}},
         {{"poglos_wav", "/tmp/x\xFEy.wav"}}},
        {"a raw 0xFF byte in a value is refused, the rest loads",
         chunkOf({"__dpf_state_begin__", "poglos_wav", "/tmp/\xFF.wav", "poglos_zrodlo", "hall",
                  "__dpf_state_end__", "__dpf_parameters_begin__", "echo", "45", "__dpf_parameters_end__"}),
         511,
         v3::kResultOk,
         {{"echo", 45.0f}},
         {{"poglos_wav", ""}, {"poglos_zrodlo", "hall"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new instance for each case keeps the values and states of one case out of the next.
        TestInstance t(&GetPluginFactory);
        ASSERT_TRUE(t.ok());
        // Gives niskie a known value before the case runs. A chunk that doesn't name niskie has to
        // leave the 50 alone, and so does the empty stream that ends in an error.
        ASSERT_EQ(
            t.loadChunk(chunkOf({"__dpf_parameters_begin__", "niskie", "50", "__dpf_parameters_end__"})),
            v3::kResultOk);
        EXPECT_EQ(t.loadChunk(c.chunk, c.maxPerRead), c.result);
        // The comparison is exact: "66.5999984741" has to parse to the very float that 66.6f is,
        // and "1e9" has to end at 100, not near it.
        for (const auto& [symbol, value] : c.values)
            EXPECT_EQ(valueOf(processorPart(t), symbol), value) << symbol;
        for (const auto& [key, value] : c.states)
            EXPECT_EQ(processorPart(t).stateMap().at(key), value) << key;
        // The map holds the two declared keys and nothing else. An unknown key such as "nieznany",
        // or the empty one, would show up as a third entry.
        EXPECT_EQ(processorPart(t).stateMap().size(), 2u);
    }
}

// The chunk in the stream is well formed, so the error can come only from reading. The count of
// one call shows that the reader gives up at the first failure and does not try again.
TEST(Vst3Chunk, AStreamErrorEndsTheReadingWithThatError) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    testhost::TestStream failing(chunkOf({"__dpf_parameters_begin__", "__dpf_parameters_end__"}));
    failing.failReads = true;
    EXPECT_EQ(t.component->setState(&failing), v3::kInternalError);
    EXPECT_EQ(failing.readCalls, 1);
}

// Saves from one instance and loads into another the way a host does, with the component's chunk
// going to the processor and to the controller in separate calls. Each has its own plug-in object,
// so both are checked. The chunk carries a fraction, two switches and a path with multi-byte
// letters.
TEST(Vst3Chunk, ARoundTripRestoresEveryValueAndBothStates) {
    TestInstance a(&GetPluginFactory);
    ASSERT_TRUE(a.ok());
    const std::string path = "/home/użytkownik/Pogłos kościoła.wav";
    ASSERT_EQ(a.loadChunk(chunkOf({"__dpf_state_begin__", "poglos_wav", path, "poglos_zrodlo", "plik",
                                   "__dpf_state_end__", "__dpf_parameters_begin__", "echo_wl", "1",
                                   "wielkosc", "71.25", "suchy", "1", "__dpf_parameters_end__"})),
              v3::kResultOk);
    const std::string saved = a.chunk();

    TestInstance b(&GetPluginFactory);
    ASSERT_TRUE(b.ok());
    ASSERT_EQ(b.loadChunk(saved), v3::kResultOk);
    // The controller gets a stream of its own over the same bytes, so its reading starts at the
    // first token.
    testhost::TestStream toController(saved);
    ASSERT_EQ(b.controller->setComponentState(&toController), v3::kResultOk);
    // Saving again has to give the same bytes. A number text that drifted on the way, for example
    // for 71.25, would change the project a little with every save and load.
    EXPECT_EQ(b.chunk(), saved);
    for (uint32_t i = 0; i < 25; ++i) {
        EXPECT_EQ(processorPart(b).plugin().getParameterValue(i),
                  processorPart(a).plugin().getParameterValue(i));
        EXPECT_EQ(controllerPart(b).plugin().getParameterValue(i),
                  processorPart(a).plugin().getParameterValue(i));
        // The expected value comes from the first instance's conversion of its processor's plain
        // value. Both sides use the same arithmetic, which is why two doubles can be compared
        // without a tolerance.
        EXPECT_EQ(
            b.controller->getParamNormalized(2 + i),
            a.controller->plainParamToNormalized(2 + i, processorPart(a).plugin().getParameterValue(i)));
    }
    EXPECT_EQ(controllerPart(b).stateMap().at("poglos_wav"), path);
    EXPECT_EQ(processorPart(b).stateMap().at("poglos_zrodlo"), "plik");
}

// Loading a chunk marks the values it sets; the next block hands the marked ones to the host as
// output changes and clears the marks. The test therefore needs three blocks: one to use up the
// first reports, one that reports the chunk, one that reports nothing.
TEST(Vst3Chunk, ValuesFromAChunkAreReportedToTheHostAfterTheNextBlock) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.setup(44100.0, 128), v3::kResultOk);
    // The right output is spelled orr because "or" is an operator word in C++. The buffers have
    // the 128 samples announced in setup.
    std::vector<float> l(128, 0.0f), r(128, 0.0f), ol(128), orr(128);
    // The first block has reports of its own. They go into a separate list, so the count of two
    // queues further down covers the chunk's values alone.
    TestParameterChanges first;
    ASSERT_EQ(t.process(&l, &r, ol, orr, 128, nullptr, &first), v3::kResultOk); // block size and rate

    ASSERT_EQ(t.loadChunk(chunkOf(
                  {"__dpf_parameters_begin__", "niskie", "66.6", "eq_wl", "0", "__dpf_parameters_end__"})),
              v3::kResultOk);
    TestParameterChanges out;
    ASSERT_EQ(t.process(&l, &r, ol, orr, 128, nullptr, &out), v3::kResultOk);
    ASSERT_EQ(out.queues.size(), 2u);
    EXPECT_EQ(out.queues[0]->id, 2u); // index order
    EXPECT_EQ(out.queues[0]->points, (std::vector<std::pair<int32_t, double>>{{0, 0.0}}));
    EXPECT_EQ(out.queues[1]->id, 3u);
    // The chunk names niskie before eq_wl, yet the queue with the lower id comes first. The float
    // is widened before the division because the literal 0.666 would differ from the reported
    // value by the float's rounding.
    EXPECT_EQ(out.queues[1]->points, (std::vector<std::pair<int32_t, double>>{{0, double(66.6f) / 100.0}}));
    TestParameterChanges none;
    ASSERT_EQ(t.process(&l, &r, ol, orr, 128, nullptr, &none), v3::kResultOk);
    EXPECT_TRUE(none.queues.empty());
}

// A host may restore a project (set the processor's state) while its audio thread runs blocks: both
// threads touch the cached values and the marks. ThreadSanitizer watches this test in its build.
TEST(Vst3Chunk, SettingTheStateWhileBlocksRunIsSafe) {
    TestInstance t(&GetPluginFactory);
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.setup(48000.0, 64), v3::kResultOk);
    // The two chunks hold opposite values for the same knobs, so in the loop below each load
    // changes both of them again.
    const std::string chunks[] = {
        chunkOf({"__dpf_parameters_begin__", "niskie", "10", "echo_wl", "1", "__dpf_parameters_end__"}),
        chunkOf({"__dpf_parameters_begin__", "niskie", "90", "echo_wl", "0", "__dpf_parameters_end__"}),
    };
    // Besides the instance under test, stop and blocks are what the two threads share. Both are
    // atomic, so a race that ThreadSanitizer reports doesn't come from the test's own counters.
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> l(64, 0.1f), r(64, 0.1f), ol(64), orr(64);
        while (!stop.load()) {
            // Host automation of another knob in the same blocks, so both directions run.
            TestParameterChanges in, out;
            // Is 0 in even blocks and 1 in odd ones, so obecnosc moves between 0 and 0.5 and
            // powietrze between 0.25 and 0.75, both normalised. The processor thus has a new input
            // value to take in every block.
            const double step = blocks.load() % 2;
            in.queue(2 + 2).points = {{0, 0.5 * step}};         // obecnosc, before the block
            in.queue(2 + 3).points = {{16, 0.25 + 0.5 * step}}; // powietrze, after it
            if (t.process(&l, &r, ol, orr, 64, &in, &out) != v3::kResultOk) break;
            blocks.fetch_add(1);
        }
    });
    // Runs until there have been at least 200 loads and at least 20 blocks. With the count of
    // loads alone, a fast loop could end before the audio thread had processed anything.
    for (int i = 0; i < 200 || blocks.load() < 20; ++i)
        ASSERT_EQ(t.loadChunk(chunks[i % 2]), v3::kResultOk);
    // The lambda holds t, stop and blocks by reference, so the thread has to end before they go.
    // After the join the checks can read the instance without a second thread changing it.
    stop.store(true);
    audio.join();
    EXPECT_GE(blocks.load(), 20);

    // The last chunk's values stand once the blocks have stopped.
    std::vector<float> l(64, 0.0f), r(64, 0.0f), ol(64), orr(64);
    // How many loads the loop made depends on timing, so either chunk may have been the last.
    // Loading chunks[1] once more settles the expected values: niskie 90 and echo_wl 0.
    ASSERT_EQ(t.loadChunk(chunks[1]), v3::kResultOk);
    ASSERT_EQ(t.process(&l, &r, ol, orr, 64), v3::kResultOk);
    EXPECT_EQ(valueOf(processorPart(t), "niskie"), 90.0f);
    EXPECT_EQ(valueOf(processorPart(t), "echo_wl"), 0.0f);
    // The cache is indexed by host id, here 2 + 1, while the plug-in counts its parameters from 0.
    // Both copies have to agree once the block is done.
    EXPECT_EQ(processorPart(t).cachedValue(2 + 1), 90.0f);
}

// ---- exchange with the editor ----

class Vst3Exchange : public testing::Test {
  protected:
    // Replaces the direct link from controller to processor with one through proxy, then attaches
    // the test editor. Messages from the controller are recorded on their way and passed on
    // through forwardTo. Without a peer the editor would have nobody to send to, hence the last
    // check.
    void SetUp() override {
        ASSERT_TRUE(t.ok());
        // The host's proxy between controller and component, recording what passes.
        t.controllerPoint->disconnect(t.componentPoint);
        t.controllerPoint->connect(&proxy);
        proxy.forwardTo = t.componentPoint;
        ASSERT_EQ(static_cast<DISTRHO::Vst3Controller*>(t.controller)->connectEditor(&editor), v3::kResultOk);
        ASSERT_NE(editor.peer, nullptr);
    }
    // The editor and proxy members are declared after t and so are destroyed before it. The
    // controller has to let go of both here, or it would still point at them while t shuts down;
    // the direct link is then put back as it was.
    void TearDown() override {
        static_cast<DISTRHO::Vst3Controller*>(t.controller)->disconnectEditor();
        t.controllerPoint->disconnect(&proxy);
        t.controllerPoint->connect(t.componentPoint);
    }

    // The new message carries one reference. The tests don't release a message given to
    // editor.send, but they do release one they pass straight to notify. Target 1 addresses the
    // controller and the processor; messages to the editor carry 2.
    TestMessage* message(const char* id, int64_t target = 1) {
        auto* m = new TestMessage();
        m->setMessageID(id);
        m->attributes.setInt("__dpf_msg_target__", target);
        return m;
    }
    // The lengths count bytes of the original text, not UTF-16 units, so "ś" counts as 2. The
    // receiver has to rebuild exactly those bytes, even when they are not valid UTF-8.
    TestMessage* stateMessage(const std::string& key, const std::string& value) {
        TestMessage* m = message("state-set");
        m->attributes.setInt("key:length", int64_t(key.size()));
        m->attributes.setInt("value:length", int64_t(value.size()));
        m->attributes.setString("key", DISTRHO::bytesToUnits(key).c_str());
        m->attributes.setString("value", DISTRHO::bytesToUnits(value).c_str());
        return m;
    }
    std::vector<std::string> receivedIds() const {
        std::vector<std::string> ids;
        for (const auto& m : editor.received)
            ids.push_back(m.id);
        return ids;
    }

    TestInstance t{&GetPluginFactory};
    TestConnectionPoint editor, proxy;
};

TEST_F(Vst3Exchange, InitDeliversRateStatesAndValuesThenReady) {
    ASSERT_EQ(editor.send(message("init")), v3::kResultOk);
    // These 29 messages have fixed places: the rate at 0, the two states at 1 and 2, the values at
    // 3 to 27 and "ready" at 28. The indexes used below follow from that.
    ASSERT_EQ(editor.received.size(), 1u + 2u + 25u + 1u);
    EXPECT_EQ(editor.received[0].id, "parameter-set");
    EXPECT_EQ(editor.received[0].ints.at("rindex"), 1);
    EXPECT_EQ(editor.received[1].id, "state-set");
    EXPECT_EQ(editor.received[1].strings.at("key"), u"poglos_wav");
    EXPECT_EQ(editor.received[2].strings.at("key"), u"poglos_zrodlo");
    EXPECT_EQ(editor.received[2].ints.at("value:length"), 0);
    for (int i = 0; i < 25; ++i) {
        const auto& m = editor.received[size_t(3 + i)];
        EXPECT_EQ(m.id, "parameter-set");
        EXPECT_EQ(m.ints.at("rindex"), 2 + i);
        EXPECT_EQ(m.floats.at("value"), controllerPart(t).plugin().getParameterValue(uint32_t(i)));
    }
    EXPECT_EQ(editor.received.back().id, "ready");
    for (const auto& m : editor.received)
        EXPECT_EQ(m.ints.at("__dpf_msg_target__"), 2);

    // Idle with nothing changed: only "ready". Two host changes before the next idle arrive as one value.
    editor.received.clear();
    ASSERT_EQ(editor.send(message("idle")), v3::kResultOk);
    EXPECT_EQ(receivedIds(), std::vector<std::string>{"ready"});
    // Id 5 is parameter 3. A change from the host is marked and waits for the editor's "idle"; the
    // second call replaces the first value, so the editor sees one message with the plain value 60
    // for the normalised 0.6.
    ASSERT_EQ(t.controller->setParamNormalized(5, 0.5), v3::kResultOk);
    ASSERT_EQ(t.controller->setParamNormalized(5, 0.6), v3::kResultOk);
    editor.received.clear();
    ASSERT_EQ(editor.send(message("idle")), v3::kResultOk);
    ASSERT_EQ(receivedIds(), (std::vector<std::string>{"parameter-set", "ready"}));
    EXPECT_EQ(editor.received[0].ints.at("rindex"), 5);
    EXPECT_EQ(editor.received[0].floats.at("value"), 60.0);

    // After "close" only "init" is taken.
    ASSERT_EQ(editor.send(message("close")), v3::kResultOk);
    EXPECT_EQ(editor.send(message("idle")), v3::kInternalError);
}

TEST_F(Vst3Exchange, StateSetReachesControllerThenProcessorByteForByte) {
    ASSERT_EQ(editor.send(message("init")), v3::kResultOk);
    const std::string path = "C:\\Nagrania\\Pogłos żółć — ŚĆŹ.wav";
    // Shows that the callback ran. If the message had not passed the proxy, the checks of the
    // order inside it would be skipped without a word.
    bool checkedOrder = false;
    proxy.onMessage = [&](const testhost::ReceivedMessage& m) {
        // On its way to the processor: the controller has it already, the processor not yet.
        EXPECT_EQ(m.id, "state-set");
        EXPECT_EQ(controllerPart(t).stateMap().at("poglos_wav"), path);
        EXPECT_EQ(processorPart(t).stateMap().at("poglos_wav"), "");
        checkedOrder = true;
    };
    ASSERT_EQ(editor.send(stateMessage("poglos_wav", path)), v3::kResultOk);
    EXPECT_TRUE(checkedOrder);
    EXPECT_EQ(processorPart(t).stateMap().at("poglos_wav"), path);
    const std::string chunk = t.chunk();
    // The key and the NULs on both sides belong to the search, so the path has to stand in the
    // chunk as the whole value of this key and not as a piece of something longer.
    EXPECT_NE(chunk.find(std::string("poglos_wav") + '\0' + path + '\0'), std::string::npos);

    // A key the plug-in does not declare reaches the objects but is not kept.
    proxy.onMessage = nullptr;
    // The callback has been taken off because it expects an empty poglos_wav in the processor,
    // which no longer holds. An undeclared key still gives kResultOk: it is dropped, not refused.
    ASSERT_EQ(editor.send(stateMessage("nieznany", "x")), v3::kResultOk);
    EXPECT_EQ(processorPart(t).stateMap().count("nieznany"), 0u);
}

// Linux allows any byte but NUL in a file name. A value whose chunk would not load back whole is refused
// by the controller (not passed on) and by the processor, with one "[dpf] " line; the previous value stays
// everywhere. Every value taken, bytes that are not UTF-8 included, comes back from the chunk whatever the
// host's read size, with every parameter.
TEST_F(Vst3Exchange, AValueTheSavedStateCannotHoldIsRefusedAndEveryChunkLoadsBackWhole) {
    ASSERT_EQ(editor.send(message("init")), v3::kResultOk);
    const std::string previous = "/home/ala/Pogłos.wav";
    ASSERT_EQ(editor.send(stateMessage("poglos_wav", previous)), v3::kResultOk);
    // Both values are set on the processor's plug-in object, so the chunks saved below carry a
    // whole number and a fraction beside the state.
    processorPart(t).plugin().setParameterValue(indeksParametru("echo"), 44.0f);
    processorPart(t).plugin().setParameterValue(indeksParametru("niskie"), 66.6f);
    struct Case {
        std::string value;
        bool taken;
    };
    // A 0xFE is refused just as the first byte, where the reader would take the value for the
    // terminator; inside or at the end of a path it is ordinary. A value equal to a section mark
    // would open or close a section on loading.
    const Case cases[] = {
        {"/tmp/głos \xFF.wav", false},
        {"\xFEpoczątek.wav", false},
        {"__dpf_state_end__", false},
        {"__dpf_parameters_begin__", false},
        {"/tmp/\xFE\xFE środek \xC0.wav", true},
        {"/tmp/x\xFE", true},
        {"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        // A case that was taken has changed the state, so the previous value is put back first.
        // This happens before the proxy's list is cleared and before the capture starts, so
        // neither counts it.
        ASSERT_EQ(editor.send(stateMessage("poglos_wav", previous)), v3::kResultOk);
        proxy.received.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(editor.send(stateMessage("poglos_wav", c.value)),
                  c.taken ? v3::kResultOk : v3::kInvalidArgument);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string expected = c.taken ? c.value : previous;
        EXPECT_EQ(proxy.received.size(), c.taken ? 1u : 0u);
        EXPECT_EQ(controllerPart(t).stateMap().at("poglos_wav"), expected);
        EXPECT_EQ(processorPart(t).stateMap().at("poglos_wav"), expected);
        if (!c.taken) {
            // The whole captured text is compared, so a second line, such as one from the
            // processor for the same value, would fail the test.
            EXPECT_EQ(err,
                      "[dpf] state \"poglos_wav\": a value with a 0x00 or 0xFF byte, a leading 0xFE or a "
                      "section marker's text cannot be saved; the previous value stays\n");
        } else {
            EXPECT_EQ(err, "");
        }

        // The processor's own point, as a host's message would reach it, refuses it the same way.
        TestMessage* direct = stateMessage("poglos_wav", c.value);
        testing::internal::CaptureStderr();
        // This way in skips the controller, so the processor has to make the check itself. Its
        // output is captured to keep it out of the test log and then dropped.
        EXPECT_EQ(t.componentPoint->notify(direct), c.taken ? v3::kResultOk : v3::kInvalidArgument);
        testing::internal::GetCapturedStderr();
        direct->release();
        EXPECT_EQ(processorPart(t).stateMap().at("poglos_wav"), expected);

        const std::string saved = t.chunk();
        // A size of 1 lets each byte begin a read. With 37, the 0xFE of "/tmp/x\xFE" begins the
        // second one, as 20 + 11 + 6 bytes come before it. A reader that looked for the terminator
        // at the start of a read, and not of a token, would stop there.
        for (const size_t read : {size_t(511), size_t(1), size_t(2), size_t(7), size_t(37)}) {
            SCOPED_TRACE(read);
            TestInstance b(&GetPluginFactory);
            ASSERT_TRUE(b.ok());
            ASSERT_EQ(b.loadChunk(saved, read), v3::kResultOk);
            EXPECT_EQ(processorPart(b).stateMap(), processorPart(t).stateMap());
            for (uint32_t i = 0; i < 25; ++i)
                EXPECT_EQ(processorPart(b).plugin().getParameterValue(i),
                          processorPart(t).plugin().getParameterValue(i))
                    << i;
        }
    }
}

// Plays one knob drag: start, value, end. The messages and the host's handler both use id 5; the
// plain 25 from the editor reaches the host as 0.25, while the controller's own parameter 3 takes
// it as 25.
TEST_F(Vst3Exchange, EditorEditsBecomeHostEdits) {
    ASSERT_EQ(editor.send(message("init")), v3::kResultOk);
    TestMessage* begin = message("parameter-edit");
    begin->attributes.setInt("rindex", 5);
    begin->attributes.setInt("started", 1);
    ASSERT_EQ(editor.send(begin), v3::kResultOk);
    TestMessage* set = message("parameter-set");
    set->attributes.setInt("rindex", 5);
    set->attributes.setFloat("value", 25.0);
    ASSERT_EQ(editor.send(set), v3::kResultOk);
    TestMessage* end = message("parameter-edit");
    end->attributes.setInt("rindex", 5);
    end->attributes.setInt("started", 0);
    ASSERT_EQ(editor.send(end), v3::kResultOk);
    EXPECT_EQ(t.handler.calls, (std::vector<std::string>{"begin 5", "perform 5", "end 5"}));
    EXPECT_EQ(t.handler.values, std::vector<double>{0.25});
    EXPECT_EQ(controllerPart(t).plugin().getParameterValue(3), 25.0f);

    // No echo to the editor at the next idle.
    editor.received.clear();
    ASSERT_EQ(editor.send(message("idle")), v3::kResultOk);
    EXPECT_EQ(receivedIds(), std::vector<std::string>{"ready"});

    // Each entry breaks one rule: id 1 is the sample rate and can't be edited, 27 is one past the
    // last parameter (2 + 24 = 26), and a started of 2 is neither begin nor end.
    struct Bad {
        int64_t rindex;
        int64_t started;
    } const bad[] = {{1, 1}, {27, 1}, {5, 2}};
    for (const Bad& b : bad) {
        TestMessage* m = message("parameter-edit");
        m->attributes.setInt("rindex", b.rindex);
        m->attributes.setInt("started", b.started);
        EXPECT_EQ(editor.send(m), v3::kInternalError) << b.rindex << " " << b.started;
    }
    TestMessage* rate = message("parameter-set");
    rate->attributes.setInt("rindex", 1);
    rate->attributes.setFloat("value", 48000.0);
    EXPECT_EQ(editor.send(rate), v3::kInternalError);
    // The list still holds the three calls of the drag, so none of the refused messages got
    // through to the host.
    EXPECT_EQ(t.handler.calls.size(), 3u);
}

// The result code tells the kinds of fault apart: a missing id is an invalid argument, an unknown
// id is not implemented, a wrong target or a negative length is an internal error, and a missing
// attribute gives kResultFalse.
TEST_F(Vst3Exchange, RefusesMalformedMessagesWithoutChangingAnything) {
    TestMessage* noId = new TestMessage();
    EXPECT_EQ(editor.send(noId), v3::kInvalidArgument);
    EXPECT_EQ(editor.send(message("idle")), v3::kInternalError); // before "init"
    ASSERT_EQ(editor.send(message("init")), v3::kResultOk);
    EXPECT_EQ(editor.send(message("dziwny")), v3::kNotImplemented);
    EXPECT_EQ(editor.send(message("idle", 3)), v3::kInternalError);
    // Built by hand because message() sets a target each time.
    TestMessage* noTarget = new TestMessage();
    noTarget->setMessageID("idle");
    EXPECT_EQ(editor.send(noTarget), v3::kResultFalse);
    TestMessage* negative = stateMessage("poglos_wav", "a");
    // Overwrites the correct length of 1. A negative length has to be caught before it serves as a
    // size, where it would turn into a huge number.
    negative->attributes.setInt("value:length", -1);
    EXPECT_EQ(editor.send(negative), v3::kInternalError);
    TestMessage* missing = message("state-set");
    EXPECT_EQ(editor.send(missing), v3::kResultFalse);
    EXPECT_EQ(processorPart(t).stateMap().at("poglos_wav"), "");
    EXPECT_EQ(controllerPart(t).stateMap().at("poglos_wav"), "");

    // The host's points take "state-set" with target 1 only.
    TestMessage* toProcessor = message("parameter-set");
    EXPECT_EQ(t.componentPoint->notify(toProcessor), v3::kNotImplemented);
    toProcessor->release();
    TestMessage* wrongTarget = stateMessage("poglos_zrodlo", "hall");
    wrongTarget->attributes.setInt("__dpf_msg_target__", 2);
    EXPECT_EQ(t.componentPoint->notify(wrongTarget), v3::kInternalError);
    wrongTarget->release();
    EXPECT_EQ(processorPart(t).stateMap().at("poglos_zrodlo"), "");
}

TEST_F(Vst3Exchange, AChunkGivenToTheControllerRefreshesTheOpenEditor) {
    ASSERT_EQ(editor.send(message("init")), v3::kResultOk);
    editor.received.clear();
    testhost::TestStream stream(
        chunkOf({"__dpf_state_begin__", "poglos_zrodlo", "hall", "__dpf_state_end__",
                 "__dpf_parameters_begin__", "echo", "12", "__dpf_parameters_end__"}));
    ASSERT_EQ(t.controller->setComponentState(&stream), v3::kResultOk);
    // The controller sends these at once, without waiting for "idle". Of the states only the one
    // named in the chunk goes out, but all 25 values do, although the chunk names just echo.
    ASSERT_EQ(editor.received.size(), 1u + 25u);
    EXPECT_EQ(editor.received[0].id, "state-set");
    EXPECT_EQ(editor.received[0].strings.at("value"), u"hall");
    // The echo parameter has index 18, so its id is 20, and its message comes 18 places after the
    // first value, which follows the single state.
    EXPECT_EQ(editor.received[1 + 18].ints.at("rindex"), 20);
    EXPECT_EQ(editor.received[1 + 18].floats.at("value"), 12.0);
    // Nothing left marked for the next idle.
    editor.received.clear();
    ASSERT_EQ(editor.send(message("idle")), v3::kResultOk);
    EXPECT_EQ(receivedIds(), std::vector<std::string>{"ready"});
}

} // namespace
