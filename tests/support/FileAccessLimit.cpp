/*
 * A scoped guard that drops the two file-permission override capabilities from the calling
 * thread's effective set through raw capget and capset calls, and puts the saved effective words
 * back when it ends; if either call fails in the constructor, it stays inactive and its destructor
 * does nothing.
 */
#include "support/FileAccessLimit.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr unsigned OverrideBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Version 3 fills two words: data[0] holds capabilities 0 to 31, data[1] the rest, so both
// override bits fall in data[0].
bool ReadCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool WriteCaps(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}
} // namespace

TFileAccessLimit::TFileAccessLimit() {
  __user_cap_data_struct data[2]{};
  if (!ReadCaps(data))
    return;
  FSaved[0] = data[0].effective;
  FSaved[1] = data[1].effective;
  data[0].effective &= ~OverrideBits;
  FActive = WriteCaps(data);
}

TFileAccessLimit::~TFileAccessLimit() {
  if (!FActive)
    return;
  __user_cap_data_struct data[2]{};
  if (!ReadCaps(data))
    return;
  // The current sets are read again so that only the effective words change.
  data[0].effective = FSaved[0];
  data[1].effective = FSaved[1];
  WriteCaps(data);
}
