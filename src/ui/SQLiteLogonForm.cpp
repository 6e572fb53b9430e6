/*
 * A logon page for an SQLite database file with a Unicode switch, built on the shared logon form
 * whose factory methods supply the recent list, status label and buttons. OptionToForm and
 * FormToOption copy between the widgets and a TSQLiteDBLogonOption, keeping the switch as the text
 * "True" or "False". CheckInput vets the typed path before a connection is tried, and BrowseFile
 * fills the path from a file dialog.
 */
#include "ui/SQLiteLogonForm.h"

#include "db/SQLiteDBLogonOption.h"
#include "uikit/UserDialogs.h"
#include "util/Exception.h"
#include "util/StrUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TSQLiteLogonForm::TSQLiteLogonForm(QWidget *parent) : TDBLogonForm(parent) {
  setObjectName(QStringLiteral("SQLiteLogonForm"));
  FDatabase = new QLineEdit(this);
  FDatabase->setObjectName(QStringLiteral("edtDatabaseFile"));
  auto *browse = new QToolButton(this);
  browse->setObjectName(QStringLiteral("btnBrowseDatabase"));
  browse->setText(QStringLiteral("..."));
  browse->setToolTip(QStringLiteral("Choose the database file"));
  connect(browse, &QToolButton::clicked, this, &TSQLiteLogonForm::BrowseFile);
  FUseUnicode = new QCheckBox(QStringLiteral("Use Unicode"), this);
  FUseUnicode->setObjectName(QStringLiteral("chkUseUnicode"));
  // Unicode is on for a fresh page; OptionToForm overrides it from a stored option.
  FUseUnicode->setChecked(true);
  // The recent list, status label and both buttons come from the base form's factory methods, so
  // they share its behaviour across database kinds.
  QComboBox *recent = NewRecentCombo();
  QLabel *status = NewStatusLabel();
  QPushButton *connectButton = NewConnectButton();
  QPushButton *helpButton = NewHelpButton();

  auto *fileLabel = new QLabel(QStringLiteral("Database File"), this);
  fileLabel->setObjectName(QStringLiteral("lblDatabaseFile"));
  fileLabel->setBuddy(FDatabase);
  auto *recentLabel = new QLabel(QStringLiteral("Recent Databases"), this);
  recentLabel->setObjectName(QStringLiteral("lblRecentDatabases"));
  recentLabel->setBuddy(recent);

  auto *fileRow = new QHBoxLayout;
  fileRow->addWidget(FDatabase, 1);
  fileRow->addWidget(browse);
  auto *grid = new QGridLayout;
  grid->addWidget(fileLabel, 0, 0);
  grid->addLayout(fileRow, 0, 1);
  grid->addWidget(FUseUnicode, 1, 1);
  grid->addWidget(recentLabel, 2, 0);
  grid->addWidget(recent, 2, 1);
  grid->setColumnStretch(1, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(status, 1);
  buttons->addWidget(connectButton);
  buttons->addWidget(helpButton);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);

  // Tab runs from the file, its browse button and the switch to Connect and Help; the recent list
  // comes last, although it sits above the buttons.
  QWidget::setTabOrder(FDatabase, browse);
  QWidget::setTabOrder(browse, FUseUnicode);
  QWidget::setTabOrder(FUseUnicode, connectButton);
  QWidget::setTabOrder(connectButton, helpButton);
  QWidget::setTabOrder(helpButton, recent);
}

void TSQLiteLogonForm::OptionToForm(TDBLogonOption &option) {
  // A reference dynamic_cast throws std::bad_cast when the option is not an SQLite one, rather
  // than yielding null.
  auto &sqlite = dynamic_cast<TSQLiteDBLogonOption &>(option);
  FDatabase->setText(sqlite.Database);
  bool unicode = false;
  // An unreadable flag throws after the file name is already shown, and the check box keeps its
  // earlier state.
  if (!TryStrToBool(sqlite.UseUnicode, unicode))
    throw EGravelin(QStringLiteral("'%1' is not a valid boolean value").arg(sqlite.UseUnicode));
  FUseUnicode->setChecked(unicode);
}

void TSQLiteLogonForm::FormToOption(TDBLogonOption &option) {
  auto &sqlite = dynamic_cast<TSQLiteDBLogonOption &>(option);
  // Blanks at the ends are dropped, so the stored path matches the one CheckInput tested.
  sqlite.Database = FDatabase->text().trimmed();
  // Written as the text "True"/"False", which TryStrToBool in OptionToForm reads back.
  sqlite.UseUnicode = FUseUnicode->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
}

bool TSQLiteLogonForm::CheckInput() {
  const QString file = FDatabase->text().trimmed();
  if (file.isEmpty())
    return InputError(FDatabase, QStringLiteral("Please input Database File."));
  // isFile is false for a directory as well as for a missing path, so either one is refused.
  if (!QFileInfo(file).isFile())
    return InputError(FDatabase, QStringLiteral("Database file not found: ") + file);
  return true;
}

void TSQLiteLogonForm::BrowseFile() {
  const QString file = UserDialogs().GetOpenFileName(
      this, QStringLiteral("SQLite database (*.sqlite *.sqlite3 *.db);;All (*)"), QString());
  // An empty answer means the dialog was cancelled; the typed path is kept.
  if (!file.isEmpty())
    FDatabase->setText(file);
}
