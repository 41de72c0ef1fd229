#include "OpisPanelu.hpp"

// clang-format off
const OpisPanelu panele[liczbaPaneli] = {
    {"Korektor",  14,  70, 330, 122, 0,  3, {1, 2, 3, 0, 0, 0},   {"Dół", "Obecność", "Powietrze", "", "", ""}},
    {"De-esser",  354, 70, 162, 122, 4,  1, {5, 0, 0, 0, 0, 0},   {"Syczenie", "", "", "", "", ""}},
    {"Kompresor", 526, 70, 162, 122, 6,  1, {7, 0, 0, 0, 0, 0},   {"Wyrównanie", "", "", "", "", ""}},
    {"Ciepło",    698, 70, 168, 122, 8,  1, {9, 0, 0, 0, 0, 0},   {"Lampa", "", "", "", "", ""}},
    {"Dubler — z jednego głosu trzy",
                  14,  202, 400, 160, 10, 4, {11, 12, 13, 14, 0, 0},
                                                                  {"Szerokość", "Rozstrojenie", "Opóźnienie", "Ilość", "", ""}},
    {"Echo",      424, 202, 228, 160, 15, 3, {16, 17, 18, 0, 0, 0}, {"Czas", "Powtórzenia", "Ilość", "", "", ""}},
    {"Pogłos",    662, 202, 204, 160, 19, 2, {20, 21, 0, 0, 0, 0},  {"Wielkość", "Ilość", "", "", "", ""}},
};
// clang-format on
