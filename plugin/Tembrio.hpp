// The plug-in object: its description to the framework, the parameter values shared between threads, the
// two text states, the hand-off of impulse responses and the audio callback that runs the chain.
#pragma once

#include "DistrhoPlugin.hpp"
#include "OpisParametru.hpp"
#include "dsp/Tor.hpp"
#include "reverb/OdpowiedzImpulsowa.hpp"

#include <atomic>
#include <string>

class Tembrio : public DISTRHO::Plugin {
  public:
    Tembrio();           // main thread
    ~Tembrio() override; // main thread

    // Loads the response the two states ask for and posts it to the audio thread; skipped when its key is
    // unchanged unless `wymus`. Main thread; may take long.
    void zaladujOdpowiedz(bool wymus);

    // For tests and the renderer: the engine (touch only while no block runs).
    const Tor& tor() const noexcept { return tor_; }

  protected:
    const char* getLabel() const override;
    const char* getDescription() const override;
    const char* getMaker() const override;
    const char* getHomePage() const override;
    const char* getLicense() const override;
    uint32_t getVersion() const override;

    void initParameter(uint32_t index, DISTRHO::Parameter& parameter) override;
    void initState(uint32_t index, DISTRHO::State& state) override;

    float getParameterValue(uint32_t index) const override;
    void setParameterValue(uint32_t index, float value) override;
    void setState(const char* key, const char* value) override;

    void activate() override;
    void run(const float** inputs, float** outputs, uint32_t frames) override;
    void sampleRateChanged(double newSampleRate) override;

  private:
    void zastosujParametry() noexcept;
    void przygotuj();

    Tor tor_;
    std::atomic<float> wartosci[liczbaParametrow];
    std::atomic<bool> zmianaParametrow{true};
    std::atomic<OdpowiedzImpulsowa*> nowaOdpowiedz{nullptr};
    std::atomic<OdpowiedzImpulsowa*> zuzytaOdpowiedz{nullptr};
    std::string sciezkaWav;
    std::string zrodlo;
    std::string kluczOdpowiedzi{"?"};
};
