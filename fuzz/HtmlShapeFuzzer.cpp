// The HTML view's bound on layout work. Properties: any text is scanned to the end
// without a crash or a hang; markup the scan lets through is parsed and laid out by
// the text document without a crash; the folded source keeps every character and
// has no line longer than its width.
#include "FuzzSupport.h"
#include "viewers/HtmlShape.h"

#include <QGuiApplication>
#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  UsePrivateHome();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int appArgc = 1;
  static char appName[] = "HtmlShapeFuzzer";
  static char *appArgv[] = {appName, nullptr};
  new QGuiApplication(appArgc, appArgv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  const THtmlShape shape = ScanHtmlShape(html);
  FUZZ_CHECK(shape.TableDepth <= shape.Depth, "tables are elements");
  FUZZ_CHECK(shape.LongestRun <= shape.LongestParagraph, "a run lies in a paragraph");
  FUZZ_CHECK(shape.LongestParagraph <= html.size(), "a paragraph lies in the text");
  FUZZ_CHECK(shape.NestingWork >= 0 && shape.TableWork >= 0, "work is counted up");

  if (HtmlLayoutRefusal(shape).isEmpty()) {
    QTextDocument document;
    // Resources are not looked up: the document has no provider and no parent.
    document.setResourceProvider([](const QUrl &) { return QVariant(QByteArray()); });
    document.setHtml(html);
    document.setTextWidth(400);
    FUZZ_CHECK(document.size().width() >= 0, "the page is laid out");
  }

  const int width = 7;
  const QString folded = FoldedSource(html, width);
  QString unfolded;
  qsizetype column = 0;
  for (const QChar c : folded) {
    if (c == u'\n') {
      column = 0;
      continue;
    }
    FUZZ_CHECK(++column <= width, "no folded line is longer than its width");
  }
  unfolded = folded;
  unfolded.remove(u'\n');
  QString plain = html;
  plain.remove(u'\n');
  FUZZ_CHECK(unfolded == plain, "folding only adds line breaks");
  return 0;
}
