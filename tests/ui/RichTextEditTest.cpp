/*
 * Exercises TRichTextEdit's paste handling and formatting shortcuts. Each test puts HTML, RTF or
 * plain text on the clipboard, pastes it into the box, and inspects the resulting QTextDocument
 * with Runs and HasObjects. Pasted content must keep only what TRtfWriter can write and TRtfReader
 * can read back without reporting anything lost.
 */
#include "viewers/RichTextEdit.h"
#include "viewers/RtfReader.h"
#include "viewers/RtfWriter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

// The formats of the box's text, one "text:b" or "text:" entry per run.
QStringList Runs(const QTextDocument &document) {
  QStringList runs;
  // Walks every block and every fragment in document order, so the list follows the text from
  // start to end. A weight above QFont::Medium counts as bold.
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      runs << it.fragment().text() + QLatin1Char(':') +
                  (it.fragment().charFormat().fontWeight() > QFont::Medium ? QStringLiteral("b") : QString());
  return runs;
}

// True when the document holds a table or other frame under the root frame, or an image, which
// sits in the text as the object replacement character.
bool HasObjects(const QTextDocument &document) {
  if (document.rootFrame()->childFrames().size() > 0)
    return true;
  return document.toPlainText().contains(QChar::ObjectReplacementCharacter);
}

// The clipboard takes ownership of data, so callers allocate it with new and never delete it.
void Paste(TRichTextEdit &box, QMimeData *data) {
  QApplication::clipboard()->setMimeData(data);
  box.paste();
}

} // namespace

TEST(RichTextEditTest, PastedHtmlKeepsOnlyWhatRtfKeeps) {
  TRichTextEdit box;
  auto *data = new QMimeData;
  data->setHtml(QStringLiteral("<p><b>bold</b> text</p><table><tr><td>A1</td><td>B1</td></tr></table>"
                               "<img src=\"file:///etc/hostname\"><ul><li>item</li></ul>"));
  data->setText(QStringLiteral("plain fallback"));
  Paste(box, data);
  // The table, image and list must not survive as frames or objects, while their text and the bold
  // run do.
  EXPECT_FALSE(HasObjects(*box.document()));
  EXPECT_TRUE(Runs(*box.document()).contains("bold:b"));
  const QString text = box.toPlainText();
  EXPECT_TRUE(text.contains("A1")) << text.toStdString();
  EXPECT_TRUE(text.contains("item")) << text.toStdString();

  // Writing the pasted document as RTF and reading it back must report nothing lost and give the
  // same text, which shows the paste kept only what RTF keeps.
  QTextDocument back;
  TRtfReader reader;
  reader.Read(TRtfWriter().Write(*box.document()), back);
  EXPECT_TRUE(reader.NotKept().isEmpty());
  EXPECT_EQ(back.toPlainText(), text);
}

TEST(RichTextEditTest, PastedRtfAndPlainText) {
  TRichTextEdit box;
  auto *rtf = new QMimeData;
  // The picture group is dropped, leaving one plain run and one bold run.
  rtf->setData(QStringLiteral("text/rtf"), "{\\rtf1 one {\\b two}{\\pict 00}}");
  Paste(box, rtf);
  EXPECT_EQ(Runs(*box.document()), (QStringList{"one :", "two:b"}));

  box.clear();
  auto *plain = new QMimeData;
  plain->setText(QStringLiteral("<b>not html</b>"));
  Paste(box, plain);
  EXPECT_EQ(box.toPlainText(), "<b>not html</b>");

  // A read-only box ignores paste and leaves its text unchanged.
  box.setReadOnly(true);
  auto *more = new QMimeData;
  more->setText(QStringLiteral("more"));
  Paste(box, more);
  EXPECT_EQ(box.toPlainText(), "<b>not html</b>");
}

TEST(RichTextEditTest, PastedRtfTablesAndPicturesBecomeTheirText) {
  // A real PNG is hex-encoded into \pict below, so the picture is dropped even though it could be
  // decoded.
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "PNG"));
  TRichTextEdit box;
  auto *rtf = new QMimeData;
  rtf->setData(QStringLiteral("text/rtf"),
               "{\\rtf1 a{\\pict\\pngblip " + png.toHex() +
                   "}b\\par\\trowd\\cellx1000\\cellx2000\\intbl A1\\cell B1\\cell\\row"
                   "\\pard after}");
  Paste(box, rtf);
  EXPECT_FALSE(HasObjects(*box.document()));
  EXPECT_TRUE(box.document()->rootFrame()->childFrames().isEmpty());
  // The picture leaves nothing between a and b, and each table cell becomes its own paragraph.
  EXPECT_EQ(box.toPlainText(), "ab\nA1\nB1\nafter");
}

TEST(RichTextEditTest, ShortcutsToggleBoldItalicUnderline) {
  TRichTextEdit box;
  box.setPlainText(QStringLiteral("word"));
  box.selectAll();
  QTest::keyClick(&box, Qt::Key_B, Qt::ControlModifier);
  QTest::keyClick(&box, Qt::Key_I, Qt::ControlModifier);
  QTest::keyClick(&box, Qt::Key_U, Qt::ControlModifier);
  QTextCharFormat format = box.document()->begin().begin().fragment().charFormat();
  EXPECT_GT(format.fontWeight(), QFont::Medium);
  EXPECT_TRUE(format.fontItalic());
  EXPECT_TRUE(format.fontUnderline());
  // Calling ToggleBold directly on already bold text turns bold off again.
  box.ToggleBold();
  format = box.document()->begin().begin().fragment().charFormat();
  EXPECT_LE(format.fontWeight(), QFont::Medium);
}
