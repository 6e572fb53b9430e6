#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QString>

// Recognises the layout of a date or time text (a file name used as a key) by
// trying a fixed, ordered list of regular expressions, each paired with a format
// name. The first expression that matches names the layout.
class TDateFormatDetector {
public:
  // The answer of Detect when no expression matches.
  static const QString CannotDetect;

  TDateFormatDetector();

  // The format name of text, or "Cannot Detect". The text is trimmed, upper-cased
  // and loses one pair of enclosing double, then single quotes before matching.
  QString Detect(const QString &text) const;

  // (pattern, format name) in detection order.
  const QList<QPair<QString, QString>> &Formats() const { return FFormats; }
  // The pattern of a format name; empty when the name is unknown.
  QString PatternOf(const QString &formatName) const;
  // The pattern a format name stands for, built piece by piece from its name.
  static QString BuildPattern(const QString &formatName);

private:
  void Add(const QString &pattern, const QString &name);

  QList<QPair<QString, QString>> FFormats;
  QHash<QString, int> FByName;
  QList<QRegularExpression> FCompiled;
};

// Removes one pair of enclosing quote characters; a doubled quote inside becomes
// single. Text that is not enclosed in quote is returned unchanged.
QString DequoteText(const QString &text, QChar quote);
