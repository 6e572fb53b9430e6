// The RTF reader and writer. Properties: any bytes are read to the end without a
// crash, a hang or unbounded memory; what was read, written as RTF and read again,
// has the same paragraphs, alignment, text and character formatting.
#include "FuzzSupport.h"
#include "viewers/RtfReader.h"
#include "viewers/RtfWriter.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// A paragraph by paragraph description of the text and the formatting the writer
// keeps, with adjacent runs of one format joined.
QString Describe(const QTextDocument &document) {
  const QFont base = document.defaultFont();
  QString out;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    out += QStringLiteral("[%1]").arg(int(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask));
    QString lastFormat;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      const QStringList families = format.fontFamilies().toStringList();
      const QString family =
          families.isEmpty() || families.first().isEmpty() ? base.family() : families.first();
      const QString description =
          QStringLiteral("<%1 %2 %3%4%5%6 %7 %8 %9>")
              .arg(family)
              .arg(format.fontPointSize())
              .arg(format.fontWeight() > QFont::Medium)
              .arg(format.fontItalic())
              .arg(format.fontUnderline())
              .arg(format.fontStrikeOut())
              .arg(format.foreground().style() == Qt::NoBrush ? QString()
                                                              : format.foreground().color().name())
              .arg(format.background().style() == Qt::NoBrush ? QString()
                                                              : format.background().color().name())
              .arg(int(format.verticalAlignment()));
      if (description != lastFormat)
        out += description;
      lastFormat = description;
      out += it.fragment().text();
    }
    out += QLatin1Char('\n');
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  UsePrivateHome();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int appArgc = 1;
  static char appName[] = "RtfReaderFuzzer";
  static char *appArgv[] = {appName, nullptr};
  new QGuiApplication(appArgc, appArgv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray rtf(reinterpret_cast<const char *>(data), qsizetype(size));
  QTextDocument first;
  TRtfReader reader;
  reader.Read(rtf, first);
  FUZZ_CHECK(first.blockCount() >= 1, "a document has a paragraph");

  const QByteArray written = TRtfWriter().Write(first);
  for (const char byte : written)
    FUZZ_CHECK(uchar(byte) < 0x80, "RTF is written as 7-bit text");
  QTextDocument second;
  TRtfReader again;
  again.Read(written, second);
  FUZZ_CHECK(again.NotKept().isEmpty(), "written RTF is read completely");
  FUZZ_CHECK(!again.Unbalanced(), "written RTF has balanced braces");
  FUZZ_CHECK(again.UnknownCodePages().isEmpty(), "written RTF names a known code page");
  FUZZ_CHECK(second.blockCount() == first.blockCount(), "paragraphs survive writing");
  FUZZ_CHECK(second.toPlainText() == first.toPlainText(), "text survives writing");
  FUZZ_CHECK(Describe(second) == Describe(first), "formatting survives writing");
  return 0;
}
