/*
 * Shows a field's value as an HTML page in a browser that fetches nothing from outside. LoadView
 * reads the value's text, puts "<html>" in front when needed and scans the shape of its markup.
 * When that shape passes the layout bounds, the source is shown as folded plain text instead, and
 * a notice gives the reason along with any truncation. The browser answers image requests for
 * small data: addresses with the decoded picture, answers every other request with an empty value,
 * and records those in a refused list that LoadView clears before each new document.
 */
#include "viewers/HtmlDBViewForm.h"

#include "viewers/FieldLink.h"
#include "viewers/HtmlShape.h"
#include "viewers/ViewNotice.h"
#include "viewers/ViewText.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextDocument>
#include <QVBoxLayout>

TOfflineBrowser::TOfflineBrowser(QWidget *parent) : QTextBrowser(parent) {
  // Clicked links are not followed, and with no search paths a relative resource name has no
  // directory to be looked up in.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setSearchPaths({});
}

QImage DataUrlPicture(const QUrl &url) {
  if (url.scheme().compare(QStringLiteral("data"), Qt::CaseInsensitive) != 0)
    return QImage();
  const QByteArray encoded = url.toEncoded();
  // The size check runs on the encoded address before any decoding, so an oversized address is
  // refused without its decoded bytes ever being built.
  if (encoded.size() > kMaxDataUrlBytes)
    return QImage();
  // data:[<type>][;base64],<data>
  const qsizetype comma = encoded.indexOf(',');
  if (comma < 0)
    return QImage();
  // Skips the five characters of "data:", so "data:image/png;base64,AAAA" gives the header
  // "image/png;base64" and the payload "AAAA"; the header is lowercased so ";BASE64" also matches
  // below.
  const QByteArray header = encoded.mid(5, comma - 5).toLower();
  QByteArray payload = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
  // Without ";base64" the percent-decoded bytes are the picture itself.
  if (header.endsWith(";base64"))
    payload = QByteArray::fromBase64(payload);
  QBuffer buffer(&payload);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Only the picture's dimensions are read from its header here, so a picture with too many pixels
  // is refused before its pixels are decoded; the product is taken in 64 bits, so 5000 by 5000
  // gives 25,000,000, which is over the 16,777,216 limit.
  const QSize size = reader.size();
  if (!size.isValid() || qint64(size.width()) * size.height() > kMaxDataPicturePixels)
    return QImage();
  return reader.read();
}

QVariant TOfflineBrowser::loadResource(int type, const QUrl &name) {
  if (type == QTextDocument::ImageResource) {
    const QImage picture = DataUrlPicture(name);
    if (!picture.isNull())
      return picture;
  }
  // Reached by every non-image request and by every image that is not a usable data: picture, so
  // each of those is recorded.
  FRefused << name;
  // An empty value rather than none: given none, the document would read the name
  // as a local file itself (a device, a pipe that never ends, the user's files).
  return QVariant(QByteArray());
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

QString THtmlDBViewForm::NoticeText() const { return FNotice->isHidden() ? QString() : FNotice->text(); }

void THtmlDBViewForm::LoadView(TFieldLink *link) {
  TDBViewForm::LoadView(link);
  const TViewText value = ReadViewText(*link);
  const QString text = DocumentText(value.Text);
  // Markup whose layout would take too long (or overflow the stack) is shown as
  // its source instead of as a page.
  const QString refusal = HtmlLayoutRefusal(ScanHtmlShape(text));
  QStringList notices;
  if (value.Truncated)
    notices << TruncatedNotice();
  if (!refusal.isEmpty())
    notices << refusal;
  FNotice->ShowNotice(notices.join(u' '));
  // Cleared before the new content is set, so the list holds only what this document asks for.
  FBrowser->ClearRefused();
  FShowsSource = !refusal.isEmpty();
  if (FShowsSource)
    FBrowser->setPlainText(FoldedSource(value.Text));
  else
    FBrowser->setHtml(text);
}
