#pragma once

#include <QString>
#include <QStringList>

// Small string routines shared by many parts of the program.

// Clears list, trims text, then cuts it at every occurrence of separator; the
// rest after the last separator is always added, even when empty.
void SplitString(const QString &text, QChar separator, QStringList &list);
QString TextAfter(const QString &text, const QString &sub);
QString TextBefore(const QString &text, const QString &sub);
QString PadLeft(const QString &text, int width, QChar ch);
QString DropRight(const QString &text, int count);
QString RemoveTrailingChar(const QString &text, QChar ch);
QString StripLeadingDot(const QString &ext);

// Boolean texts: a number (non-zero is true) or True/False in any letter case.
// Answers false in ok when the text is neither.
bool TryStrToBool(const QString &text, bool &value);
bool StrToBoolDef(const QString &text, bool def);
// "-1" / "0": the form of name=value lists and of the per-user store.
QString BoolToStr(bool value);

// Integer reading that accepts decimal, "$" or "0x" hexadecimal, with blanks
// around; answers def when the text is not a 32-bit integer.
int StrToIntDef(const QString &text, int def);
bool TryStrToInt(const QString &text, int &value);

// Trims blanks and control characters at both ends (characters up to U+0020).
QString TrimControl(const QString &text);

// Whether text holds a control character (C0, DEL, C1) or a line or paragraph
// separator: anything that can end a line for a program reading it.
bool HasControlCharacter(const QString &text);
