// The plug-in object: its description to the framework, the parameter values shared between threads, the
// two text states, the loader of impulse responses and the audio callback that runs the chain. Responses
// reach the engine through `PrzekazaniePoglosu`.
#pragma once

#include "DistrhoPlugin.hpp"
#include "OpisParametru.hpp"
#include "PrzekazaniePoglosu.hpp"
#include "dsp/Tor.hpp"

#include <atomic>
#include <string>

class Tembrio : public DISTRHO::Plugin {
  public:
    Tembrio();           // main thread
    ~Tembrio() override; // main thread

    // Loads the response the two states ask for and posts it towards the engine; skipped when its key is
    // unchanged unless `wymus`. Main thread; may take long.
    void zaladujOdpowiedz(bool wymus);

    // Main thread: the last load gave a usable recording (false: the church response plays). The engine
    // takes it at the next block offline, a few blocks later in real-time processing.
    bool czyNagranie() const noexcept { return nagranie_; }

    // For tests and the renderer: the engine (touch only while no block runs).
    const Tor& tor() const noexcept { return tor_; }
    // For tests and benchmarks: the reverb's hand-off (see PrzekazaniePoglosu: waiting for an idle worker).
    PrzekazaniePoglosu& przekazanie() noexcept { return przekazanie_; }

  protected:
    const char* getName() const override;
    const char* getLabel() const override;
    const char* getDescription() const override;
    const char* getMaker() const override;
    const char* getHomePage() const override;
    const char* getLicense() const override;
    uint32_t getVersion() const override;
    int64_t getUniqueId() const override;
    int64_t getBrandId() const override;
    uint32_t getAudioPortCount(bool input) const override;

    // Identity and description: main thread.
    void initParameter(uint32_t index, DISTRHO::Parameter& parameter) override;
    void initState(uint32_t index, DISTRHO::State& state) override;

    float getParameterValue(uint32_t index) const override;
    void setParameterValue(uint32_t index, float value) override;
    void setState(const char* key, const char* value) override;
    bool isRecordingLoaded() const override; // czyNagranie()

    void activate() override;                                                  // main thread
    void restart() override;                                                   // any thread, no block running
    void offlineProcessingChanged() override;                                  // audio thread, block start
    void run(const float** inputs, float** outputs, uint32_t frames) override; // audio thread
    void sampleRateChanged(double newSampleRate) override;                     // main thread

  private:
    void zastosujParametry() noexcept;
    void przygotuj();

    Tor tor_;
    std::atomic<float> wartosci[liczbaParametrow];
    std::atomic<bool> zmianaParametrow{true};
    PrzekazaniePoglosu przekazanie_;
    std::string sciezkaWav;
    std::string zrodlo;
    std::string kluczOdpowiedzi{"?"};
    bool nagranie_ = false;
};
