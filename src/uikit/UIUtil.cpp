#include "uikit/UIUtil.h"

#include "log/Logger.h"
#include "uikit/UserDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

QObject *FindComponentOrFail(const QObject *form, const QString &name) {
  if (auto *found = form->findChild<QObject *>(name))
    return found;
  throw EGravelin(QStringLiteral("Can not find '") + name + QStringLiteral("' in '") + form->objectName() +
                  QLatin1Char('\''));
}

void SelectComboItem(QComboBox *combo, const QString &text) {
  const int index = combo->findText(text, Qt::MatchExactly);
  if (index >= 0)
    combo->setCurrentIndex(index);
}

void FocusIfPossible(QWidget *control) {
  if (control && control->isEnabled() && control->isVisible())
    control->setFocus(Qt::OtherFocusReason);
}

void ShowAppError(const QString &message) {
  TLog::Global()->Error(message);
  UserDialogs().ShowError(QApplication::activeWindow(), QString(), message);
}

void ShowAppError(const std::exception &e) { ShowAppError(ExceptionMessage(e)); }

QUrl HelpPageUrl(const QString &page) {
  // Installed: <prefix>/bin/db2gravelin with the guide in <prefix>/share/db2gravelin (kept
  // when a system leaves out /usr/share/doc) or <prefix>/share/doc/db2gravelin; in a build
  // tree the guide is the checkout's docs folder.
  const QString appDir = QCoreApplication::applicationDirPath();
  const QStringList folders = {appDir + QStringLiteral("/../share/db2gravelin"),
                               appDir + QStringLiteral("/../share/doc/db2gravelin"),
                               appDir + QStringLiteral("/docs"), appDir + QStringLiteral("/../../docs"),
                               appDir + QStringLiteral("/../docs")};
  for (const QString &folder : folders)
    if (QFileInfo::exists(folder + QLatin1Char('/') + page))
      return QUrl::fromLocalFile(QDir::cleanPath(folder + QLatin1Char('/') + page));
  return QUrl::fromLocalFile(QDir::cleanPath(folders.constFirst() + QLatin1Char('/') + page));
}

TBusyCursor::TBusyCursor(QWidget *widget, Qt::CursorShape shape) : FWidget(widget) {
  if (!widget)
    return;
  FHadCursor = widget->testAttribute(Qt::WA_SetCursor);
  FOld = widget->cursor();
  widget->setCursor(shape);
}

TBusyCursor::~TBusyCursor() {
  if (!FWidget)
    return;
  if (FHadCursor)
    FWidget->setCursor(FOld);
  else
    FWidget->unsetCursor();
}
