// db2gravelin-pdfcheck FILE: opens a PDF document the way the PDF view does and
// answers in its exit status, so that a document that makes the PDF library loop
// or crash stops this process, not the window. The view waits a bounded time for
// the answer and stops this process when it does not come.
//   exit status 10 + QPdfDocument::Error: the document opened (10) or why not;
//   exit status 2: wrong use.
#include <QCoreApplication>
#include <QImage>
#include <QPdfDocument>

#include <unistd.h>

namespace {
constexpr int kStatusBase = 10;
// A check nobody waits for any more ends by itself.
constexpr unsigned kOwnLimitSeconds = 30;
} // namespace

int main(int argc, char **argv) {
  alarm(kOwnLimitSeconds);
  QCoreApplication app(argc, argv);
  const QStringList arguments = app.arguments();
  if (arguments.size() != 2)
    return 2;
  QPdfDocument document;
  QPdfDocument::Error error = document.load(arguments[1]);
  const int pages = error == QPdfDocument::Error::None ? document.pageCount() : 0;
  if (error == QPdfDocument::Error::None && pages <= 0)
    error = QPdfDocument::Error::InvalidFileFormat;
  if (error == QPdfDocument::Error::None) {
    // What the view asks first: every page's size, and the first page drawn.
    for (int page = 0; page < pages; ++page)
      document.pagePointSize(page);
    document.render(0, QSize(64, 64));
  }
  return kStatusBase + int(error);
}
