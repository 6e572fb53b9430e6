#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A file or folder name that is chosen with a dialog, never typed: a read-only
// box and a button that opens the dialog.
class TPathBox : public QWidget {
  Q_OBJECT
public:
  enum TKind { pkFile, pkFolder };
  TPathBox(TKind kind, QWidget *parent = nullptr);

  QString Text() const;
  // Changing the text tells TextChanged.
  void SetText(const QString &text);
  // The dialog, starting at the current name; a choice becomes the text.
  void Choose();
  // The dialog's filter for files ("Programs (*)").
  void SetFilter(const QString &filter) { FFilter = filter; }
  QLineEdit *Edit() const { return FEdit; }
  QToolButton *Button() const { return FButton; }

Q_SIGNALS:
  void TextChanged(const QString &text);

private:
  TKind FKind;
  QString FFilter;
  QLineEdit *FEdit = nullptr;
  QToolButton *FButton = nullptr;
};
