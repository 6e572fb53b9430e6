#pragma once

#include "viewers/DBViewForm.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TPathBox;

// "Open With": hands the value to another program through a temporary file, either
// the desktop's program for the file's type ("system") or a program the user chose
// ("select"). The value changes only when the user loads the file back with the
// window's "Load" command.
class TExtDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TExtDBViewForm(QWidget *parent = nullptr);
  // The last temporary file goes with the view.
  ~TExtDBViewForm() override;

  QString Caption() const override { return QStringLiteral("Open With"); }

  QLineEdit *ExtensionBox() const { return FExtension; }
  TPathBox *ProgramBox() const { return FProgram; }
  TPathBox *FolderBox() const { return FFolder; }
  QListWidget *FormatList() const { return FFormats; }
  // "", "system" or "select".
  const QString &LaunchMode() const { return FLaunchMode; }
  // The folder read when the view was made; later changes apply to later views.
  const QString &TempFolder() const { return FTempFolder; }
  // The last temporary file written by "Open"; empty when none.
  const QString &LastTempFile() const { return FLastTempFile; }

  // "Show File Format List".
  void ShowFileFormatList();
  // A double click on a list entry: its extension and the program of its type.
  void ChooseFormat(const QString &entry);
  // "Open".
  void Open();
  // "Clear Temp File".
  void ClearTempFile();

  // Where the temporary folder is kept in the per-user store.
  static const QString kSettingsKey;
  static const QString kFolderValue;
  // The extension box's text as a file name ending: blanks dropped, a dot in
  // front; raises EGravelin when it would name another folder.
  static QString CleanExtension(const QString &text);

private:
  void ProgramChanged(const QString &text);
  void FolderChanged(const QString &text);
  void FormatDoubleClicked(QListWidgetItem *item);
  void ShowList(const QStringList &entries);
  // The value in a new file of the temporary folder with that ending; empty (and no
  // file) when the user cancelled the reading.
  QString WriteTempFile(const QString &extension);

  QLineEdit *FExtension = nullptr;
  TPathBox *FProgram = nullptr;
  TPathBox *FFolder = nullptr;
  QPushButton *FOpen = nullptr;
  QPushButton *FShowFormats = nullptr;
  QPushButton *FClear = nullptr;
  QListWidget *FFormats = nullptr;
  QString FTempFolder;
  QString FLastTempFile;
  QString FLaunchMode;
};
