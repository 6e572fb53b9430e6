#pragma once

class TLogonBatchFileCreator;

// Asks whether unsaved tasks are to be saved, and saves them. The save dialog comes
// with the windows; the manager already holds the batch-file creator it hands on.
class TSessionManager {
public:
  explicit TSessionManager(TLogonBatchFileCreator *batchFileCreator) : BatchFileCreator(batchFileCreator) {}
  TLogonBatchFileCreator *BatchFileCreator; // not owned
};
