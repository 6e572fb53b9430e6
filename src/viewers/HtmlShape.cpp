/*
 * Estimates in one linear pass how costly HTML markup would be to lay out, without building a
 * document. ScanHtmlShape splits the characters into start tags, end tags and text and feeds them
 * to TScanner. TScanner keeps a stack of open element names plus counts of open tables and pre
 * elements, and builds up the maxima and sums in THtmlShape. HtmlLayoutRefusal checks the result
 * against the limits, tables first, then nesting, then runs, then paragraphs, and words a notice
 * for the first one passed. FoldedSource gives the fallback text by breaking lines at a fixed
 * width.
 */
#include "viewers/HtmlShape.h"

#include <algorithm>
#include <vector>

namespace {

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool IsNameChar(QChar c) { return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u':'; }

// The comparison is exact and case-sensitive; ScanHtmlShape lowercases tag names before they get
// here.
bool OneOf(QStringView name, std::initializer_list<const char16_t *> names) {
  return std::any_of(names.begin(), names.end(), [&](const char16_t *n) { return name == QStringView(n); });
}

// Elements with no content and no end tag.
bool IsVoid(QStringView name) {
  return OneOf(name, {u"area", u"base", u"br", u"col", u"embed", u"hr", u"img", u"input", u"link", u"meta",
                      u"param", u"source", u"track", u"wbr"});
}

// Elements that begin or end a paragraph of the laid-out document.
bool IsBlock(QStringView name) {
  return OneOf(name, {u"p",    u"div",     u"li",      u"tr",         u"td",    u"th",     u"table", u"ul",
                      u"ol",   u"dl",      u"dt",      u"dd",         u"h1",    u"h2",     u"h3",    u"h4",
                      u"h5",   u"h6",      u"pre",     u"blockquote", u"hr",    u"center", u"body",  u"html",
                      u"head", u"address", u"caption", u"thead",      u"tbody", u"tfoot"});
}

// Whether an open element of this name closes the one being opened, and where the
// search for it stops.
bool ClosesSameKind(QStringView opened, QStringView open) {
  // A new td or th closes an open cell of either kind, and dt and dd likewise; any other name
  // closes only an open element of the same name.
  if (opened == u"td" || opened == u"th")
    return open == u"td" || open == u"th";
  if (opened == u"dt" || opened == u"dd")
    return open == u"dt" || open == u"dd";
  return open == opened;
}

bool IsImpliedlyClosed(QStringView name) {
  return OneOf(name,
               {u"p", u"li", u"dt", u"dd", u"tr", u"td", u"th", u"option", u"thead", u"tbody", u"tfoot"});
}

// Stops the innermost-first search for an element to close implicitly. Tables, lists and selects
// always stop it; rows and table sections stop only there; a cell also stops at its row; any other
// element also stops at a cell, list item, div or blockquote. Example: in "<p>a<div><p>b" the
// search reaches the div first, so the outer p stays open.
bool StopsImpliedClose(QStringView opened, QStringView open) {
  if (OneOf(open, {u"table", u"ul", u"ol", u"dl", u"select", u"menu"}))
    return true;
  if (opened == u"tr" || opened == u"thead" || opened == u"tbody" || opened == u"tfoot")
    return false;
  if (opened == u"td" || opened == u"th")
    return open == u"tr";
  return OneOf(open, {u"td", u"th", u"li", u"div", u"blockquote"});
}

// Compares with top minus add rather than adding first, so the sum never overflows; with sum =
// 2^60 - 5 and add = 10 the result is 2^60.
qint64 Saturated(qint64 sum, qint64 add) {
  constexpr qint64 top = qint64(1) << 60;
  return sum > top - add ? top : sum + add;
}

class TScanner {
public:
  THtmlShape Shape;

  // Inside pre a newline ends the paragraph; elsewhere white space ends a run but still lengthens
  // the paragraph. Outside pre, "ab cd" leaves the longest run at 2 and the paragraph at 5.
  void Text(QChar c) {
    if (FPre > 0 && c == u'\n') {
      EndParagraph();
    } else if (c.isSpace()) {
      FRun = 0;
      ++FParagraph;
    } else {
      ++FRun;
      ++FParagraph;
    }
    Shape.LongestRun = std::max(Shape.LongestRun, FRun);
    Shape.LongestParagraph = std::max(Shape.LongestParagraph, FParagraph);
    // Each character inside tables adds 2 to the power of the open tables, so a 10-character cell
    // one table deep adds 20.
    if (FTables > 0)
      Shape.TableWork = Saturated(Shape.TableWork, TableWeight());
  }

  void Start(const QString &name, bool selfClosing) {
    // A block start ends the current paragraph before any implied close is looked for.
    if (IsBlock(name))
      EndParagraph();
    if (IsImpliedlyClosed(name))
      for (size_t k = FOpen.size(); k-- > 0;) {
        if (ClosesSameKind(name, FOpen[k])) {
          PopTo(k);
          break;
        }
        if (StopsImpliedClose(name, FOpen[k]))
          break;
      }
    // Void and self-closing elements are never pushed, but they still add the current depth to the
    // work below.
    const bool opens = !selfClosing && !IsVoid(name);
    if (opens) {
      FOpen.push_back(name);
      if (name == u"table")
        ++FTables;
      if (name == u"pre")
        ++FPre;
    }
    // The stack size is clamped so that it fits in an int.
    Shape.Depth = std::max(Shape.Depth, int(std::min<size_t>(FOpen.size(), INT_MAX)));
    Shape.TableDepth = std::max(Shape.TableDepth, FTables);
    // Adds the stack size after the push, so three nested divs add 1 + 2 + 3 = 6.
    Shape.NestingWork = Saturated(Shape.NestingWork, qint64(FOpen.size()));
    if (FTables > 0)
      Shape.TableWork = Saturated(Shape.TableWork, kHtmlTagWeight * TableWeight());
  }

  // An end tag with no matching open element only ends the paragraph (for a block name); a match
  // closes that element and everything opened inside it, so "<b><i></b>" closes both.
  void End(const QString &name) {
    if (IsBlock(name))
      EndParagraph();
    for (size_t k = FOpen.size(); k-- > 0;)
      if (FOpen[k] == name) {
        PopTo(k);
        return;
      }
  }

private:
  // The exponent is capped at 40 so that the shift, and its product with kHtmlTagWeight (2^45),
  // stay well inside 64 bits.
  qint64 TableWeight() const { return qint64(1) << std::min(FTables, 40); }

  void EndParagraph() {
    FParagraph = 0;
    FRun = 0;
  }

  // Closes the element at index k and every one opened inside it.
  void PopTo(size_t k) {
    // The table and pre counts are lowered as elements are popped, so they always match the table
    // and pre entries on the stack.
    while (FOpen.size() > k) {
      if (FOpen.back() == u"table")
        --FTables;
      if (FOpen.back() == u"pre")
        --FPre;
      FOpen.pop_back();
    }
  }

  std::vector<QString> FOpen;
  int FTables = 0;
  int FPre = 0;
  qint64 FParagraph = 0;
  qint64 FRun = 0;
};

} // namespace

// A '<' not followed by a letter, or by '/' and a letter, is counted as text, so "a < b" counts
// five characters.
THtmlShape ScanHtmlShape(QStringView html) {
  TScanner scanner;
  const qsizetype n = html.size();
  qsizetype i = 0;
  while (i < n) {
    if (html[i] == u'<' && i + 1 < n) {
      const bool end = html[i + 1] == u'/';
      qsizetype j = i + (end ? 2 : 1);
      if (j < n && IsAsciiLetter(html[j])) {
        const qsizetype nameStart = j;
        while (j < n && IsNameChar(html[j]))
          ++j;
        const QString name = html.mid(nameStart, j - nameStart).toString().toLower();
        // The tag ends at the first '>'; a '<' before it begins another tag, which
        // is then read as one (so no tag can hide in a quoted attribute).
        while (j < n && html[j] != u'>' && html[j] != u'<')
          ++j;
        const bool closed = j < n && html[j] == u'>';
        // Self-closing only when the character just before '>' is '/', as in "<br/>".
        const bool selfClosing = closed && html[j - 1] == u'/';
        if (end)
          scanner.End(name);
        else
          scanner.Start(name, selfClosing);
        // When another '<' or the end of input cut the tag off, i stays on that '<' so it is read
        // next as a tag of its own.
        i = closed ? j + 1 : j;
        continue;
      }
    }
    scanner.Text(html[i]);
    ++i;
  }
  return scanner.Shape;
}

QString HtmlLayoutRefusal(const THtmlShape &shape) {
  const QString shown = QStringLiteral(" to be laid out in time; its source is shown as text.");
  if (shape.TableDepth > kHtmlMaxTableDepth || shape.TableWork > kHtmlMaxTableWork)
    return QStringLiteral("The HTML nests too many tables too deeply (%1 levels)").arg(shape.TableDepth) +
           shown;
  if (shape.Depth > kHtmlMaxDepth || shape.NestingWork > kHtmlMaxNestingWork)
    return QStringLiteral("The HTML nests its elements too deeply (%1 levels)").arg(shape.Depth) + shown;
  if (shape.LongestRun > kHtmlMaxRun)
    return QStringLiteral("The HTML has a run of %1 characters without a space").arg(shape.LongestRun) +
           shown;
  if (shape.LongestParagraph > kHtmlMaxParagraph)
    return QStringLiteral("The HTML has a paragraph of %1 characters").arg(shape.LongestParagraph) + shown;
  return QString();
}

// Counts characters since the last newline and, once width is reached, puts a newline before the
// next character: with width 3, "abcdefg" becomes "abc\ndef\ng". The reserve allows one extra
// newline per width characters, with qMax keeping the divisor at least 1.
QString FoldedSource(const QString &html, int width) {
  QString out;
  out.reserve(html.size() + html.size() / qMax(width, 1));
  qsizetype column = 0;
  for (const QChar c : html) {
    if (c == u'\n') {
      column = 0;
    } else if (column == width) {
      out += u'\n';
      column = 0;
    }
    out += c;
    if (c != u'\n')
      ++column;
  }
  return out;
}
