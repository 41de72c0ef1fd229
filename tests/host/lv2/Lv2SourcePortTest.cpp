// The reverb source as a control port ("zrodlo": 0 Serafa, 1 Hall, 2 Plik), in step with the state
// "poglos_zrodlo". A port chosen before activation plays from the first block, as a host that keeps only
// port values applies an effect; a port changed while running goes to the module's worker as a patch:Set
// would (never to the host's, which this host offers); a port value that names the current source (the
// editor's echo of an announcement) sets nothing; a patch:Set in the same block wins over the port; after a
// restore the state wins over a port left behind.
#include "Lv2TestHost.hpp"
#include "Lv2TestSignals.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <lv2/atom/atom.h>

namespace {

using lv2test::kWav;
using lv2test::kSource;

using lv2test::text;

class Lv2SourcePort : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        lv2test::writeResponse(folder.file("odpowiedz.wav"));
    }
    render::Sygnal renderer(const std::string& source, const std::string& file = "") {
        render::Opcje options;
        options.zrodlo = source;
        options.ir = file;
        return lv2test::rendered(in, options);
    }
    static std::string saved(Lv2TestHost& host) {
        const std::string bytes = host.save().at(kSource).bytes;
        return bytes.substr(0, bytes.size() - 1);
    }
    lv2test::TemporaryFolder folder;
    const render::Sygnal in = lv2test::input();
};

// Set before the plug-in runs (before its first activation, or between a deactivation and the next
// activation), the port's source is the state and plays from the first sample. With a file and the default
// source the file plays already: Plik on the port names it and changes nothing.
TEST_F(Lv2SourcePort, ChosenBeforeRunningPlaysFromTheFirstBlock) {
    struct Case {
        float port;
        bool file;
        bool cycled; // activated and deactivated before the port is set
        std::string source;
    } const cases[] = {{1.0f, false, false, "hall"}, {1.0f, false, true, "hall"},
                       {2.0f, true, true, ""},       {1.0f, true, true, "hall"},
                       {1.4f, false, false, "hall"}, {7.0f, false, true, "plik"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.port) + (c.cycled ? ", after a deactivation" : "") +
                     (c.file ? ", with a file" : ""));
        Lv2TestHost host(48000.0, true);
        const std::string file = c.file ? folder.file("odpowiedz.wav") : "";
        if (c.file) { // the file alone, as a state, restored with the port at its default
            ASSERT_EQ(host.restore({{kWav, {LV2_ATOM__Path, file + '\0'}}}), LV2_STATE_SUCCESS);
        }
        if (c.cycled) {
            host.activate();
            host.deactivate();
        }
        host.setControl("zrodlo", c.port);
        host.activate();
        EXPECT_TRUE(lv2test::sameBits(host.process(in), renderer(c.source, file)));
        EXPECT_EQ(saved(host), c.source);
        EXPECT_EQ(host.scheduledWork(), 0u);
    }
}

// While running: a port change is a patch:Set through the worker and is announced; the same value again,
// or a value naming the source already chosen, sets nothing (announces nothing); a patch:Set in the same
// block wins; NaN is ignored.
TEST_F(Lv2SourcePort, WhileRunningThroughTheWorkerWithoutEchoes) {
    Lv2TestHost host(48000.0, true);
    host.activate();
    std::vector<float> outL(256), outR(256);
    const auto block = [&] { host.runBlock(in.lewy.data(), in.prawy.data(), outL.data(), outR.data(), 256); };
    block();
    const size_t before = host.notifications().size();
    host.setControl("zrodlo", 1.0f);
    block();
    ASSERT_EQ(host.notifications().size(), before + 1);
    EXPECT_EQ(host.notifications().back().property, kSource);
    EXPECT_EQ(host.notifications().back().value, "hall");
    EXPECT_EQ(saved(host), "hall");

    struct Step {
        const char* what;
        float port;
        const char* patch;    // a patch:Set of the source in the same block, or null
        size_t announced;     // notifications of the block that sets the port
        const char* source;   // saved afterwards
    } const steps[] = {
        {"unchanged port", 1.0f, nullptr, 0, "hall"},
        {"the editor's set, then its echo on the port", 0.0f, "serafa", 0, "serafa"},
        {"a port value naming the same source", 0.2f, nullptr, 0, "serafa"},
        {"NaN", std::nanf(""), nullptr, 0, "serafa"},
        {"port and patch:Set in one block: the patch:Set wins", 1.0f, "plik", 1, "plik"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.patch != nullptr) {
            // The editor's patch:Set goes first; the host's port follows in the next block, as the editor
            // writes it after the announcement.
            if (std::string(s.what).find("echo") != std::string::npos) {
                host.queuePatchSet(kSource, LV2_ATOM__String, std::string(s.patch) + '\0');
                block();
                host.setControl("zrodlo", s.port);
            } else {
                host.setControl("zrodlo", s.port);
                host.queuePatchSet(kSource, LV2_ATOM__String, std::string(s.patch) + '\0');
            }
        } else {
            host.setControl("zrodlo", s.port);
        }
        const size_t announced = host.notifications().size();
        block();
        EXPECT_EQ(host.notifications().size() - announced, s.announced);
        if (s.announced > 0) {
            EXPECT_EQ(host.notifications().back().value, s.source);
        }
        EXPECT_EQ(saved(host), s.source);
    }
    EXPECT_EQ(host.scheduledWork(), 0u);
}

// A restore wins over a port the host did not bring in step (a session saved before the port existed, a
// preset with the state alone), also when the host sets the port after restoring; the next change of the
// port counts again.
TEST_F(Lv2SourcePort, RestoredStateWinsOverThePort) {
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "restored while running" : "restored before activation");
        Lv2TestHost host(48000.0, true);
        host.setControl("zrodlo", 0.0f);
        std::vector<float> outL(256), outR(256);
        const auto block = [&] {
            host.runBlock(in.lewy.data(), in.prawy.data(), outL.data(), outR.data(), 256);
        };
        if (running) {
            host.activate();
            block();
        }
        ASSERT_EQ(host.restore({{kSource, text("hall")}}), LV2_STATE_SUCCESS);
        host.setControl("zrodlo", 2.0f); // left behind by the host
        if (!running) {
            host.activate();
            EXPECT_TRUE(lv2test::sameBits(host.process(in), renderer("hall")));
        } else {
            block();
        }
        EXPECT_EQ(saved(host), "hall");
        host.setControl("zrodlo", 0.0f);
        block();
        EXPECT_EQ(saved(host), "serafa");
        EXPECT_EQ(host.scheduledWork(), 0u);
    }
}

} // namespace
