// Test helpers for the reverb in real-time processing: the engine of a plug-in object, blocks of a fixed
// test signal, waiting until the worker has nothing left to do, and the comparison of two engines' responses.
#pragma once

#include "PluginExporter.hpp"
#include "Tembrio.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace testy {

inline Tembrio& tembrioZ(DISTRHO::PluginExporter& w) {
    return *static_cast<Tembrio*>(w.getPlugin());
}
inline const Tor& silnikZ(const DISTRHO::PluginExporter& w) {
    return static_cast<const Tembrio*>(w.getPlugin())->tor();
}

// Block k of a voice-like test signal, the same for every instance.
inline void sygnal(uint64_t k, uint32_t n, std::vector<float>& l, std::vector<float>& p) {
    l.resize(n);
    p.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        const double t = double(k * n + i);
        l[i] = float(0.3 * std::sin(0.031 * t) * (0.6 + 0.4 * std::sin(0.0007 * t)));
        p[i] = float(0.25 * std::sin(0.017 * t + 1.0));
    }
}

// One block of the test signal through `w`; the outputs land in wyL and wyP.
inline void blok(DISTRHO::PluginExporter& w, uint64_t k, uint32_t n, std::vector<float>& wyL,
                 std::vector<float>& wyP) {
    std::vector<float> l, p;
    sygnal(k, n, l, p);
    wyL.resize(n);
    wyP.resize(n);
    const float* we[2] = {l.data(), p.data()};
    float* wy[2] = {wyL.data(), wyP.data()};
    w.run(we, wy, n);
}

// Main thread, with no other thread running blocks: runs blocks until the worker has nothing left to do and
// no built state waits for a block. At least one block runs, so the last parameter changes reach the worker.
inline ::testing::AssertionResult uspokoj(DISTRHO::PluginExporter& w, uint32_t n = 256) {
    std::vector<float> wyL, wyP;
    PrzekazaniePoglosu& p = tembrioZ(w).przekazanie();
    for (int i = 0; i < 10000; ++i) {
        blok(w, 0, n, wyL, wyP);
        if (!p.czekajNaBezczynnosc(120.0))
            return ::testing::AssertionFailure() << "the worker never got idle";
        if (!p.czekaNaBlok()) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "a state kept waiting for a block";
}

// The two engines run the same response: the same kind (recording or church, with its size), the same
// partition count, head and spectra, bit for bit.
inline ::testing::AssertionResult takaSamaOdpowiedz(const Tor& a, const Tor& b) {
    if (a.odpowiedzZaladowana != b.odpowiedzZaladowana)
        return ::testing::AssertionFailure()
               << "recording " << a.odpowiedzZaladowana << " against " << b.odpowiedzZaladowana;
    if (!a.odpowiedzZaladowana && a.pamiecWielkosci != b.pamiecWielkosci)
        return ::testing::AssertionFailure()
               << "church for size " << a.pamiecWielkosci << " against " << b.pamiecWielkosci;
    const Splot::Przygotowanie* pa = a.splot.przygotowanie();
    const Splot::Przygotowanie* pb = b.splot.przygotowanie();
    if (pa == nullptr || pb == nullptr)
        return ::testing::AssertionFailure()
               << "no response prepared (" << (pa != nullptr) << ", " << (pb != nullptr) << ")";
    if (pa->P != pb->P) return ::testing::AssertionFailure() << pa->P << " partitions against " << pb->P;
    if (pa->czestotliwosc != pb->czestotliwosc)
        return ::testing::AssertionFailure()
               << "scaled for " << pa->czestotliwosc << " Hz against " << pb->czestotliwosc;
    if (pa->glowaAktywna != pb->glowaAktywna || std::memcmp(pa->glowaL, pb->glowaL, sizeof pa->glowaL) != 0 ||
        std::memcmp(pa->glowaR, pb->glowaR, sizeof pa->glowaR) != 0)
        return ::testing::AssertionFailure() << "heads differ";
    if (pa->widma.size() != pb->widma.size() ||
        std::memcmp(pa->widma.data(), pb->widma.data(), pa->widma.size() * sizeof(double)) != 0)
        return ::testing::AssertionFailure() << "partition spectra differ";
    return ::testing::AssertionSuccess();
}

} // namespace testy
