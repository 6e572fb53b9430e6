/*
 * Maps a tab's image index to an icon by passing both names from the indexed entry of a fixed
 * table to ThemeIcon.
 */
#include "viewers/ViewIcons.h"

#include "uikit/Icons.h"

#include <QString>

#include <array>

QIcon ViewIcon(int imageIndex) {
  struct TPicture {
    const char *Theme;
    const char *Own;
  };
  // Indexes 0 to 8 line up with the order given where ViewIcon is declared: text, rich text, XML,
  // HTML, picture, hex, another program, PDF, JSON.
  static constexpr std::array kPictures{
      TPicture{"text-x-generic", "lob-text"},    TPicture{"x-office-document", "view-rich"},
      TPicture{"text-xml", "view-xml"},          TPicture{"text-html", "view-html"},
      TPicture{"image-x-generic", "view-image"}, TPicture{"application-octet-stream", "lob-binary"},
      TPicture{"system-run", "view-openwith"},   TPicture{"application-pdf", "view-pdf"},
      TPicture{"application-json", "view-json"},
  };
  // An index outside the table gives a null icon rather than reading past the array.
  if (imageIndex < 0 || imageIndex >= int(kPictures.size()))
    return QIcon();
  const TPicture &picture = kPictures[size_t(imageIndex)];
  return ThemeIcon(QString::fromLatin1(picture.Theme), QString::fromLatin1(picture.Own));
}
