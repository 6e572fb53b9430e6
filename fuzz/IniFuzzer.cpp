// The INI reader and writer. Property: a value written under a section and key reads back as written, before
// and after the document went through its bytes.
#include "FuzzSupport.h"
#include "settings/IniDocument.h"

namespace {
bool HasBreak(const QString &text) {
  return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A section, key and value that the private-profile rules can keep: one line each,
// no "]" in the section, no "=" in the key, a key that is not a comment or a
// section, a value without outer blanks or enclosing quotes.
bool Writable(const QString &section, const QString &key, const QString &value) {
  if (HasBreak(section) || HasBreak(key) || HasBreak(value))
    return false;
  if (section.contains(QLatin1Char(']')) || section.trimmed() != section)
    return false;
  const QString k = key.trimmed();
  if (k.isEmpty() || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('[')) ||
      k.startsWith(QLatin1Char(';')))
    return false;
  if (value.trimmed() != value)
    return false;
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
    return false;
  return true;
}

void CheckRoundTrip(const QByteArray &document, const QString &section, const QString &key,
                    const QString &value) {
  TIniDocument doc;
  doc.SetBytes(document);
  doc.SectionNames();
  doc.SectionValues(section);
  if (!Writable(section, key, value))
    return;
  doc.WriteValue(section, key, value);
  QString back;
  FUZZ_CHECK(doc.ReadValue(section, key, back), "written key is found");
  FUZZ_CHECK(back == value, "written value reads back");
  TIniDocument again;
  again.SetBytes(doc.ToBytes());
  FUZZ_CHECK(again.ReadValue(section, key, back), "written key survives the bytes");
  FUZZ_CHECK(back == value, "written value survives the bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  const QString section = TextOf(input.ConsumeRandomLengthString(40));
  const QString key = TextOf(input.ConsumeRandomLengthString(40));
  const QString value = TextOf(input.ConsumeRandomLengthString(80));
  const std::string rest = input.ConsumeRemainingBytesAsString();
  const QByteArray document(rest.data(), qsizetype(rest.size()));
  CheckRoundTrip(document, section, key, value);
  return 0;
}
