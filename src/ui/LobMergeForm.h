#pragma once

#include "ui/TransferForm.h"

class QLineEdit;
class TLobMerger;

// "Merge LOBs to a file": appends a LOB column's values of a table's rows to one file.
class TLobMergeForm : public TTransferForm {
public:
  explicit TLobMergeForm(QWidget *parent = nullptr);
  ~TLobMergeForm() override;

  bool ValidateInput();
  void cbTableChange() override;
  void btnStopClick() override;
  // Runs the merge; an error reaches the application's error display.
  void btnSaveClick();
  bool LastRunResult() const { return FLastResult; }

private:
  void BrowseSaveFile();

  QPlainTextEdit *FWhere = nullptr;
  QLineEdit *FSaveFile = nullptr;
  QPushButton *FSave = nullptr;
  TLobMerger *FMerger = nullptr; // the running merge's, while one runs
  bool FLastResult = false;
};
