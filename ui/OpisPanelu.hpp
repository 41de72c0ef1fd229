// The seven effect panels of the editor: where each stands, its switch and its knobs. Plain data; the order
// is the drawing order and the hit-test order.
#pragma once

#include <cstdint>

struct OpisPanelu {
    const char* tytul;
    float x, y, w, h;        // design units (880 × 374)
    int32_t przelacznik;     // parameter index of the on/off switch
    int32_t liczbaGalek;     // at most 6
    int32_t galki[6];        // parameter indices; slots from liczbaGalek on hold 0
    const char* etykiety[6]; // knob labels; slots from liczbaGalek on are empty

    // Centre of knob j (0-based).
    float srodekX(int32_t j) const noexcept { return x + (w / float(liczbaGalek)) * (float(j) + 0.5f); }
    float srodekY() const noexcept { return y + 58.0f; }
};

constexpr uint32_t liczbaPaneli = 7;
extern const OpisPanelu panele[liczbaPaneli];
