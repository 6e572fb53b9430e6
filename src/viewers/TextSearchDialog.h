#pragma once

#include <QDialog>
#include <QTextDocument>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The find and the replace dialog of a text control: modeless, it asks its owner to
// search through signals and stays open between searches.
class TTextSearchDialog : public QDialog {
  Q_OBJECT
public:
  explicit TTextSearchDialog(QWidget *parent = nullptr);
  // Shows the dialog for finding (replacing = false) or for replacing.
  void Open(bool replacing, const QString &findText);
  QString FindText() const;
  QString ReplaceText() const;
  QTextDocument::FindFlags Flags() const;

Q_SIGNALS:
  void FindRequested();
  void ReplaceRequested(bool all);

private:
  void UpdateButtons();

  QLineEdit *FFind = nullptr;
  QLineEdit *FReplace = nullptr;
  QWidget *FReplaceRow = nullptr;
  QCheckBox *FCase = nullptr;
  QCheckBox *FWholeWord = nullptr;
  QCheckBox *FBackward = nullptr;
  QPushButton *FFindButton = nullptr;
  QPushButton *FReplaceButton = nullptr;
  QPushButton *FReplaceAllButton = nullptr;
};
