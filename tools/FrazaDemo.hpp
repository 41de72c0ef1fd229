// The renderer's built-in input (--demo).
#pragma once

#include "Sygnal.hpp"

namespace render {

// The built-in test phrase: a few seconds of a synthetic sung voice with sibilants, at 48 kHz.
Sygnal frazaDemo();

} // namespace render
