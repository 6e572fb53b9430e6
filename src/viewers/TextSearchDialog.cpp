/*
 * Builds a modeless find-and-replace dialog that does no searching itself. Its buttons emit
 * FindRequested or ReplaceRequested(all), and the owner reads FindText, ReplaceText and Flags to
 * run the search. Open switches one dialog between find and replace by showing or hiding the
 * replace row and its two buttons. UpdateButtons keeps those three action buttons disabled while
 * the find text is empty.
 */
#include "viewers/TextSearchDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTextSearchDialog::TTextSearchDialog(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgTextSearch"));
  // Modeless, so the user can go on working in the text while the dialog stays open.
  setModal(false);
  auto *form = new QFormLayout;
  FFind = new QLineEdit(this);
  FFind->setObjectName(QStringLiteral("edtFindText"));
  form->addRow(QStringLiteral("Fi&nd what:"), FFind);
  FReplace = new QLineEdit(this);
  FReplace->setObjectName(QStringLiteral("edtReplaceText"));
  form->addRow(QStringLiteral("Re&place with:"), FReplace);
  // The label addRow made for the replace field; Open hides it along with the field in find mode.
  FReplaceRow = form->labelForField(FReplace);
  FCase = new QCheckBox(QStringLiteral("Match &case"), this);
  FCase->setObjectName(QStringLiteral("cbMatchCase"));
  FWholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
  FWholeWord->setObjectName(QStringLiteral("cbWholeWord"));
  FBackward = new QCheckBox(QStringLiteral("Search &up"), this);
  FBackward->setObjectName(QStringLiteral("cbSearchUp"));

  auto *buttons = new QDialogButtonBox(Qt::Vertical, this);
  FFindButton = buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::ActionRole);
  FFindButton->setObjectName(QStringLiteral("btnFindNext"));
  // As the default button, Find Next is what Enter in the find box triggers.
  FFindButton->setDefault(true);
  FReplaceButton = buttons->addButton(QStringLiteral("&Replace"), QDialogButtonBox::ActionRole);
  FReplaceButton->setObjectName(QStringLiteral("btnReplace"));
  FReplaceAllButton = buttons->addButton(QStringLiteral("Replace &All"), QDialogButtonBox::ActionRole);
  FReplaceAllButton->setObjectName(QStringLiteral("btnReplaceAll"));
  // Close has the reject role: it emits rejected, and reject only hides the dialog, so the next
  // Open finds it with its texts and options kept.
  buttons->addButton(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(FFindButton, &QPushButton::clicked, this, &TTextSearchDialog::FindRequested);
  // Both replace buttons share one signal, told apart by the all flag.
  connect(FReplaceButton, &QPushButton::clicked, this, [this] { Q_EMIT ReplaceRequested(false); });
  connect(FReplaceAllButton, &QPushButton::clicked, this, [this] { Q_EMIT ReplaceRequested(true); });
  // Enabling follows the find text as it is typed.
  connect(FFind, &QLineEdit::textChanged, this, &TTextSearchDialog::UpdateButtons);

  auto *left = new QVBoxLayout;
  left->addLayout(form);
  left->addWidget(FCase);
  left->addWidget(FWholeWord);
  left->addWidget(FBackward);
  left->addStretch(1);
  auto *layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addWidget(buttons);
  // The find text starts empty, so the action buttons start disabled.
  UpdateButtons();
}

void TTextSearchDialog::Open(bool replacing, const QString &findText) {
  setWindowTitle(replacing ? QStringLiteral("Replace") : QStringLiteral("Find"));
  FReplace->setVisible(replacing);
  if (FReplaceRow)
    FReplaceRow->setVisible(replacing);
  FReplaceButton->setVisible(replacing);
  FReplaceAllButton->setVisible(replacing);
  // An empty findText keeps the text of the previous search.
  if (!findText.isEmpty())
    FFind->setText(findText);
  // Selecting the text lets a new search term replace it as soon as it is typed.
  FFind->selectAll();
  show();
  // Raising and activating also bring forward a dialog that is already shown.
  raise();
  activateWindow();
  FFind->setFocus();
}

QString TTextSearchDialog::FindText() const { return FFind->text(); }

QString TTextSearchDialog::ReplaceText() const { return FReplace->text(); }

// With no box checked the flags are empty: a forward search that ignores case and matches within
// words.
QTextDocument::FindFlags TTextSearchDialog::Flags() const {
  QTextDocument::FindFlags flags;
  if (FCase->isChecked())
    flags |= QTextDocument::FindCaseSensitively;
  if (FWholeWord->isChecked())
    flags |= QTextDocument::FindWholeWords;
  if (FBackward->isChecked())
    flags |= QTextDocument::FindBackward;
  return flags;
}

// Find Next, Replace and Replace All share one rule: each is enabled only while the find box has
// text.
void TTextSearchDialog::UpdateButtons() {
  const bool any = !FFind->text().isEmpty();
  FFindButton->setEnabled(any);
  FReplaceButton->setEnabled(any);
  FReplaceAllButton->setEnabled(any);
}
