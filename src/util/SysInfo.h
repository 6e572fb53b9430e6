#pragma once

#include <QString>

// Description of the operating system: distribution and version, kernel and
// word size, e.g. "Debian GNU/Linux 12 (bookworm) (Kernel 6.1.0-18-amd64, 64-bit Edition)".
QString GetOSDescription();
// Display name of the language of the default locale, e.g. "English (United States)".
QString GetSystemLanguageName();
// Decimal separator of the default locale.
QString GetDefaultDecimalSeparator();
