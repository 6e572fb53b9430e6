#pragma once

#include "ui/TaskTransferForm.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TLobImportSession;
class TRadioGroup;

// "Import Lob": loads the files of a folder into a LOB column, one row per file,
// through an import task that it can save and load.
class TLobImportForm : public TTaskTransferForm {
public:
  explicit TLobImportForm(QWidget *parent = nullptr);
  ~TLobImportForm() override;

  void SelectTable(const QString &schema, const QString &table);
  void ShowTask() override;
  void FillTask() override;
  bool ValidateInput() override;

  void cbTableChange() override;
  void btnImportClick();
  // What the import would do with each file, in the output area; nothing is written.
  void btnPreviewClick();
  void rgExtClick();
  void chkFolderFieldClick();

  TLobImportSession &Task() const { return *FTask; }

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
  QPushButton *FPreview = nullptr;
  QPushButton *FSave = nullptr;
  TLobImportSession *FTask; // the base owns it
};
