#include "tasks/SessionObjectFactory.h"

bool TSessionObjectFactory::IsSessionFile(const QString &fileName) const {
  return fileName.endsWith(QLatin1String(".ilt")) || fileName.endsWith(QLatin1String(".elt"));
}
