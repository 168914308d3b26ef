// The general-purpose generator reseeded from the clock, for random seeds.
// It is separate from the simulation generator and leaves its states alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>

namespace rhox::ui {

// A uniform integer k with 0 <= k < 10000000, from a generator seeded afresh
// from the clock at each call.
inline int ClockSeededSeed() {
    const auto ticks = static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::seed_seq seq{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    std::mt19937 gen(seq);
    return std::uniform_int_distribution<int>(0, 9999999)(gen);
}

}  // namespace rhox::ui
