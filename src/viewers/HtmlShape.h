#pragma once

#include <QString>
#include <QStringView>

// What a quick pass over HTML markup finds about the work its layout would take.
// The text document's layout does a table cell's work again for every table around
// it (twice per level) and its parser walks the open elements for each new one, so
// deep nesting costs time that doubles per level; a long paragraph, and above all a
// long run of text without a place to break it, costs time that grows with its
// square. The pass reads tags the way a forgiving parser does: an element is closed
// by its end tag or by the end tag of one around it, a new paragraph, list item,
// row or cell closes an open one of its kind, and empty elements (img, br) open
// nothing. Where it is unsure it counts more, never less.
struct THtmlShape {
  // The deepest nesting of open elements, and of open tables.
  int Depth = 0;
  int TableDepth = 0;
  // The sum, over the start tags, of the elements open around each.
  qint64 NestingWork = 0;
  // The tags and characters inside tables, each weighed by 2 to the power of the
  // tables around it (a tag weighs as much as kHtmlTagWeight characters).
  qint64 TableWork = 0;
  // The most characters of one paragraph, and of one run without white space.
  qint64 LongestParagraph = 0;
  qint64 LongestRun = 0;
};

constexpr int kHtmlMaxDepth = 256;
constexpr int kHtmlMaxTableDepth = 12;
constexpr qint64 kHtmlMaxNestingWork = 2'000'000;
constexpr qint64 kHtmlTagWeight = 32;
constexpr qint64 kHtmlMaxTableWork = 2'000'000;
constexpr qint64 kHtmlMaxParagraph = 100'000;
constexpr qint64 kHtmlMaxRun = 10'000;

THtmlShape ScanHtmlShape(QStringView html);

// Why the markup is not laid out as a page (a sentence for the view's notice);
// empty when its shape is within the bounds above.
QString HtmlLayoutRefusal(const THtmlShape &shape);

// The markup as source text for a plain view: lines longer than width characters
// are folded, so that no line is a long run to lay out.
QString FoldedSource(const QString &html, int width = 1000);
