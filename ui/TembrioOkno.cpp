#include "TembrioOkno.hpp"

TembrioOkno::TembrioOkno() : UI(880, 374) {}

void TembrioOkno::onNanoDisplay() {
    beginPath();
    rect(0, 0, 880, 374);
    fillColor(DGL::Color(92, 52, 26));
    fill();
}

void TembrioOkno::parameterChanged(uint32_t, float) {}

DISTRHO::UI* DISTRHO::createUI() {
    return new TembrioOkno();
}
