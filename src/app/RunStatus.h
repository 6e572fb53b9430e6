#pragma once

// Exit status of a command-line run, so a scheduler can tell the outcome.
enum TRunStatus : int {
  rsDone = 0,          // the run did all it was asked
  rsFailed = 1,        // no logon, task or SQL file missing or invalid, a run that raised
  rsRecordsFailed = 2, // a task ran but some records failed
};

// The worse of two outcomes: failure beats failed records beats success.
inline TRunStatus WorseStatus(TRunStatus a, TRunStatus b) {
  auto rank = [](TRunStatus s) { return s == rsFailed ? 2 : s == rsRecordsFailed ? 1 : 0; };
  return rank(a) >= rank(b) ? a : b;
}
