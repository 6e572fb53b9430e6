#pragma once

#include "ui/TaskTransferForm.h"

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TFieldTypesInfo;
class TLobExportSession;
class TRadioGroup;

// "Export Lob": writes a LOB column to one file per row, the rows coming from a
// table (with a condition) or from a query, through an export task that it can
// save and load.
class TLobExportForm : public TTaskTransferForm {
public:
  explicit TLobExportForm(QWidget *parent = nullptr);
  ~TLobExportForm() override;

  void SelectTable(const QString &schema, const QString &table);
  void ShowTask() override;
  void FillTask() override;
  bool ValidateInput() override;

  void cbTableChange() override;
  void btnExportClick();
  // The target folder's files against its manifest and the rows' values against
  // the files, in the output area.
  void btnVerifyClick();
  void rgFromTypeClick();
  // edtExt is enabled exactly when "Custom" is chosen.
  void rgExtClick();
  void btnShowLobClick();

  TLobExportSession &Task() const { return *FTask; }

private:
  // The lists from a field-types object; the name lists offer LOB columns too when
  // the setting UseLobValueAsName is on.
  void FillLists(const TFieldTypesInfo &info);
  // The lists from the columns of a statement.
  void FillListsFromSql(const QString &sql);
  // The query text trimmed, one final ";" removed.
  QString QueryText() const;
  void BrowseSaveTo();

  TRadioGroup *FFromType = nullptr;
  QWidget *FTableRows = nullptr;
  QWidget *FQueryRows = nullptr;
  QPlainTextEdit *FWhere = nullptr;
  QPlainTextEdit *FQuery = nullptr;
  TRadioGroup *FNameType = nullptr;
  QComboBox *FNameField = nullptr;
  TRadioGroup *FExtType = nullptr;
  QComboBox *FExtField = nullptr;
  QLineEdit *FExt = nullptr;
  QLineEdit *FSaveTo = nullptr;
  TRadioGroup *FSubFolders = nullptr;
  QSpinBox *FSubCount = nullptr;
  QComboBox *FSubField = nullptr;
  QPushButton *FExport = nullptr;
  QPushButton *FVerify = nullptr;
  QCheckBox *FManifest = nullptr;
  QCheckBox *FSkipExisting = nullptr;
  QPushButton *FSave = nullptr;
  TLobExportSession *FTask; // the base owns it
};
