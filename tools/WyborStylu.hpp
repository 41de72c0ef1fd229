// Choosing a style by what the user typed after --styl: the exact name, the name without regard to case,
// Polish diacritics, spaces and punctuation ("schola kosciol"), or a unique beginning of it ("hip").
#pragma once

#include "plugin/Styl.hpp"

#include <string>

namespace render {

using ::zlozNazwe; // the style table's folding (plugin/Styl.hpp)

// Number of single-byte insertions, deletions, substitutions and swaps of two neighbours that turn `a` into
// `b`.
size_t odlegloscEdycyjna(const std::string& a, const std::string& b);

// Index of the style the text names, or −1 with a Polish message in `blad`: an ambiguous beginning lists the
// styles it fits, a text that fits none suggests the closest names. Main thread.
int wybierzStyl(const std::string& tekst, std::string& blad);

} // namespace render
