#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>

// Colours the keywords, strings, numbers and comments of SQL text.
class TSqlKeywordHighlighter : public QSyntaxHighlighter {
public:
  explicit TSqlKeywordHighlighter(QTextDocument *document);

protected:
  void highlightBlock(const QString &text) override;

private:
  struct TRule {
    QRegularExpression pattern;
    QTextCharFormat format;
  };
  QList<TRule> FRules;
};
