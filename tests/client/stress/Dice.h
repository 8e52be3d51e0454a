// Random choices. Each thread has a generator of its own, so that choosing orders no thread after another.
// Two choices in the arguments of one call are made in an order that the compiler picks: make them apart, so that a
// seed makes the same calls whichever compiler built the test.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>

namespace kro::test {

inline std::minstd_rand& Dice() {
    thread_local std::minstd_rand t_dice;
    return t_dice;
}

inline void SeedDice(uint32_t uSeed, uint32_t uThread) {
    std::seed_seq sequence{uSeed, uThread};
    Dice().seed(sequence);
}

inline uint32_t Below(size_t uLimit) {
    return static_cast<uint32_t>((Dice()() >> 4) % uLimit);
}

inline bool OneIn(uint32_t uCount) {
    return Below(uCount) == 0;
}

template <typename T>
T AnyOf(std::initializer_list<T> values) {
    return values.begin()[Below(values.size())];
}

}  // namespace kro::test
