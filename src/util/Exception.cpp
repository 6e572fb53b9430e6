#include "util/Exception.h"

QString ExceptionMessage(const std::exception &e) {
  if (auto *own = dynamic_cast<const EGravelin *>(&e))
    return own->Message();
  return QString::fromLocal8Bit(e.what());
}

namespace {
void CollectCauses(const std::exception &e, QStringList &causes) {
  try {
    std::rethrow_if_nested(e);
  } catch (const std::exception &cause) {
    causes << ExceptionMessage(cause);
    CollectCauses(cause, causes);
  } catch (...) {
    causes << QStringLiteral("unknown error");
  }
}
} // namespace

QStringList ExceptionCauses(const std::exception &e) {
  QStringList causes;
  CollectCauses(e, causes);
  return causes;
}
