/*
 * Move-only owner of a POSIX file descriptor, where -1 means none. reset closes any held
 * descriptor before taking the next one, and release hands the descriptor out without closing it.
 */
#pragma once

#include <unistd.h>

#include <utility>

// Owns a file descriptor and closes it when it goes.
class TUniqueFd {
public:
  TUniqueFd() = default;
  explicit TUniqueFd(int fd) : FFd(fd) {}
  ~TUniqueFd() { reset(); }
  TUniqueFd(TUniqueFd &&other) noexcept : FFd(other.release()) {}
  TUniqueFd &operator=(TUniqueFd &&other) noexcept {
    if (this != &other)
      reset(other.release());
    return *this;
  }
  TUniqueFd(const TUniqueFd &) = delete;
  TUniqueFd &operator=(const TUniqueFd &) = delete;

  int get() const { return FFd; }
  bool valid() const { return FFd >= 0; }
  int release() { return std::exchange(FFd, -1); }
  // Only a non-negative descriptor is closed, so resetting an empty owner never calls close.
  void reset(int fd = -1) {
    if (FFd >= 0)
      ::close(FFd);
    FFd = fd;
  }

private:
  int FFd = -1;
};
