#pragma once

// Shared pieces of the fuzz targets: a private home for the per-user store, text
// from raw bytes, and a check that aborts (so the fuzzer keeps the input) when a
// property does not hold.

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

// Points HOME and the XDG folders at a private temporary folder, once.
void UsePrivateHome();
// A folder inside the private home for files a target writes.
QString FuzzWorkFolder();
// Writes bytes to a file in the work folder and answers its path.
QString WriteWorkFile(const QString &name, const QByteArray &bytes);

inline QString TextOf(const std::string &bytes) {
  return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

#define FUZZ_CHECK(condition, what)                                                                          \
  do {                                                                                                       \
    if (!(condition)) {                                                                                      \
      std::fprintf(stderr, "property failed: %s (%s)\n", what, #condition);                                  \
      std::abort();                                                                                          \
    }                                                                                                        \
  } while (0)
