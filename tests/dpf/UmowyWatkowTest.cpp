// The thread contracts of the framework's plug-in side as a debug build checks them: inside the audio
// callback (the role a format's callback holds, as the VST3 and LV2 modules do) a state set in real time, a
// deactivation or a change of rate or block size is reported; a state set there while processing offline,
// and every call outside the callback, is not. The framework is built with the tests' own settings: in a
// release build (NDEBUG) there is nothing to check, and the test says so and is skipped.
#include "PluginExporter.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using DISTRHO::PluginExporter;

TEST(UmowyWatkow, WywolaniaZWnetrzaBlokuZglaszane) {
#ifdef NDEBUG
    GTEST_SKIP() << "the thread checks are compiled only into debug builds";
#endif
    const struct {
        const char* nazwa;
        bool wBloku, offline;
        std::function<void(PluginExporter&)> wywolanie;
        bool zgloszone;
    } przypadki[] = {
        {"stan w czasie rzeczywistym", true, false,
         [](PluginExporter& w) { w.setState("poglos_zrodlo", "hall"); }, true},
        {"stan offline", true, true, [](PluginExporter& w) { w.setState("poglos_zrodlo", "hall"); }, false},
        {"stan poza blokiem", false, false, [](PluginExporter& w) { w.setState("poglos_zrodlo", "hall"); },
         false},
        {"wylaczenie", true, false, [](PluginExporter& w) { w.deactivate(); }, true},
        {"wylaczenie poza blokiem", false, false, [](PluginExporter& w) { w.deactivate(); }, false},
        {"czestotliwosc", true, false, [](PluginExporter& w) { w.setSampleRate(44100.0); }, true},
        {"rozmiar bloku", true, false, [](PluginExporter& w) { w.setBufferSize(256); }, true},
    };
    for (const auto& p : przypadki) {
        PluginExporter w(48000.0, 512);
        w.setOfflineProcessing(p.offline);
        w.activate();
        testing::internal::CaptureStderr();
        if (p.wBloku) {
            const DISTRHO::ThreadRoleScope blok(w.audioThreadRole());
            p.wywolanie(w);
        } else {
            p.wywolanie(w);
        }
        const std::string wyjscie = testing::internal::GetCapturedStderr();
        EXPECT_EQ(wyjscie.find("[dpf] assertion failure: \"!audioThread_.isHeldByCaller()") !=
                      std::string::npos,
                  p.zgloszone)
            << p.nazwa << ": " << wyjscie;
    }
}
