/*
 * Builds the logon window: a kind selector above a stack of logon pages, one per kind, each of
 * which reports a successful connection through its Connected signal. SetConnection binds a logon
 * object to the page of its kind and sizes the window to that page. Choosing another kind goes
 * through the kind switcher, which supplies a new logon object for SetConnection. A connection
 * stores the page's kind in the settings store and closes the dialog, and RunLogonDialog starts on
 * that stored kind the next time.
 */
#include "ui/LogonDialog.h"

#include "db/DBLogon.h"
#include "settings/RegistryStore.h"
#include "ui/DB2LogonForm.h"
#include "ui/SQLiteLogonForm.h"
#include "uikit/UIUtil.h"
#include "util/Exception.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
const QString kKeyPath = QStringLiteral("Software\\Tallowmark\\DB2Gravelin");
const QString kLastKind = QStringLiteral("LastDBKind");
} // namespace

TLogonDialog::TLogonDialog(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("LogonDialog"));
  setWindowTitle(QStringLiteral("Logon - DB2Gravelin"));
  FKind = new QComboBox(this);
  FKind->setObjectName(QStringLiteral("cbbDBKind"));
  FKind->addItems(Kinds());
  auto *kindLabel = new QLabel(QStringLiteral("Database Kind"), this);
  kindLabel->setObjectName(QStringLiteral("lblDBKind"));
  kindLabel->setBuddy(FKind);

  FPages = new QStackedWidget(this);
  FPages->setObjectName(QStringLiteral("pgcLogonForms"));
  // This order must match Kinds(), because SetConnection uses an index into FForms as the
  // selector's index.
  FForms = {new TDB2LogonForm(FPages), new TSQLiteLogonForm(FPages)};
  for (TDBLogonForm *form : FForms) {
    FPages->addWidget(form);
    connect(form, &TDBLogonForm::Connected, this, &TLogonDialog::FormConnected);
  }
  // activated fires only on a user's choice, so the setCurrentIndex call in SetConnection does not
  // re-enter SelectKind.
  connect(FKind, &QComboBox::activated, this, &TLogonDialog::KindChosen);

  auto *kindRow = new QFormLayout;
  kindRow->addRow(kindLabel, FKind);
  auto *line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(kindRow);
  layout->addWidget(line);
  layout->addWidget(FPages, 1);
  setMinimumWidth(420);
  QWidget::setTabOrder(FKind, FForms.constFirst());
}

QStringList TLogonDialog::Kinds() { return {QStringLiteral("DB2"), QStringLiteral("SQLite")}; }

QString TLogonDialog::LastKind() { return RegReadString(kKeyPath, kLastKind); }

// Matches regardless of case, so "sqlite" finds the page whose kind is "SQLite"; answers null for
// an unknown kind.
TDBLogonForm *TLogonDialog::Form(const QString &kind) const {
  for (TDBLogonForm *form : FForms)
    if (form->Kind().compare(kind, Qt::CaseInsensitive) == 0)
      return form;
  return nullptr;
}

TDBLogonForm *TLogonDialog::CurrentForm() const {
  return qobject_cast<TDBLogonForm *>(FPages->currentWidget());
}

void TLogonDialog::SetConnection(TDBLogon *logon) {
  TDBLogonForm *form = Form(logon->Kind());
  if (!form)
    throw EGravelin(QStringLiteral("No logon page for the database kind ") + logon->Kind());
  // The dialog takes the size of the page shown, not of the largest page.
  for (TDBLogonForm *page : std::as_const(FForms))
    page->setSizePolicy(page == form ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                        page == form ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  FPages->setCurrentWidget(form);
  // Relies on the selector's items being in the same order as FForms.
  FKind->setCurrentIndex(FForms.indexOf(form));
  FPages->updateGeometry();
  layout()->activate();
  const QSize hint = sizeHint();
  // While shown, the window keeps at least its current width and takes the page's height; before
  // it is shown, it takes the page's size hint in both directions.
  resize(isVisible() ? qMax(width(), hint.width()) : hint.width(), hint.height());
  // A page taller than the last one must not grow the window past the screen's edge.
  if (isVisible() && screen()) {
    const QRect free = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    // Example: with the free area's bottom at 1079 and a frame 800 high, the window moves to y
    // 280; qMax keeps its top at or below the free area's top when the frame is taller than the
    // screen.
    if (frame.bottom() > free.bottom())
      move(x(), qMax(free.top(), free.bottom() - frame.height() + 1));
  }
  // Enter connects on the page shown.
  FindComponentOrFail<QPushButton>(form, QStringLiteral("btnConnect"))->setDefault(true);
  // IsConnected later reads the connection state through the logon this page is given here.
  form->SetConnection(logon);
}

void TLogonDialog::SetFormUseMode(TFormUseMode mode) {
  for (TDBLogonForm *form : FForms)
    form->SetFormUseMode(mode);
  setWindowTitle(QStringLiteral("Logon - DB2Gravelin"));
}

void TLogonDialog::SelectKind(const QString &kind) {
  TDBLogonForm *form = Form(kind);
  // Nothing happens without a switcher, for an unknown kind, or for the page already shown, so
  // choosing the current kind again keeps the present session.
  if (!form || !FSwitcher || form == CurrentForm())
    return;
  SetConnection(FSwitcher(form->Kind()));
}

void TLogonDialog::KindChosen(int index) { SelectKind(FKind->itemText(index)); }

bool TLogonDialog::IsConnected() const {
  const TDBLogonForm *form = CurrentForm();
  // False when no page is shown, when the page has no logon, or when the logon is not connected.
  return form && form->Logon() && form->Logon()->IsConnected();
}

void TLogonDialog::FormConnected() {
  // The kind is recorded before the dialog closes, so the next logon opens on it.
  RegWriteString(kKeyPath, kLastKind, CurrentForm()->Kind());
  accept();
}

bool RunLogonDialog(TDBLogon &logon, const TLogonDialog::TKindSwitcher &switcher) {
  TLogonDialog dialog(QApplication::activeWindow());
  // The switcher is set first because SelectKind does nothing without it; the given logon's page
  // is shown, then the stored kind, which may replace the session through the switcher.
  dialog.SetKindSwitcher(switcher);
  dialog.SetConnection(&logon);
  dialog.SetFormUseMode(fumSingleLogon);
  const QString last = TLogonDialog::LastKind();
  if (!last.isEmpty())
    dialog.SelectKind(last);
  dialog.exec();
  // Answers the session's state after the dialog closes, whether it was accepted or dismissed.
  return dialog.IsConnected();
}
