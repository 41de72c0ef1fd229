// Test signals for the benchmarks.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

// n samples of uniform noise in −0.5 … 0.5, the same for the same seed.
inline std::vector<float> szum(size_t n, uint32_t ziarno) {
    std::mt19937 gen(ziarno);
    std::uniform_real_distribution<float> rozklad(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = rozklad(gen);
    return v;
}
