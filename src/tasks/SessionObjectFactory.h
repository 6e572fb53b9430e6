#pragma once

#include <QString>

#include <memory>

class TTaskSession;
class TSessionExecutor;
class TOutputer;

// Chooses task class, executor and log outputer by a task file's extension. The
// caller owns every object returned.
class TSessionObjectFactory {
public:
  virtual ~TSessionObjectFactory() = default;
  virtual bool IsSessionFile(const QString &fileName) const = 0;
  virtual std::unique_ptr<TTaskSession> CreateSession(const QString &fileName) const = 0;
  virtual std::unique_ptr<TSessionExecutor> CreateExecutor(const QString &fileName) const = 0;
  virtual std::unique_ptr<TOutputer> CreateOutputer(const QString &fileName,
                                                    const QString &logFileName) const = 0;
};

// ".ilt" import tasks and ".elt" export tasks (the extension compared exactly,
// letter case included); both run with a log outputer.
class TGravelinSessionObjectFactory : public TSessionObjectFactory {
public:
  bool IsSessionFile(const QString &fileName) const override;
  // A task loaded from the file (which heads its kind's recent list); none for
  // another extension.
  std::unique_ptr<TTaskSession> CreateSession(const QString &fileName) const override;
  std::unique_ptr<TSessionExecutor> CreateExecutor(const QString &fileName) const override;
  // Any file name gives a log outputer writing to logFileName.
  std::unique_ptr<TOutputer> CreateOutputer(const QString &fileName,
                                            const QString &logFileName) const override;

  // The text from the last dot on; empty without a dot.
  static QString ExtensionOf(const QString &fileName);
};
