// The renderer's second mode: draws the editor window in a chosen state into a PNG, without any window. The
// editor is driven through UIExporter exactly as a host drives it (values through parameterChanged, states
// through stateChanged); only what the window shows apart from those (the flip, the about page, the style
// list) is set directly. Every message is Polish.
#pragma once

#include "Opcje.hpp"
#include "dgl/NanoVG.hpp"

#include <string>
#include <vector>

namespace render {

// Draws one frame of a new editor in the state the options give into `obraz` (sized by the editor).
void rysujOkno(const OpcjeOkna& opcje, DGL::PixelBuffer& obraz);

// The whole window mode; returns the exit status.
int uruchomOkno(const std::vector<std::string>& argumenty);

} // namespace render
