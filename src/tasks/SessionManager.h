#pragma once

class TLogonBatchFileCreator;

// Asks whether unsaved tasks are to be saved, and saves them.
// Start-up placeholder until task sessions exist.
class TSessionManager {
public:
  explicit TSessionManager(TLogonBatchFileCreator *batchFileCreator) : BatchFileCreator(batchFileCreator) {}
  TLogonBatchFileCreator *BatchFileCreator; // not owned
};
