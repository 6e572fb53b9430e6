// The hexadecimal dump's page reader and the offset parser. Properties: every page
// holds exactly the source's bytes from the line asked for, each formatted line has
// the dump's fixed layout and reads back to its bytes, copies read back to the bytes
// of the range, and a source that answers fewer bytes than its size (a file that
// shrank) only shortens the page.
#include "FuzzSupport.h"
#include "util/ByteSource.h"
#include "util/HexPageReader.h"

#include <algorithm>
#include <cstring>

namespace {

// The fuzzer's bytes, claiming a size of its own: beyond the bytes it answers nothing.
class TClaimingSource : public TByteSource {
public:
  TClaimingSource(const QByteArray &bytes, qint64 claimed) : FBytes(bytes), FClaimed(claimed) {}
  qint64 Size() const override { return FClaimed; }
  qint64 Read(qint64 offset, char *data, qint64 count) override {
    const qint64 n = std::clamp<qint64>(std::min<qint64>(FBytes.size(), FClaimed) - offset, 0, count);
    if (n > 0)
      std::memcpy(data, FBytes.constData() + offset, size_t(n));
    return n;
  }

private:
  QByteArray FBytes;
  qint64 FClaimed;
};

QByteArray HexBack(const QString &text) { return QByteArray::fromHex(text.toLatin1()); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  const QString offsetText = TextOf(input.ConsumeRandomLengthString(24));
  const bool claimsMore = input.ConsumeBool();
  const qint64 extra = input.ConsumeIntegralInRange<qint64>(0, qint64(1) << 40);
  const qint64 firstLine = input.ConsumeIntegralInRange<qint64>(-4, 400);
  const int count = input.ConsumeIntegralInRange<int>(-2, 300);
  const qint64 from = input.ConsumeIntegralInRange<qint64>(-8, 5000);
  const qint64 length = input.ConsumeIntegralInRange<qint64>(-8, 5000);
  const std::string rest = input.ConsumeRemainingBytesAsString();
  const QByteArray bytes(rest.data(), qsizetype(rest.size()));

  const qint64 claimed = bytes.size() + (claimsMore ? extra : 0);
  TClaimingSource source(bytes, claimed);
  THexPageReader reader(&source);
  constexpr int perLine = THexPageReader::BytesPerLine;
  FUZZ_CHECK(reader.LineCount() == (claimed + perLine - 1) / perLine, "line count");
  FUZZ_CHECK(reader.OffsetDigits() >= 8 && reader.OffsetDigits() <= 16, "offset digits");

  const QList<THexLine> lines = reader.ReadLines(firstLine, count);
  FUZZ_CHECK(lines.size() <= std::max(0, count), "no more lines than asked for");
  qint64 expected = std::max<qint64>(firstLine, 0) * perLine;
  for (const THexLine &line : lines) {
    FUZZ_CHECK(line.Offset == expected, "lines follow each other");
    FUZZ_CHECK(!line.Bytes.isEmpty() && line.Bytes.size() <= perLine, "line length");
    FUZZ_CHECK(line.Bytes == bytes.mid(line.Offset, line.Bytes.size()), "the source's bytes");
    const QString text = reader.FormatLine(line);
    const int digits = reader.OffsetDigits();
    FUZZ_CHECK(text.size() == digits + 2 + 3 * perLine + 1 + 1 + line.Bytes.size(), "line layout");
    FUZZ_CHECK(text.left(digits) == reader.OffsetText(line.Offset), "offset column");
    FUZZ_CHECK(HexBack(text.mid(digits + 2, 3 * perLine + 1)) == line.Bytes, "hexadecimal column");
    const QString chars = text.right(line.Bytes.size());
    for (qsizetype i = 0; i < line.Bytes.size(); ++i)
      FUZZ_CHECK(chars[i] == THexPageReader::DisplayChar(uchar(line.Bytes[i])), "character column");
    expected += line.Bytes.size();
  }

  const qint64 start = std::clamp<qint64>(from, 0, bytes.size());
  const QByteArray range = bytes.mid(start, std::clamp<qint64>(length, 0, bytes.size() - start));
  const QString hex = reader.CopyAsHex(from, length);
  FUZZ_CHECK(HexBack(hex) == range, "copy as hexadecimal");
  FUZZ_CHECK(hex.size() == (range.isEmpty() ? 0 : 3 * range.size() - 1), "hexadecimal pairs and blanks");
  FUZZ_CHECK(reader.CopyAsText(from, length).size() == range.size(), "one character a byte");

  qint64 offset = -1;
  if (ParseOffsetText(offsetText, offset)) {
    FUZZ_CHECK(offset >= 0, "offsets are not negative");
    qint64 again = -1;
    FUZZ_CHECK(ParseOffsetText(QStringLiteral("0x") + QString::number(offset, 16), again) && again == offset,
               "hexadecimal round trip");
  } else {
    FUZZ_CHECK(offset == -1, "a refused text leaves the offset alone");
  }
  return 0;
}
