// The statement splitter of the script runner and the ":name" parameter
// translation. Properties: each statement splits into itself; statements joined by
// ";" split into the same statements; every translated name leaves one "?" and
// nothing else changes the count of "?".
#include "FuzzSupport.h"
#include "dataaccess/Query.h"
#include "dataaccess/Script.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  const QStringList statements = TUniScript::SplitStatements(text);
  for (const QString &statement : statements) {
    FUZZ_CHECK(!statement.isEmpty() && statement.trimmed() == statement,
               "statements are trimmed, none empty");
    FUZZ_CHECK(TUniScript::SplitStatements(statement) == QStringList{statement},
               "a statement splits into itself");
  }
  FUZZ_CHECK(TUniScript::SplitStatements(statements.join(QLatin1Char(';'))) == statements,
             "joined statements split back");

  QStringList names;
  const QString translated = TUniQuery::TranslateParams(text, names);
  FUZZ_CHECK(translated.count(QLatin1Char('?')) == text.count(QLatin1Char('?')) + names.size(),
             "one marker per name");
  for (const QString &name : names)
    FUZZ_CHECK(!name.isEmpty(), "names are not empty");
  return 0;
}
