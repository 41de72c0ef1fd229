// The plug-in state the options ask for (--ir, --zrodlo, --styl, --ustaw), handed over in one order to
// whatever takes it: the plug-in object in the audio mode, the editor in the window mode.
#pragma once

#include "Opcje.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace render {

// The reverb source the options ask for: --zrodlo, else the style's; empty for neither.
std::string zrodloZOpcji(const Opcje& opcje);

// Hands the state over as a host restoring a project does: the states first (the file, then the source),
// then the style's values, then the single values in the order given. False with a Polish message, before
// anything is handed over, for a style that does not exist; stops at a symbol no parameter has.
// `ostrzezenia` gets a Polish warning for the source "plik" without a file and for each value outside its
// parameter's range (handed over as it is). On the thread that owns the receiver: the editor's main thread,
// or a render's own thread for its plug-in object.
bool ustawStan(const Opcje& opcje, const std::function<void(const char* klucz, const char* wartosc)>& stan,
               const std::function<void(uint32_t indeks, float wartosc)>& parametr, std::string& blad,
               std::vector<std::string>& ostrzezenia);

} // namespace render
