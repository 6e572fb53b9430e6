#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The lines of an INI file with the private-profile rules: section and key names
// compare without regard to case and blanks around them; values are trimmed and
// lose one pair of enclosing quotes on reading; writing a key replaces its line in
// place and keeps every other line (comments, unknown sections, line breaks) as it was.
class TIniDocument {
public:
  // Decodes file bytes (UTF-8 with or without BOM, UTF-16 with BOM, else Latin-1).
  void SetBytes(const QByteArray &bytes);
  // UTF-8, with CR LF when the text read had CR LF, LF otherwise.
  QByteArray ToBytes() const;

  bool ReadValue(const QString &section, const QString &key, QString &value) const;
  void WriteValue(const QString &section, const QString &key, const QString &value);
  bool DeleteKey(const QString &section, const QString &key);
  bool EraseSection(const QString &section);

  QStringList SectionNames() const;
  bool SectionExists(const QString &section) const;
  QStringList KeyNames(const QString &section) const;
  // "key=value" for each key of the section, values as ReadValue gives them.
  QStringList SectionValues(const QString &section) const;

  const QStringList &Lines() const { return FLines; }

private:
  struct TRange {
    int header = -1; // line of "[section]", -1 when missing
    int end = -1;    // one past the section's last line
  };
  TRange FindSection(const QString &section) const;
  int FindKey(const TRange &range, const QString &key) const;
  void ForEachKey(const QString &section,
                  const std::function<void(const QString &name, const QString &value)> &visit) const;
  static bool ParseSection(const QString &line, QString &name);
  static bool ParseKey(const QString &line, QString &name, QString &value);

  QStringList FLines;
  bool FCrLf = false;
};
