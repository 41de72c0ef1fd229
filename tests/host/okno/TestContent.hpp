// Window content for the window tests: draws a known pattern and records the events it gets. Main thread
// only.
#pragma once

#include "platform/PlatformWindow.hpp"

#include <vector>

// Paints a pattern computed from pixel position and seed, so a test can work out the expected
// colour of a pixel by itself, and logs input for later checks. Each mouse, motion or scroll
// handler fills in what is particular to its event, then record() adds the shared fields and
// appends the entry, so the log keeps arrival order.
struct RecordedEvent {
    enum Kind { Mouse, Motion, Scroll } kind;
    uint32_t button = 0;
    bool press = false;
    double x = 0, y = 0, dx = 0, dy = 0;
    uint32_t mod = 0, time = 0;
};

class TestContent : public DISTRHO::WindowContent {
  public:
    TestContent(uint32_t w, uint32_t h) : width(w), height(h) {}

    // The colour of pixel (x, y) for a given seed; opaque.
    static void pattern(uint32_t x, uint32_t y, uint8_t seed, uint8_t rgba[4]) {
        // The casts keep the low 8 bits: with seed 0, x = 60 gives 300, stored as 44.
        rgba[0] = uint8_t(x * 5 + seed);
        rgba[1] = uint8_t(y * 3 + seed / 2);
        rgba[2] = uint8_t(x ^ y);
        rgba[3] = 255;
    }

    uint32_t getWidth() const override { return width; }
    uint32_t getHeight() const override { return height; }
    void draw(DGL::PixelBuffer& target) override {
        target.resize(width, height);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                pattern(x, y, seed, target.pixel(x, y));
        ++draws;
    }
    void mouse(const DISTRHO::MouseEvent& ev) override {
        RecordedEvent r{RecordedEvent::Mouse};
        r.button = ev.button;
        r.press = ev.press;
        record(r, ev, ev.pos);
    }
    void motion(const DISTRHO::MotionEvent& ev) override { record({RecordedEvent::Motion}, ev, ev.pos); }
    void scroll(const DISTRHO::ScrollEvent& ev) override {
        RecordedEvent r{RecordedEvent::Scroll};
        r.dx = ev.delta.x;
        r.dy = ev.delta.y;
        record(r, ev, ev.pos);
    }

    uint32_t width, height;
    // Read at each draw(), so a new value shows only once the content is drawn again.
    uint8_t seed = 0;
    int draws = 0;
    std::vector<RecordedEvent> events;

  private:
    // Takes its own copy of `r`; fields the caller left alone keep their zero defaults.
    void record(RecordedEvent r, const DISTRHO::BaseEvent& ev, const DISTRHO::UIPoint& pos) {
        r.x = pos.x;
        r.y = pos.y;
        r.mod = ev.mod;
        r.time = ev.time;
        events.push_back(r);
    }
};
