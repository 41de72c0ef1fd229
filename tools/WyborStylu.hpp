// Choosing a style by what the user typed after --styl: the exact name, the name without regard to case,
// Polish diacritics, spaces and punctuation ("schola kosciol"), or a unique beginning of it ("hip").
#pragma once

#include <string>

namespace render {

// The name folded for comparison: lower case, Polish letters without diacritics, only letters and digits
// kept ("Disco / pop" → "discopop"). Other non-ASCII characters are kept as they are.
std::string zlozNazwe(const std::string& nazwa);

// Number of single-byte insertions, deletions, substitutions and swaps of two neighbours that turn `a` into
// `b`.
size_t odlegloscEdycyjna(const std::string& a, const std::string& b);

// Index of the style the text names, or −1 with a Polish message in `blad`: an ambiguous beginning lists the
// styles it fits, a text that fits none suggests the closest names. Main thread.
int wybierzStyl(const std::string& tekst, std::string& blad);

} // namespace render
