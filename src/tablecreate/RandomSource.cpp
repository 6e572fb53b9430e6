/*
 * Draws uniform integers from a Mersenne twister; a maxValue of zero or less gives 0 without
 * drawing.
 */
#include "tablecreate/RandomSource.h"

TSeededRandomSource::TSeededRandomSource() : FEngine(std::random_device{}()) {}

TSeededRandomSource::TSeededRandomSource(std::uint32_t seed) : FEngine(seed) {}

int TSeededRandomSource::Next(int maxValue) {
  if (maxValue <= 0)
    return 0;
  return std::uniform_int_distribution<int>(0, maxValue)(FEngine);
}
