/*
 * Implements the "Open With" view: an extension box, a program box, a temporary-folder box, three
 * buttons and a file format list. Double-clicking a list entry fills in the extension and the
 * desktop's command for its type, and sets the launch mode to "system"; typing a program sets it
 * to "select". Open writes the field's value to a fresh temporary file with the chosen ending. It
 * then either asks the desktop to open that file or starts the chosen program with the file name
 * as its one argument. Only the last temporary file is tracked: it is removed before the next one
 * is written and when the view is destroyed.
 */
#include "viewers/ExtDBViewForm.h"

#include "settings/RegistryStore.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"
#include "util/Exception.h"
#include "util/Folders.h"
#include "viewers/DesktopHandlers.h"
#include "viewers/FieldLink.h"
#include "viewers/FileFormatList.h"
#include "viewers/PathBox.h"
#include "viewers/ValueProgress.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeType>
#include <QPushButton>
#include <QTemporaryFile>
#include <QUrl>
#include <QVBoxLayout>

const QString TExtDBViewForm::kSettingsKey = QStringLiteral("Software\\tallowmark\\blobfieldeditor");
const QString TExtDBViewForm::kFolderValue = QStringLiteral("tempfolder");

namespace {
// The two launch modes. FLaunchMode stays empty until one is chosen, and Open does nothing while
// it is empty.
const QString kSystem = QStringLiteral("system");
const QString kSelect = QStringLiteral("select");

QLabel *BuddyLabel(const QString &text, QWidget *buddy, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}
} // namespace

TExtDBViewForm::TExtDBViewForm(QWidget *parent) : TDBViewForm(parent) {
  setObjectName(QStringLiteral("ExtDBViewForm"));
  FExtension = new QLineEdit(this);
  FExtension->setObjectName(QStringLiteral("edtExt"));
  // Room for about twelve wide characters.
  FExtension->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12);
  FProgram = new TPathBox(TPathBox::pkFile, this);
  FProgram->setObjectName(QStringLiteral("feProgram"));
  FFolder = new TPathBox(TPathBox::pkFolder, this);
  FFolder->setObjectName(QStringLiteral("deTempFolder"));
  FOpen = new QPushButton(QStringLiteral("Open"), this);
  FOpen->setObjectName(QStringLiteral("btnOpen"));
  FShowFormats = new QPushButton(QStringLiteral("Show File Format List"), this);
  FShowFormats->setObjectName(QStringLiteral("btnShowFormats"));
  FClear = new QPushButton(QStringLiteral("Clear Temp File"), this);
  FClear->setObjectName(QStringLiteral("btnClearTempFile"));
  FFormats = new QListWidget(this);
  FFormats->setObjectName(QStringLiteral("ListBox1"));
  FFormats->setUniformItemSizes(true);

  auto *fields = new QGridLayout;
  fields->setHorizontalSpacing(8);
  fields->addWidget(BuddyLabel(QStringLiteral("File extension"), FExtension, this), 0, 0);
  fields->addWidget(FExtension, 0, 1, Qt::AlignLeft);
  fields->addWidget(BuddyLabel(QStringLiteral("Execute with"), FProgram, this), 1, 0);
  fields->addWidget(FProgram, 1, 1);
  fields->addWidget(BuddyLabel(QStringLiteral("Temp folder"), FFolder, this), 2, 0);
  fields->addWidget(FFolder, 2, 1);
  fields->setColumnStretch(1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(FOpen);
  buttons->addWidget(FShowFormats);
  buttons->addWidget(FClear);
  buttons->addStretch(1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  layout->addWidget(FFormats, 1);

  connect(FProgram, &TPathBox::TextChanged, this, &TExtDBViewForm::ProgramChanged);
  connect(FFolder, &TPathBox::TextChanged, this, &TExtDBViewForm::FolderChanged);
  connect(FOpen, &QPushButton::clicked, this, &TExtDBViewForm::Open);
  connect(FShowFormats, &QPushButton::clicked, this, &TExtDBViewForm::ShowFileFormatList);
  connect(FClear, &QPushButton::clicked, this, &TExtDBViewForm::ClearTempFile);
  connect(FFormats, &QListWidget::itemDoubleClicked, this, &TExtDBViewForm::FormatDoubleClicked);

  // An empty stored value falls back to a folder under the roaming application data folder.
  FTempFolder = RegReadString(kSettingsKey, kFolderValue);
  if (FTempFolder.isEmpty())
    FTempFolder = GetRoamingAppDataFolder() + QStringLiteral("/blobfieldeditor");
  // One level, private to the user; a folder that cannot be made fails at "Open".
  if (!QFileInfo(FTempFolder).isDir())
    QDir().mkdir(FTempFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  FFolder->SetText(FTempFolder);
  // Once the shared list has been built, later views show it at once and disable the button.
  if (TFileFormatList::SharedBuilt()) {
    ShowList(TFileFormatList::Shared());
    FShowFormats->setEnabled(false);
  }
}

TExtDBViewForm::~TExtDBViewForm() { ClearTempFile(); }

// Clearing the box keeps the previous mode.
void TExtDBViewForm::ProgramChanged(const QString &text) {
  if (!text.isEmpty())
    FLaunchMode = kSelect;
}

// Only the store is updated; FTempFolder is not, so this view keeps writing into the folder it
// read at construction.
void TExtDBViewForm::FolderChanged(const QString &text) {
  if (!text.isEmpty())
    RegWriteString(kSettingsKey, kFolderValue, text);
}

void TExtDBViewForm::ShowList(const QStringList &entries) {
  FFormats->clear();
  FFormats->addItems(entries);
}

void TExtDBViewForm::ShowFileFormatList() {
  {
    TBusyCursor busy(this);
    ShowList(TFileFormatList::BuildShared());
  }
  FShowFormats->setEnabled(false);
}

void TExtDBViewForm::FormatDoubleClicked(QListWidgetItem *item) {
  if (item)
    ChooseFormat(item->text());
}

void TExtDBViewForm::ChooseFormat(const QString &entry) {
  const QString extension = TFileFormatList::ExtensionOf(entry);
  // Each choice reads the desktop files again. A type with no program leaves the program box
  // empty, and Open then does nothing.
  const QString command = TDesktopHandlers().OpenCommand(TFileFormatList::FileType(extension));
  FExtension->setText(extension);
  FProgram->SetText(command);
  // Set after the text, so a "select" set by that text change is overwritten.
  FLaunchMode = kSystem;
}

// Examples: " pdf " gives ".pdf", an empty box stays empty, and "a/b" or text holding a NUL
// character throws.
QString TExtDBViewForm::CleanExtension(const QString &text) {
  QString extension = text.trimmed();
  if (extension.contains(QLatin1Char('/')) || extension.contains(QChar(0)))
    throw EGravelin(QStringLiteral("The file extension \"") + extension +
                    QStringLiteral("\" cannot hold \"/\"."));
  if (!extension.isEmpty() && !extension.startsWith(QLatin1Char('.')))
    extension.prepend(QLatin1Char('.'));
  return extension;
}

QString TExtDBViewForm::WriteTempFile(const QString &extension) {
  // Removing the old file first keeps at most one temporary file; if a later step fails, no file
  // is tracked.
  ClearTempFile();
  // An unpredictable name that keeps the extension, made only if it did not exist
  // (mode 0600): the folder may be one that others can write to.
  QTemporaryFile file(QDir(FTempFolder).filePath(QStringLiteral("temp-XXXXXX") + extension));
  // The file must outlive this object so the other program can read it; FLastTempFile tracks it
  // instead.
  file.setAutoRemove(false);
  if (!file.open())
    throw CannotCreateFileError(file.fileTemplate(), file.errorString());
  const QString fileName = file.fileName();
  try {
    // A false result means the user cancelled the reading, so the partial file is removed.
    if (!SaveValueWithProgress(*Link(), file, this, QStringLiteral("Reading the value..."))) {
      file.remove();
      return QString();
    }
    // Checked here so that a write error is reported rather than lost when the file is closed.
    if (!file.flush())
      throw EInOutError(QStringLiteral("Cannot write file \"") + fileName + QStringLiteral("\". ") +
                        file.errorString());
    file.close();
  } catch (...) {
    file.remove();
    throw;
  }
  FLastTempFile = fileName;
  return fileName;
}

void TExtDBViewForm::Open() {
  const QString program = FProgram->Text();
  // Even in system mode a program text is needed, which is the desktop's command; when no handler
  // was found, Open does nothing.
  if (program.isEmpty() || !Link() || (FLaunchMode != kSystem && FLaunchMode != kSelect))
    return;
  try {
    // Here an empty extension is kept as it is, unlike in select mode, which uses ".tmp".
    if (FLaunchMode == kSystem) {
      const QString fileName = WriteTempFile(CleanExtension(FExtension->text()));
      if (fileName.isEmpty())
        return;
      // The desktop's own failures are its to report.
      UserDialogs().OpenUrl(QUrl::fromLocalFile(fileName));
      return;
    }
    const QFileInfo info(program);
    // A relative name is refused, so the program must be named by its full path to an existing
    // executable file.
    if (!info.isAbsolute() || !info.isFile() || !info.isExecutable())
      throw EGravelin(QStringLiteral("The program \"") + program +
                      QStringLiteral("\" does not exist or cannot be run."));
    QString extension = CleanExtension(FExtension->text());
    if (extension.isEmpty())
      extension = QStringLiteral(".tmp");
    const QString fileName = WriteTempFile(extension);
    if (fileName.isEmpty())
      return;
    if (!UserDialogs().StartProgram(info.absoluteFilePath(), {fileName}))
      throw EGravelin(QStringLiteral("The program \"") + program +
                      QStringLiteral("\" could not be started."));
  } catch (const std::exception &e) {
    // Every failure, from the extension to the start, ends in this one message. A file written
    // before a failed start remains as FLastTempFile.
    ShowAppError(e);
  }
}

// Only the file this view wrote last is removed; files left by earlier views stay.
void TExtDBViewForm::ClearTempFile() {
  if (!FLastTempFile.isEmpty() && QFileInfo::exists(FLastTempFile))
    QFile::remove(FLastTempFile);
  FLastTempFile.clear();
}
