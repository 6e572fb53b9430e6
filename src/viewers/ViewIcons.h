#pragma once

#include <QIcon>

// Pictures of the editor window's tabs by image index: 0 text, 1 rich text, 2 XML,
// 3 HTML, 4 picture, 5 hex, 6 another program, 7 PDF, 8 JSON.
QIcon ViewIcon(int imageIndex);
