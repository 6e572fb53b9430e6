// The command-line arguments: the argument lookup and the logon options that take
// their values from them. Property: an argument's value is the text after the
// first "=" of the first argument with that name.
#include "FuzzSupport.h"
#include "app/CmdLineProcessor.h"
#include "db/DB2DBLogonOption.h"
#include "db/SQLiteDBLogonOption.h"
#include "util/Exception.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  UsePrivateHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  TCmdLineProcessor processor;
  while (input.remaining_bytes() > 0 && processor.Params.size() < 32)
    processor.Params << TextOf(input.ConsumeRandomLengthString(64));
  processor.HasConnectionParams();
  for (const QString &param : processor.Params) {
    const qsizetype eq = param.indexOf(QLatin1Char('='));
    if (eq < 0)
      continue;
    const QString name = param.left(eq);
    QString expected;
    for (const QString &earlier : processor.Params) {
      const qsizetype e = earlier.indexOf(QLatin1Char('='));
      if (e >= 0 && earlier.left(e).compare(name, Qt::CaseInsensitive) == 0) {
        expected = earlier.mid(e + 1);
        break;
      }
    }
    FUZZ_CHECK(processor.ParamValue(name) == expected, "the first argument of a name gives its value");
  }
  try {
    TDB2DBLogonOption db2;
    db2.LoadFromCmdLine(processor.Params);
    db2.GetCmdLine();
  } catch (const EGravelin &) {
    // A port that is not a number is refused with a message.
  }
  try {
    TSQLiteDBLogonOption sqlite;
    sqlite.LoadFromCmdLine(processor.Params);
    sqlite.GetCmdLine();
  } catch (const EGravelin &) {
  }
  return 0;
}
