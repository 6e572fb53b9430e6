#pragma once

#include <QString>

// Chooses task class, executor and log outputer by a task file's extension.
class TSessionObjectFactory {
public:
  virtual ~TSessionObjectFactory() = default;
  // Whether fileName names a task file: extension exactly ".ilt" or ".elt".
  virtual bool IsSessionFile(const QString &fileName) const;
};

class TGravelinSessionObjectFactory : public TSessionObjectFactory {};
