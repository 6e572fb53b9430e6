#pragma once

#include "transfer/DateFormatDetector.h"
#include "transfer/DateLocaleTranslator.h"
#include "util/Exception.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QStringList>

#include <memory>

// A text that names no valid date or time, or does not match the format asked for.
class EConvertError : public EGravelin {
public:
  using EGravelin::EGravelin;
};

// Builds date-time values from texts laid out in one of the detector's formats.
// Values carry wall-clock parts only: they are made as UTC values (Qt::UTC) so that
// no zone rule (a daylight-saving gap) can shift them.
class TDateFormatParser {
public:
  TDateFormatParser();

  // Clears the working lists and answers the detector's format name for text.
  QString DetectFormat(const QString &text);

  // The value of text read in format. A text that does not match the format (or an
  // unknown format name) gives 1 January 1900, 00:00:00; a matching text whose parts
  // are out of range (month 13, 30 February, hour 25) raises EConvertError.
  QDateTime ParseDateTime(const QString &text, const QString &format);
  // As ParseDateTime, but answers false (value untouched) when text does not match.
  bool TryParseDateTime(const QString &text, const QString &format, QDateTime &value);
  // As ParseDateTime, but a text that does not match raises EConvertError with
  // NoMatchMessage, so a caller can count it as a failure instead of storing 1900.
  QDateTime ParseMatchingDateTime(const QString &text, const QString &format);
  static QString NoMatchMessage(const QString &text, const QString &format);

  // 1 January 1900, 00:00:00: the value of a text that does not match.
  static QDateTime DefaultDateTime();
  // A serial day number of the spreadsheet 1900 date system (1 = 1 January 1900,
  // 60 = the 29 February 1900 those programs count, which raises EConvertError).
  static QDate SpreadsheetSerialToDate(qint64 serial);

  // (group pattern, token name), in lookup order.
  QList<QPair<QString, QString>> TokenPatterns;
  // (format name, pattern): the detector's entries turned around.
  QList<QPair<QString, QString>> FormatPatterns;
  // The group patterns of the pattern parsed last, left to right.
  QStringList GroupPatterns;
  std::unique_ptr<TDateFormatDetector> Detector;
  std::unique_ptr<TDateLocaleTranslator> Translator;

private:
  const QRegularExpression &Expression(const QString &pattern);
  QString TokenOf(const QString &groupPattern) const;
  void ListGroupPatterns(const QString &pattern);
  QDateTime BuildFromGroups(const QString &text, const QString &format, const QRegularExpressionMatch &match);
  static QDateTime BuildSpreadsheetValue(const QString &text, const QString &format,
                                         const QRegularExpressionMatch &match);

  QHash<QString, QRegularExpression> FExpressions; // compiled once per pattern
};
