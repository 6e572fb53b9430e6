#pragma once

#include <cstdint>
#include <random>

// Where the table creator draws the number that tells apart two index names that
// came out equal. Tests seed it (or replace it) to get a known sequence.
class TRandomSource {
public:
  virtual ~TRandomSource() = default;
  // A number from 0 to maxValue, both included.
  virtual int Next(int maxValue) = 0;
};

// A Mersenne twister, seeded from the system's entropy unless a seed is given.
class TSeededRandomSource : public TRandomSource {
public:
  TSeededRandomSource();
  explicit TSeededRandomSource(std::uint32_t seed);
  int Next(int maxValue) override;

private:
  std::mt19937 FEngine;
};
