#pragma once

// While it lives, the calling thread obeys file permissions even when running as
// root: the capabilities that override them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH)
// leave its effective set, and come back when it ends. Linux keeps capabilities per
// thread, so other threads of the test are not affected.
class TFileAccessLimit {
public:
  TFileAccessLimit();
  ~TFileAccessLimit();
  TFileAccessLimit(const TFileAccessLimit &) = delete;
  TFileAccessLimit &operator=(const TFileAccessLimit &) = delete;
  // False when the thread could not change its capabilities.
  bool Active() const { return FActive; }

private:
  bool FActive = false;
  unsigned FSaved[2] = {0, 0};
};
