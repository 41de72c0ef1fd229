// The two states through our own LV2 host: restored before activation they sound as the renderer with the
// same source and file; saved with the host's abstract paths so a moved project finds its file; patch:Set
// goes through the worker (the host's, or the module's own thread), malformed ones are ignored, patch:Get
// answers with the values.
#include "Lv2TestHost.hpp"
#include "Lv2TestSignals.hpp"
#include "wspolne/PlikiNieregularne.hpp"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using lv2test::kWav;
using lv2test::kSource;

Lv2TestHost::Property path(const std::string& text) {
    return {LV2_ATOM__Path, text + '\0'};
}
using lv2test::text;

// What the module writes on standard error while `action` runs.
template <class Action> std::string standardError(const std::string& file, Action action) {
    std::fflush(stderr);
    const int saved = ::dup(2);
    FILE* const f = std::fopen(file.c_str(), "w");
    ::dup2(::fileno(f), 2);
    action();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(f);
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Lv2State : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        lv2test::writeResponse(folder.file("odpowiedz.wav"));
    }

    render::Sygnal play(Lv2TestHost& host) {
        host.activate();
        return host.process(in);
    }

    render::Sygnal renderer(const std::string& source, const std::string& file) {
        render::Opcje options;
        options.zrodlo = source;
        options.ir = file;
        return lv2test::rendered(in, options);
    }

    lv2test::TemporaryFolder folder;
    const render::Sygnal in = lv2test::input();
};

// Restored before activation, as a host loading a project does; the file is given relative to the project,
// as state:mapPath leaves it.
TEST_F(Lv2State, RestoredStatesSoundAsTheRenderer) {
    struct Case {
        const char* source;
        bool file;
    };
    for (const Case c : {Case{"hall", false}, Case{"plik", true}, Case{"", true}, Case{"serafa", true}}) {
        SCOPED_TRACE(std::string("source \"") + c.source + "\", file " + (c.file ? "set" : "empty"));
        Lv2TestHost host(48000.0, true, folder.path());
        ASSERT_EQ(host.restore({{kWav, path(c.file ? "odpowiedz.wav" : "")}, {kSource, text(c.source)}}),
                  LV2_STATE_SUCCESS);
        EXPECT_TRUE(
            lv2test::sameBits(play(host), renderer(c.source, c.file ? folder.file("odpowiedz.wav") : "")));
    }
}

// A file that cannot be used leaves the church response playing, and is named on standard error in a
// "[dpf] " line: one that cannot be opened or read, and one that is no RIFF/WAVE file at all.
TEST_F(Lv2State, UnusableFileKeepsTheChurch) {
    std::ofstream(folder.file("tekst.wav")) << "to nie jest plik WAV\n";
    ASSERT_EQ(::mkdir(folder.file("katalog.wav").c_str(), 0755), 0);
    std::ofstream(folder.file("zamkniety.wav")) << "RIFF";
    ::chmod(folder.file("zamkniety.wav").c_str(), 0);
    struct Case {
        std::string file;
        std::string line; // what standard error must hold after "[dpf] state \"poglos_wav\": "
    };
    const auto cannotOpen = [](const std::string& f) { return "cannot open the file \"" + f + "\"\n"; };
    std::vector<Case> cases = {
        {folder.file("brak.wav"), cannotOpen(folder.file("brak.wav"))},
        {folder.file("katalog.wav"), cannotOpen(folder.file("katalog.wav"))},
        {folder.file("tekst.wav"), "\"" + folder.file("tekst.wav") + "\" is not a RIFF/WAVE file\n"}};
    if (::geteuid() != 0) // root reads it anyway
        cases.push_back({folder.file("zamkniety.wav"), cannotOpen(folder.file("zamkniety.wav"))});
    const render::Sygnal church = renderer("", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Lv2TestHost host(48000.0, true);
        const std::string err = standardError(folder.file("stderr.txt"), [&] {
            EXPECT_EQ(host.restore({{kWav, path(c.file)}, {kSource, text("plik")}}), LV2_STATE_SUCCESS);
        });
        EXPECT_NE(err.find("[dpf] state \"poglos_wav\": " + c.line), std::string::npos) << err;
        EXPECT_TRUE(lv2test::sameBits(play(host), church));
    }
}

// Saved, the path is the host's abstract path and the source its text byte for byte; restored in a project
// moved elsewhere, the file is found in its new place.
TEST_F(Lv2State, SavedPathsFollowAMovedProject) {
    const std::string source = "plik";
    const std::string moved = folder.file("przeniesiony");
    {
        Lv2TestHost host(48000.0, true, folder.path());
        ASSERT_EQ(host.restore({{kWav, path(folder.file("odpowiedz.wav"))}, {kSource, text(source)}}),
                  LV2_STATE_SUCCESS);
        const Lv2TestHost::SavedState saved = host.save();
        ASSERT_EQ(saved.size(), 2u);
        EXPECT_EQ(saved.at(kWav).type, LV2_ATOM__Path);
        EXPECT_EQ(saved.at(kWav).bytes, std::string("odpowiedz.wav") + '\0');
        EXPECT_EQ(saved.at(kSource).type, LV2_ATOM__String);
        EXPECT_EQ(saved.at(kSource).bytes, source + '\0');
        ASSERT_EQ(std::system(
                      ("mkdir '" + moved + "' && mv '" + folder.file("odpowiedz.wav") + "' '" + moved + "/'")
                          .c_str()),
                  0);

        Lv2TestHost reopened(48000.0, true, moved);
        ASSERT_EQ(reopened.restore(saved), LV2_STATE_SUCCESS);
        reopened.queuePatchGet();
        reopened.activate();
        reopened.runBlock(nullptr, nullptr, nullptr, nullptr, 0);
        ASSERT_GE(reopened.notifications().size(), 2u);
        EXPECT_EQ(reopened.notifications()[0].value, moved + "/odpowiedz.wav");
        reopened.deactivate();
    }
    Lv2TestHost reopened(48000.0, true, moved);
    ASSERT_EQ(reopened.restore({{kWav, path("odpowiedz.wav")}, {kSource, text(source)}}), LV2_STATE_SUCCESS);
    EXPECT_TRUE(lv2test::sameBits(play(reopened), renderer(source, moved + "/odpowiedz.wav")));
}

// Texts pass byte for byte, Polish letters and bytes that are not UTF-8 included; without state:mapPath the
// path is saved as it stands.
TEST_F(Lv2State, ValuesPassByteForByte) {
    const std::string file = folder.file("pogłos \xff.wav");
    const std::string source = "źródło \x01\xfe";
    Lv2TestHost host(48000.0, true);
    ASSERT_EQ(host.restore({{kWav, path(file)}, {kSource, text(source)}}), LV2_STATE_SUCCESS);
    const Lv2TestHost::SavedState saved = host.save();
    EXPECT_EQ(saved.at(kWav).bytes, file + '\0');
    EXPECT_EQ(saved.at(kSource).bytes, source + '\0');
}

// A restore applies what the map holds. A state the map lacks keeps its value, so a preset that sets only
// the source leaves the user's file alone; a map with none of the states (the host's reset) returns both to
// their defaults; a value of another type falls back to the default. A state saved without a file gives
// "no file" back, also to an instance that holds one.
TEST_F(Lv2State, MissingStateKeepsItsValueAnEmptyMapResets) {
    const std::string file = folder.file("odpowiedz.wav");
    const Lv2TestHost::SavedState withoutFile = Lv2TestHost(48000.0, true).save();
    ASSERT_EQ(withoutFile.size(), 2u);
    EXPECT_EQ(withoutFile.at(kWav).type, LV2_ATOM__String);
    EXPECT_EQ(withoutFile.at(kWav).bytes, std::string(1, '\0'));
    struct Case {
        const char* what;
        Lv2TestHost::SavedState restored;
        std::string wav, source; // what is saved afterwards, and plays
    } const cases[] = {
        {"the source alone, as a preset", {{kSource, text("plik")}}, file, "plik"},
        {"an empty map", {}, "", ""},
        {"values of another type", {{kWav, text("/x.wav")}, {kSource, path("hall")}}, "", ""},
        {"a state saved without a file", withoutFile, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lv2TestHost host(48000.0, true);
        ASSERT_EQ(host.restore({{kWav, path(file)}, {kSource, text("hall")}}), LV2_STATE_SUCCESS);
        ASSERT_EQ(host.restore(c.restored), LV2_STATE_SUCCESS);
        const Lv2TestHost::SavedState saved = host.save();
        EXPECT_EQ(saved.at(kWav).type, c.wav.empty() ? LV2_ATOM__String : LV2_ATOM__Path);
        EXPECT_EQ(saved.at(kWav).bytes, c.wav + '\0');
        EXPECT_EQ(saved.at(kSource).bytes, c.source + '\0');
        EXPECT_TRUE(lv2test::sameBits(play(host), renderer(c.source, c.wav)));
    }
}

// Hosts that keep saved values as counted byte strings hand them back without their terminating NUL (the
// size is that of the text alone): they restore as the same values, "no file" included, and are saved back
// with their NUL; one too long gives the default.
TEST_F(Lv2State, ValuesWithoutTheirNulRestore) {
    const std::string file = folder.file("odpowiedz.wav");
    const std::string tooLong(4096, 'h');
    struct Case {
        const char* what;
        Lv2TestHost::SavedState restored;
        std::string wav, source; // what is saved afterwards, and plays
    } const cases[] = {
        {"source and file",
         {{kWav, {LV2_ATOM__Path, file}}, {kSource, {LV2_ATOM__String, "plik"}}},
         file,
         "plik"},
        {"a source, no file as an empty text",
         {{kWav, {LV2_ATOM__String, ""}}, {kSource, {LV2_ATOM__String, "hall"}}},
         "",
         "hall"},
        {"an empty source", {{kWav, {LV2_ATOM__Path, file}}, {kSource, {LV2_ATOM__String, ""}}}, file, ""},
        {"a source too long",
         {{kWav, {LV2_ATOM__Path, file}}, {kSource, {LV2_ATOM__String, tooLong}}},
         file,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lv2TestHost host(48000.0, true);
        ASSERT_EQ(host.restore({{kWav, path(folder.file("inny.wav"))}, {kSource, text("serafa")}}),
                  LV2_STATE_SUCCESS);
        ASSERT_EQ(host.restore(c.restored), LV2_STATE_SUCCESS);
        const Lv2TestHost::SavedState saved = host.save();
        EXPECT_EQ(saved.at(kWav).bytes, c.wav + '\0');
        EXPECT_EQ(saved.at(kSource).bytes, c.source + '\0');
        EXPECT_TRUE(lv2test::sameBits(play(host), renderer(c.source, c.wav)));
    }
}

// Some hosts restore a preset from their editor's thread while run() runs. Each restored value reaches the
// audio thread whole: every announcement is one of the restored values, never a mix of two, and the last
// restore is what patch:Get answers and what is saved. ThreadSanitizer watches this test in its build.
TEST_F(Lv2State, RestoreWhileBlocksRun) {
    const Lv2TestHost::SavedState states[] = {
        {{kWav, path(folder.file("odpowiedz.wav"))}, {kSource, text("plik")}},
        {{kWav, path(folder.file("inny katalog/dluzsza nazwa.wav"))}, {kSource, text("hall")}},
        {{kWav, text("")}, {kSource, text("")}},
    };
    Lv2TestHost host(48000.0, true);
    host.queuePatchGet(); // maps every URI the blocks use before the threads start
    host.activate();
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> outL(256), outR(256);
        for (int block = 0; !done.load(); block = (block + 1) % 100) {
            host.queuePatchGet();
            host.runBlock(in.lewy.data() + 256 * block, in.prawy.data() + 256 * block, outL.data(),
                          outR.data(), 256);
        }
    });
    standardError(folder.file("stderr.txt"), [&] { // the missing file is named there
        for (int i = 0; i < 29; ++i)               // ends with the second
            EXPECT_EQ(host.restore(states[i % 3]), LV2_STATE_SUCCESS);
    });
    done.store(true);
    audio.join();
    const size_t seen = host.notifications().size();
    host.queuePatchGet();
    host.runBlock(nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(host.notifications().size(), seen + 2);
    EXPECT_EQ(host.notifications()[seen].value, folder.file("inny katalog/dluzsza nazwa.wav"));
    EXPECT_EQ(host.notifications()[seen + 1].value, "hall");
    EXPECT_EQ(host.save().at(kSource).bytes, std::string("hall") + '\0');
    std::set<std::string> values;
    for (const Lv2TestHost::SavedState& state : states)
        for (const auto& property : state)
            values.insert(property.second.bytes.substr(0, property.second.bytes.size() - 1));
    values.insert(""); // before the first restore
    for (size_t i = 0; i < seen; ++i)
        EXPECT_EQ(values.count(host.notifications()[i].value), 1u) << host.notifications()[i].value;
}

// A FIFO, a device or a socket named as the response file, restored by the host, or set by patch:Set and
// applied on the module's own thread (with the host's worker offered or not): refused at once, named in a
// "[dpf] " line, and the church keeps playing. A FIFO once hung the host's main thread or the worker for
// ever, and removing the plug-in then waited on it.
TEST_F(Lv2State, SpecialFilesAreRefusedAtOnce) {
    const std::string fifo = folder.file("fifo.wav");
    ASSERT_TRUE(testy::utworzFifo(fifo));
    testy::GniazdoUnix socket(folder.file("gniazdo.wav"));
    ASSERT_TRUE(socket.gotowe());
    const render::Sygnal church = renderer("", "");
    for (const std::string& file : {fifo, std::string("/dev/zero"), folder.file("gniazdo.wav")}) {
        SCOPED_TRACE(file);
        const std::string line = "[dpf] state \"poglos_wav\": cannot open the file \"" + file + "\"\n";
        {
            SCOPED_TRACE("restored");
            Lv2TestHost host(48000.0, true);
            std::string err;
            ASSERT_TRUE(testy::konczySieSamo(
                [&] {
                    err = standardError(folder.file("stderr.txt"), [&] {
                        EXPECT_EQ(host.restore({{kWav, path(file)}, {kSource, text("plik")}}),
                                  LV2_STATE_SUCCESS);
                    });
                },
                {fifo}));
            EXPECT_NE(err.find(line), std::string::npos) << err;
            EXPECT_TRUE(lv2test::sameBits(play(host), church));
        }
        {
            SCOPED_TRACE("patch:Set, the host's worker offered");
            Lv2TestHost host(48000.0, true);
            host.activate();
            std::string err;
            ASSERT_TRUE(testy::konczySieSamo(
                [&] {
                    err = standardError(folder.file("stderr.txt"), [&] {
                        host.queuePatchSet(kWav, LV2_ATOM__Path, file + '\0');
                        host.queuePatchSet(kSource, LV2_ATOM__String, std::string("plik") + '\0');
                        host.runBlock(nullptr, nullptr, nullptr, nullptr, 0);
                        host.waitForWorker();
                    });
                },
                {fifo}));
            EXPECT_NE(err.find(line), std::string::npos) << err;
            EXPECT_EQ(host.save().at(kWav).bytes, file + '\0');
            EXPECT_TRUE(lv2test::sameBits(host.process(in), church));
        }
        SCOPED_TRACE("patch:Set, no worker offered, then the plug-in removed");
        ASSERT_TRUE(testy::konczySieSamo(
            [&] {
                Lv2TestHost host(48000.0, false);
                host.activate();
                host.queuePatchSet(kSource, LV2_ATOM__String, std::string("plik") + '\0');
                host.queuePatchSet(kWav, LV2_ATOM__Path, file + '\0');
                standardError(folder.file("stderr.txt"), [&] {
                    host.runBlock(nullptr, nullptr, nullptr, nullptr, 0);
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                    while (host.save().at(kWav).bytes != file + '\0' &&
                           std::chrono::steady_clock::now() < deadline)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                });
                EXPECT_EQ(host.save().at(kWav).bytes, file + '\0');
                EXPECT_TRUE(lv2test::sameBits(host.process(in), church));
            },
            {fifo}));
    }
}

class Lv2Patch : public Lv2State {};

// patch:Set only posts the change to the module's own worker (never to the host's, though offered); the
// worker applies it, a save waits for that, and the next blocks play it as the renderer does with those
// states.
TEST_F(Lv2Patch, SetGoesThroughTheWorker) {
    Lv2TestHost host(48000.0, true);
    host.activate();
    host.queuePatchSet(kWav, LV2_ATOM__Path, folder.file("odpowiedz.wav") + '\0');
    host.queuePatchSet(kSource, LV2_ATOM__String, std::string("plik") + '\0');
    host.runBlock(nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(host.scheduledWork(), 0u);
    ASSERT_EQ(host.notifications().size(), 2u);
    EXPECT_EQ(host.notifications()[0].property, kWav);
    EXPECT_EQ(host.notifications()[0].type, LV2_ATOM__Path);
    EXPECT_EQ(host.notifications()[0].value, folder.file("odpowiedz.wav"));
    EXPECT_EQ(host.notifications()[1].value, "plik");

    EXPECT_EQ(host.save().at(kWav).bytes, folder.file("odpowiedz.wav") + '\0');
    EXPECT_TRUE(lv2test::sameBits(host.process(in), renderer("plik", folder.file("odpowiedz.wav"))));
}

// Without the host's worker the module's own thread applies the change.
TEST_F(Lv2Patch, SetWithoutTheHostsWorker) {
    Lv2TestHost host(48000.0, false);
    host.activate();
    host.queuePatchSet(kSource, LV2_ATOM__String, std::string("hall") + '\0');
    host.runBlock(nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(host.scheduledWork(), 0u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (host.save().at(kSource).bytes != std::string("hall") + '\0' &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(host.save().at(kSource).bytes, std::string("hall") + '\0');
    EXPECT_TRUE(lv2test::sameBits(host.process(in), renderer("hall", "")));
}

// Changes arrive while blocks run: the module's own thread loads responses as the audio thread plays, and
// the last change wins.
TEST_F(Lv2Patch, SetsWhileBlocksRun) {
    Lv2TestHost host(48000.0, false);
    host.activate();
    std::vector<float> outL(256), outR(256);
    for (int block = 0; block < 40; ++block) {
        if (block % 4 == 0)
            host.queuePatchSet(kSource, LV2_ATOM__String,
                               std::string(block % 8 == 0 ? "hall" : "serafa") + '\0');
        host.runBlock(in.lewy.data() + 256 * block, in.prawy.data() + 256 * block, outL.data(), outR.data(),
                      256);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (host.save().at(kSource).bytes != std::string("serafa") + '\0' &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(host.save().at(kSource).bytes, std::string("serafa") + '\0');
}

// Waits (at most 20 s) until the saved states hold `file` and `source`, as the worker applies them.
bool waitForStates(Lv2TestHost& host, const std::string& file, const std::string& source) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const Lv2TestHost::SavedState saved = host.save();
        if (saved.count(kWav) == 1 && saved.at(kWav).bytes == file + '\0' &&
            saved.at(kSource).bytes == source + '\0')
            return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Without the host's worker, many sets waiting at once (more than any fixed queue would hold) are merged:
// the latest path and the latest source win, in the notifications, the saved state and the sound.
TEST_F(Lv2Patch, WaitingSetsMergeSoTheLatestPathAndSourceWin) {
    Lv2TestHost host(48000.0, false);
    host.activate();
    const std::string sources[] = {"hall", "serafa", "plik"};
    for (int i = 0; i < 30; ++i) {
        host.queuePatchSet(kWav, LV2_ATOM__Path, folder.file("inny" + std::to_string(i) + ".wav") + '\0');
        host.queuePatchSet(kSource, LV2_ATOM__String, sources[i % 3] + '\0');
    }
    host.queuePatchSet(kWav, LV2_ATOM__Path, folder.file("odpowiedz.wav") + '\0');
    host.queuePatchSet(kSource, LV2_ATOM__String, std::string("plik") + '\0');
    standardError(folder.file("stderr.txt"), [&] { // the missing files are named there
        host.runBlock(nullptr, nullptr, nullptr, nullptr, 0);
        ASSERT_TRUE(waitForStates(host, folder.file("odpowiedz.wav"), "plik"));
    });
    ASSERT_EQ(host.notifications().size(), 2u); // the latest value of each state, once
    EXPECT_EQ(host.notifications()[0].value, folder.file("odpowiedz.wav"));
    EXPECT_EQ(host.notifications()[1].value, "plik");
    host.deactivate(); // activation takes over what the worker prepared
    host.activate();
    EXPECT_TRUE(lv2test::sameBits(host.process(in), renderer("plik", folder.file("odpowiedz.wav"))));
}

// Hosts call instantiate, activate, run, deactivate and cleanup from threads of their choosing (each call
// alone), while the module's own worker applies the sets that run() posted. ThreadSanitizer watches this
// test in its build; the latest sets win once the worker is done.
TEST_F(Lv2Patch, HostThreadsAndTheOwnWorkerShareNothingUnguarded) {
    const auto onThread = [](const std::function<void()>& call) { std::thread(call).join(); };
    std::unique_ptr<Lv2TestHost> host;
    onThread([&] { host = std::make_unique<Lv2TestHost>(48000.0, false); });
    std::vector<float> outL(256), outR(256);
    const std::string sources[] = {"hall", "serafa", "plik", ""};
    for (int round = 0; round < 4; ++round) {
        onThread([&] { host->activate(); });
        onThread([&] {
            for (int block = 0; block < 12; ++block) {
                if (block % 3 == 0) {
                    host->queuePatchSet(kWav, LV2_ATOM__Path, folder.file("odpowiedz.wav") + '\0');
                    host->queuePatchSet(kSource, LV2_ATOM__String, sources[(round + block / 3) % 4] + '\0');
                }
                host->runBlock(in.lewy.data() + 256 * block, in.prawy.data() + 256 * block, outL.data(),
                               outR.data(), 256);
            }
        });
        onThread([&] { host->deactivate(); }); // the worker may still be applying a set
    }
    onThread([&] { host->activate(); });
    onThread([&] {
        host->queuePatchSet(kSource, LV2_ATOM__String, std::string("hall") + '\0');
        host->runBlock(nullptr, nullptr, nullptr, nullptr, 0);
    });
    onThread([&] { host->deactivate(); });
    ASSERT_TRUE(waitForStates(*host, folder.file("odpowiedz.wav"), "hall"));
    onThread([&] { host->activate(); });
    render::Sygnal played;
    onThread([&] { played = host->process(in); });
    EXPECT_TRUE(lv2test::sameBits(played, renderer("hall", "")));
    onThread([&] { host->deactivate(); });
    onThread([&] { host.reset(); });
}

// Malformed sets are dropped in run(): nothing is posted or announced, nothing changes, nothing crashes. A
// path of exactly the longest length is still taken.
TEST_F(Lv2Patch, MalformedSetsAreIgnored) {
    struct Case {
        const char* what;
        std::string property, type, bytes;
        size_t taken; // announced, and posted to the worker
    };
    const std::string longest(4095, 'a');
    const std::vector<Case> cases = {
        {"path as a string", kWav, LV2_ATOM__String, "/tmp/x.wav" + std::string(1, '\0'), 0},
        {"source as a path", kSource, LV2_ATOM__Path, "hall" + std::string(1, '\0'), 0},
        {"path as an integer", kWav, LV2_ATOM__Int, std::string(4, '\x01'), 0},
        {"path over the limit", kWav, LV2_ATOM__Path, longest + "a" + '\0', 0},
        {"path without its NUL", kWav, LV2_ATOM__Path, "/tmp/x.wav", 0},
        {"empty body", kWav, LV2_ATOM__Path, "", 0},
        {"unknown property", "https://zorvela.example/tembrio#inny", LV2_ATOM__String,
         "x" + std::string(1, '\0'), 0},
        {"path at the limit", kWav, LV2_ATOM__Path, "/" + longest.substr(1) + '\0', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lv2TestHost host(48000.0, true);
        host.activate();
        host.queuePatchSet(c.property, c.type, c.bytes);
        standardError(folder.file("stderr.txt"), [&] { // the worker names the missing file
            host.runBlock(nullptr, nullptr, nullptr, nullptr, 0);
            host.waitForWorker();
        });
        EXPECT_EQ(host.notifications().size(), c.taken);
        if (c.taken == 0) {
            // Nothing reached the plug-in: the sound is the default's, bit for bit.
            EXPECT_EQ(host.save().at(kWav).bytes, std::string(1, '\0'));
            EXPECT_TRUE(lv2test::sameBits(host.process(in), renderer("", "")));
        } else {
            // Taken: the plug-in keeps the path. Its file is missing, so the church response stays the
            // source and keeps playing undisturbed: the sound is still the default's, bit for bit.
            EXPECT_EQ(host.save().at(kWav).type, LV2_ATOM__Path);
            EXPECT_EQ(host.save().at(kWav).bytes, c.bytes);
            EXPECT_TRUE(lv2test::sameBits(host.process(in), renderer("", "")));
        }
    }
}

// patch:Get without a property answers both states; with one, that state only.
TEST_F(Lv2Patch, GetAnswersWithTheValues) {
    Lv2TestHost host(48000.0, true);
    ASSERT_EQ(host.restore({{kWav, path("/x/y.wav")}, {kSource, text("hall")}}), LV2_STATE_SUCCESS);
    host.activate();
    host.runBlock(nullptr, nullptr, nullptr, nullptr, 0); // the restored values are announced once
    ASSERT_EQ(host.notifications().size(), 2u);
    host.queuePatchGet();
    host.runBlock(nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(host.notifications().size(), 4u);
    EXPECT_EQ(host.notifications()[2].property, kWav);
    EXPECT_EQ(host.notifications()[2].type, LV2_ATOM__Path);
    EXPECT_EQ(host.notifications()[2].value, "/x/y.wav");
    EXPECT_EQ(host.notifications()[3].property, kSource);
    EXPECT_EQ(host.notifications()[3].type, LV2_ATOM__String);
    EXPECT_EQ(host.notifications()[3].value, "hall");
    host.queuePatchGet(kSource);
    host.runBlock(nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(host.notifications().size(), 5u);
    EXPECT_EQ(host.notifications()[4].property, kSource);
}

} // namespace
