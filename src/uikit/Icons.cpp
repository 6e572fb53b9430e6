#include "uikit/Icons.h"

// The pictures are compiled into a static library: their registration must be
// referenced to be linked in. Q_INIT_RESOURCE may not stand inside a namespace.
static void LoadIconResources() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(icons);
    return true;
  }();
  (void)loaded;
}

QIcon OwnIcon(const QString &own) {
  LoadIconResources();
  return QIcon(QStringLiteral(":/icons/") + own + QStringLiteral(".svg"));
}

QIcon ThemeIcon(const QString &themeName, const QString &own) {
  if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName))
    return QIcon::fromTheme(themeName);
  return OwnIcon(own);
}

QIcon AppIcon() { return OwnIcon(QStringLiteral("db2gravelin")); }
