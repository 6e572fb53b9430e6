#include "viewers/HtmlDBViewForm.h"

#include "viewers/FieldLink.h"
#include "viewers/ViewNotice.h"
#include "viewers/ViewText.h"

#include <QVBoxLayout>

TOfflineBrowser::TOfflineBrowser(QWidget *parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setSearchPaths({});
}

QVariant TOfflineBrowser::loadResource(int, const QUrl &name) {
  FRefused << name;
  return QVariant();
}

THtmlDBViewForm::THtmlDBViewForm(QWidget *parent) : TDBViewForm(parent) {
  setObjectName(QStringLiteral("HtmlDBViewForm"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FNotice = new TViewNotice(this);
  layout->addWidget(FNotice);
  FBrowser = new TOfflineBrowser(this);
  FBrowser->setObjectName(QStringLiteral("WebBrowser"));
  FBrowser->setFrameShape(QFrame::NoFrame);
  layout->addWidget(FBrowser, 1);
  // "about:blank": an empty document.
  FBrowser->clear();
}

QString THtmlDBViewForm::GetFileFilter() const {
  return QStringLiteral("Html file (*.htm;*.html)|*.htm;*.html|Text file (*.txt)|*.txt|All (*.*)|*.*");
}

QString THtmlDBViewForm::DocumentText(const QString &value) {
  const QString text = value.trimmed();
  return text.startsWith(QStringLiteral("<html>")) ? text : QStringLiteral("<html>") + text;
}

void THtmlDBViewForm::LoadView(TFieldLink *link) {
  TDBViewForm::LoadView(link);
  const TViewText value = ReadViewText(*link);
  FNotice->ShowNotice(value.Truncated ? TruncatedNotice() : QString());
  FBrowser->ClearRefused();
  FBrowser->setHtml(DocumentText(value.Text));
}
