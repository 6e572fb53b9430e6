#include "util/FileUtils.h"

#include "util/Exception.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

void ForceFolders(const QString &path) {
  if (path.isEmpty())
    return;
  // Walk the components so each missing prefix is created in turn, as the
  // callers expect; a failing level does not stop the attempt at deeper ones.
  QString normalized = QDir::fromNativeSeparators(path);
  QStringList parts = normalized.split(QLatin1Char('/'));
  QString prefix;
  for (int i = 0; i < parts.size(); ++i) {
    prefix += (i == 0 ? QString() : QStringLiteral("/")) + parts[i];
    if (prefix.isEmpty() || parts[i].isEmpty())
      continue;
    if (!QFileInfo::exists(prefix))
      QDir().mkdir(prefix);
  }
}

QString CheckFileCreatable(const QString &fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return f.errorString();
  if (f.write(sLineBreak) < 0)
    return f.errorString();
  f.close();
  return QString();
}

void WriteTextFile(const QString &text, const QString &fileName) {
  if (fileName.isEmpty())
    return;
  QFile f(fileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, f.errorString()));
  QByteArray data = EncodeText(text);
  data.append(sLineBreak);
  if (f.write(data) != data.size() || !f.flush())
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, f.errorString()));
}

QStringList ReadTextLines(const QString &fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, f.errorString()));
  QString text = DecodeText(f.readAll());
  if (f.error() != QFileDevice::NoError)
    throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, f.errorString()));
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = text.split(breaks);
  if (!lines.isEmpty() && lines.back().isEmpty())
    lines.removeLast();
  return lines;
}

QString ReadTextFile(const QString &fileName) {
  QString result;
  for (const QString &line : ReadTextLines(fileName))
    result += line + QLatin1String(sLineBreak);
  return result;
}
