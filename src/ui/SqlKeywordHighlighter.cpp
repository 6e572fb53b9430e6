/*
 * Colours SQL text one line at a time. The constructor builds an ordered list of pattern and
 * format pairs, and highlightBlock runs each pattern over the line and paints its matches. Rules
 * run in list order and a later format replaces an earlier one, so a keyword inside a string or
 * after -- takes the literal or comment colour.
 */
#include "ui/SqlKeywordHighlighter.h"

TSqlKeywordHighlighter::TSqlKeywordHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {
  QTextCharFormat keyword;
  keyword.setForeground(QColor(0, 0, 160));
  keyword.setFontWeight(QFont::Bold);
  QTextCharFormat literal;
  literal.setForeground(QColor(160, 0, 0));
  QTextCharFormat number;
  number.setForeground(QColor(0, 128, 128));
  QTextCharFormat comment;
  comment.setForeground(QColor(0, 128, 0));
  comment.setFontItalic(true);
  const QString words = QStringLiteral(
      "select|from|where|and|or|not|in|is|null|like|between|join|inner|left|right|outer|full|on|as|"
      "order|by|group|having|union|all|distinct|case|when|then|else|end|exists|fetch|first|rows|only|"
      "with|asc|desc|limit|offset|cast|values|insert|update|delete|set|into");
  // The word boundaries keep "selected" from matching select, and case-insensitive matching also
  // takes SELECT.
  FRules.append({QRegularExpression(QStringLiteral("\\b(") + words + QStringLiteral(")\\b"),
                                    QRegularExpression::CaseInsensitiveOption),
                 keyword});
  FRules.append({QRegularExpression(QStringLiteral("\\b\\d+(\\.\\d+)?\\b")), number});
  // A doubled quote stays inside the literal, so 'it''s' is one match; without a closing quote the
  // colour runs to the line's end.
  FRules.append({QRegularExpression(QStringLiteral("'([^']|'')*'?")), literal});
  FRules.append({QRegularExpression(QStringLiteral("--.*$")), comment});
}

void TSqlKeywordHighlighter::highlightBlock(const QString &text) {
  for (const TRule &rule : FRules) {
    auto matches = rule.pattern.globalMatch(text);
    while (matches.hasNext()) {
      const QRegularExpressionMatch match = matches.next();
      setFormat(int(match.capturedStart()), int(match.capturedLength()), rule.format);
    }
  }
}
