#pragma once

#include "ui/TransferForm.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TLobImportSession;
class TLobImportSessionExecutor;
class TRadioGroup;

// "Import Lob": loads the files of a folder into a LOB column, one row per file,
// through an import task that it can save and load.
class TLobImportForm : public TTransferForm {
public:
  explicit TLobImportForm(QWidget *parent = nullptr);
  ~TLobImportForm() override;

  void SelectTable(const QString &schema, const QString &table);
  // Loads the task from file, then shows it.
  void LoadTask(const QString &fileName);
  void ShowTask();
  // Copies the controls into the task.
  void FillTask();
  // The checks before a run; the first failure shows its message and answers false.
  bool ValidateInput();

  void cbTableChange() override;
  void btnStopClick() override;
  void btnImportClick();
  void btnSaveClick();
  void rgExtClick();
  void chkFolderFieldClick();

  TLobImportSession &Task() const { return *FTask; }
  // Whether the last run succeeded.
  bool LastRunResult() const { return FLastResult; }

protected:
  void FormCloseQuery() override;

private:
  void BrowseLoadFolder();

  QComboBox *FNameField = nullptr;
  QComboBox *FFolderField = nullptr;
  QLineEdit *FLoadFolder = nullptr;
  QLineEdit *FExt = nullptr;
  QCheckBox *FIncludeSubFolder = nullptr;
  QCheckBox *FIncludeNameExt = nullptr;
  QCheckBox *FHasFolderField = nullptr;
  TRadioGroup *FImportType = nullptr;
  TRadioGroup *FExtType = nullptr;
  QPushButton *FImport = nullptr;
  QPushButton *FSave = nullptr;
  std::unique_ptr<TLobImportSession> FTask;
  std::unique_ptr<TLobImportSessionExecutor> FExecutor;
  bool FLastResult = false;
};
