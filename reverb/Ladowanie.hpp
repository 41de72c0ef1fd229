// Choosing, reading and conditioning the recorded reverb responses (main thread; may take long).
#pragma once

#include "OdpowiedzImpulsowa.hpp"

#include <string>

enum class ZrodloPoglosu { koscielna, sala, plik };

// The source that follows from the states "poglos_zrodlo" and "poglos_wav". Main thread (loader, editor).
ZrodloPoglosu zrodloEfektywne(const std::string& zrodlo, const std::string& sciezkaWav);

// "serafa", "hall" or "plik:" + path.
std::string kluczZrodla(ZrodloPoglosu zrodlo, const std::string& sciezkaWav);

// Fills `wynik` with the response of a recorded source at the engine rate (read, resampled, trimmed).
// Returns false and leaves `wynik` empty when the church response is to play instead (church source, a file
// that failed, a silent recording); `powod`, when given, receives a Polish reason for a failure (empty for
// the church source). Main thread; reads up to 200 MiB and resamples, so it may take long.
bool zbudujOdpowiedz(ZrodloPoglosu zrodlo, const std::string& sciezkaWav, double czestotliwoscSilnika,
                     OdpowiedzImpulsowa& wynik, std::string* powod = nullptr);
