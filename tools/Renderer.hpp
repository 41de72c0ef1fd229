// The command-line renderer's work, kept apart from main() so the tests can drive it: running a stereo signal
// through the plug-in object exactly as a host would, block by block from the input file (or the demo phrase)
// to the output file. Every message is Polish.
#pragma once

#include "FrazaDemo.hpp"
#include "Opcje.hpp"
#include "WejscieWav.hpp"
#include "WyjscieWav.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace render {

// Frames rendered for an input of `ramkiWejscia` frames: the input and `ogon` seconds after it.
uint64_t ramkiWyniku(uint64_t ramkiWejscia, double czestotliwosc, double ogon);

// Called now and then with the frames done and the frames in all.
using Postep = std::function<void(uint64_t zrobione, uint64_t razem)>;

// Runs the frames of `wejscie` (plus `opcje.ogon` seconds of silence) through a new plug-in object at the
// input's rate into `wyjscie`: states, then parameters in order, activation, blocks of `opcje.blok` frames,
// each read, run and handed on before the next. A change of `opcje.zmiany` applies at the frame nearest its
// time (a block is split there, as a host splits its cycle at an automation event), after the earlier ones.
// With `opcje.mono`, as the LV2 mono variant: one input, 0.5f * (L + R) of the input's sides (a mono file's
// one channel exactly), feeds both sides of the chain, and the output, 0.5f * (l + r) of the chain's two
// sides, is handed on as both sides (a mono WAV writes one). `postep` may be empty. Returns false with a
// Polish message on an option the plug-in refuses (unknown style) or when a block cannot be read or written.
// `ostrzezenia` collects Polish warnings (a reverb file that cannot be used, a value outside its range).
bool renderuj(ZrodloRamek& wejscie, const Opcje& opcje, UjscieRamek& wyjscie, std::string& blad,
              std::vector<std::string>& ostrzezenia, const Postep& postep = {});

// The same for a held signal into a held signal; `postep` gets the fraction done.
bool renderuj(const Sygnal& wejscie, const Opcje& opcje, Sygnal& wyjscie, std::string& blad,
              std::vector<std::string>& ostrzezenia, const std::function<void(double)>& postep = {});

// One render from file to file (`opcje.demo`: from the demo phrase): the input opened and checked, the
// output prepared, then the frames rendered into it and the file put in place. `przedRenderem` (may be
// empty) runs once both are open, with the frames to render and the rate. False with a Polish message;
// the destination is then untouched. Any thread: a batch runs one render per worker thread.
bool renderujPlik(const std::string& wejscie, const std::string& wyjscie, const Opcje& opcje,
                  std::string& blad, std::vector<std::string>& ostrzezenia, const Postep& postep = {},
                  const std::function<void(uint64_t ramki, double czestotliwosc)>& przedRenderem = {});

// The whole program; returns the exit status.
int uruchom(const std::vector<std::string>& argumenty);

// Many inputs into the folder `opcje.katalogWyjsciowy`, on `opcje.watki` threads (RenderWsadowy.cpp);
// returns the exit status.
int uruchomWsadowo(const Opcje& opcje);

} // namespace render
