/*
 * Tests the XML form (the tree, attribute list and source box around the tree model), the
 * node-kind and readable-name helpers, and the XML view inside the field editor window for each
 * database backend. Form tests drive commands, actions, key clicks and in-place editors on a shown
 * window. They compare the written document with the expected text while a spy counts Changed and
 * scripted dialogs answer prompts and record messages and errors. Database tests store values in a
 * fresh table and open the editor window on one row. They act in the Xml tab through a callback
 * run while that window is modal, then read back what was stored after the save question.
 */
#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "dataaccess/RowSet.h"
#include "settings/GravelinSettings.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "support/RowSetSupport.h"
#include "support/TestEnvironment.h"
#include "uikit/UIUtil.h"
#include "viewers/DBViewFormSelector.h"
#include "viewers/DBXmlEdit.h"
#include "viewers/FieldEditForm.h"
#include "viewers/FieldEditor.h"
#include "viewers/FieldLink.h"
#include "viewers/XmlDBViewForm.h"
#include "viewers/XmlForm.h"
#include "viewers/XmlNodes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// A declaration, a stylesheet instruction, comments, CDATA, a namespace and
// text outside ASCII.
const char *const kCatalog = R"(<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet type="text/xsl" href="catalog.xsl"?>
<!-- Demo catalog -->
<catalog xmlns:dc="http://purl.org/dc/elements/1.1/" updated="2024-05-01">
  <book id="bk101" lang="de">
    <dc:creator>Grüße, Jürgen</dc:creator>
    <title>Ähnlichkeit &amp; Maß</title>
    <price currency="EUR">44.95</price>
    <description><![CDATA[Uses <b>tags</b> & more]]></description>
  </book>
  <book id="bk102">
    <author>Ralls, Kim</author>
    <title>Midnight Rain</title>
    <!-- out of print -->
  </book>
</catalog>
)";

// Gives the display text of the top-level rows, which follows the readable-names option.
QStringList TopLevelTags(const QTreeView *tree) {
  QStringList tags;
  for (int i = 0; i < tree->model()->rowCount(); ++i)
    tags << tree->model()->index(i, 0).data().toString();
  return tags;
}

// The text a cell of the tree shows.
QString Shown(const QModelIndex &row, int column = 0) {
  return row.siblingAtColumn(column).data().toString();
}

// This is the same nth-named-child search as in the model tests: Child(n, "book", 1) is the second
// book, and too few matches give a null node.
QDomNode Child(const QDomNode &parent, const QString &name, int nth = 0) {
  for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling())
    if (node.nodeName() == name && nth-- == 0)
      return node;
  return QDomNode();
}

class XmlFormTest : public testing::Test {
protected:
  // The form is sized, shown and waited on until exposed, so key clicks and in-place editors act
  // on a visible window.
  void SetUp() override {
    Form.resize(900, 600);
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  }
  // The Changed spy is made after loading, so the load is never counted and each Load restarts the
  // count.
  void Load(const QString &xml) {
    ASSERT_TRUE(Form.LoadXml(xml.toUtf8())) << Form.LastError().toStdString();
    Changes = std::make_unique<QSignalSpy>(&Form, &TXmlForm::Changed);
  }
  QDomElement Root() const { return Form.Document().documentElement(); }
  // The ASSERT stops only this helper; the calling test records the failure and goes on.
  void Select(const QDomNode &node) { ASSERT_TRUE(Form.SelectNode(node)); }

  // The temporary home and the scripted dialogs are declared before Form, so they are built before
  // the form and destroyed after it.
  TTempHome FHome;
  // The tests fill its answer lists and read back the messages, errors, questions and prompts it
  // records.
  TScriptedDialogs FDialogs;
  TXmlForm Form;
  std::unique_ptr<QSignalSpy> Changes;
};

} // namespace

TEST(XmlNodesTest, KindsAndPicturesFollowTheKindList) {
  QDomDocument doc;
  ASSERT_TRUE(doc.setContent(QByteArray(R"(<?xml version="1.0"?><?xml-stylesheet href="a"?>)"
                                        R"(<!DOCTYPE r SYSTEM "r.dtd"><!--c--><?other x?>)"
                                        R"(<r>t<![CDATA[d]]><e/></r>)")));
  // QDom reads the declaration as the first child, and the stylesheet instruction is its next
  // sibling.
  const QDomNode first = doc.firstChild();
  const QDomElement root = doc.documentElement();
  struct TCase {
    QDomNode Node;
    TXmlNodeKind Kind;
    int Picture;
  };
  // Each case pairs a node of the parsed document with its expected kind and picture number. The
  // node name in a failure message tells which case broke.
  const TCase cases[] = {
      {first, xkDeclaration, 5},
      {first.nextSibling(), xkStylesheet, 6},
      {doc.doctype(), xkDocType, 7},
      {Child(doc, "#comment"), xkComment, 2},
      {Child(doc, "other"), xkOtherMarkup, 12},
      {root, xkElement, 1},
      {root.firstChild(), xkCharData, 4},
      {Child(root, "#cdata-section"), xkCData, 3},
  };
  for (const TCase &c : cases) {
    EXPECT_EQ(XmlNodeKind(c.Node), c.Kind) << c.Node.nodeName().toStdString();
    EXPECT_EQ(XmlPictureIndex(c.Kind), c.Picture) << c.Node.nodeName().toStdString();
  }
  // The rest of the list: entity 10, notation 11, quoted text and beyond 13.
  EXPECT_EQ(XmlPictureIndex(xkDtdElement), 8);
  EXPECT_EQ(XmlPictureIndex(xkAttList), 9);
  EXPECT_EQ(XmlPictureIndex(xkEntity), 10);
  EXPECT_EQ(XmlPictureIndex(xkNotation), 11);
  EXPECT_EQ(XmlPictureIndex(xkQuotedText), 13);
  EXPECT_EQ(XmlPictureIndex(xkUnknown), 13);
  // Every picture number from 0 to 13 must give an image.
  for (int i = 0; i <= 13; ++i)
    EXPECT_FALSE(XmlPicture(i).isNull()) << i;
}

TEST(XmlNodesTest, ReadableNamesLowerAsciiAndRaiseTheFirstLetter) {
  const std::pair<const char *, const char *> cases[] = {{"CATALOG", "Catalog"},
                                                         {"bookTitle", "Booktitle"},
                                                         {"dc:Creator", "Dc:creator"},
                                                         {"#comment", "#comment"},
                                                         {"_ID", "_id"},
                                                         {"ÄBC", "Äbc"},
                                                         {"", ""}};
  // Only the first character is raised and the rest lowered, so bookTitle gives Booktitle. A first
  // character without case, such as # or _, stays as it is, and an empty name stays empty.
  for (const auto &[name, readable] : cases)
    EXPECT_EQ(ReadableName(QString::fromUtf8(name)), QString::fromUtf8(readable)) << name;
}

TEST_F(XmlFormTest, TreeShowsEveryTopLevelNodeAndFillsChildrenWhenExpanded) {
  Load(QString::fromUtf8(kCatalog));
  QTreeView *tree = Form.Tree();
  QAbstractItemModel *rows = tree->model();
  // The tree keeps a fixed object name.
  EXPECT_EQ(tree->objectName(), "stXmlTree");
  EXPECT_EQ(TopLevelTags(tree), QStringList({"Xml", "Xml-stylesheet", "#comment", "Catalog"}));
  // The stylesheet row's value is the instruction's data, and the comment row's value is its text
  // with blanks.
  EXPECT_EQ(Shown(rows->index(1, 0), 1), R"(type="text/xsl" href="catalog.xsl")");
  EXPECT_EQ(Shown(rows->index(2, 0), 1), " Demo catalog ");
  const QModelIndex catalog = rows->index(3, 0);
  // Children are made on expanding only.
  EXPECT_EQ(rows->rowCount(catalog), 0);
  EXPECT_TRUE(rows->hasChildren(catalog));
  // Expanding fetches the rows. The first book's four rows are its element children: creator,
  // title, price and description.
  tree->expand(catalog);
  ASSERT_EQ(rows->rowCount(catalog), 2);
  const QModelIndex book = rows->index(0, 0, catalog);
  tree->expand(book);
  ASSERT_EQ(rows->rowCount(book), 4);
  // The namespace prefix is kept, and only its first letter is raised.
  EXPECT_EQ(Shown(rows->index(0, 0, book)), "Dc:creator");
  EXPECT_EQ(Shown(rows->index(0, 0, book), 1), "Grüße, Jürgen");
  EXPECT_EQ(Shown(rows->index(1, 0, book), 1), "Ähnlichkeit & Maß");
  // A leaf with text shows no expand mark; CDATA is a child of its own.
  EXPECT_FALSE(rows->hasChildren(rows->index(1, 0, book)));
  // description holds only CDATA, so its one row is the CDATA section, whose value is the raw text
  // with its markup.
  const QModelIndex description = rows->index(3, 0, book);
  tree->expand(description);
  ASSERT_EQ(rows->rowCount(description), 1);
  EXPECT_EQ(Shown(rows->index(0, 0, description)), "#cdata-section");
  EXPECT_EQ(Shown(rows->index(0, 0, description), 1), "Uses <b>tags</b> & more");

  // Without readable names the stored names show.
  Form.SetReadableNames(false);
  EXPECT_EQ(TopLevelTags(tree), QStringList({"xml", "xml-stylesheet", "#comment", "catalog"}));
}

TEST_F(XmlFormTest, SelectingFillsAttributesAndSourceWithoutAnyChange) {
  Load(QString::fromUtf8(kCatalog));
  const QDomNode book = Child(Root(), "book");
  Select(book);
  EXPECT_EQ(Form.SelectedNode(), book);
  QTreeWidget *list = Form.Attributes();
  // The first book's two attributes are listed as rows, with readable names and their values.
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // In the order written, though QDom keeps attributes unordered.
  EXPECT_EQ(list->topLevelItem(0)->text(0), "Id");
  EXPECT_EQ(list->topLevelItem(0)->text(1), "bk101");
  EXPECT_EQ(list->topLevelItem(1)->text(0), "Lang");
  const QString source = Form.Source()->toPlainText();
  EXPECT_TRUE(source.startsWith(R"(<book id="bk101" lang="de"><dc:creator>Grüße, Jürgen</dc:creator>)"))
      << source.toStdString();
  // No attribute counts as selected until a row is picked.
  EXPECT_EQ(Form.SelectedAttribute(), -1);
  Form.SelectAttributeRow(1);
  EXPECT_EQ(Form.SelectedAttribute(), 1);

  // Browsing with the keys changes nothing.
  Form.Tree()->setFocus();
  // Starting on the first book, Down selects the second book and Right expands it. The two Downs
  // that follow pass its author and land on its title.
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down})
    QTest::keyClick(Form.Tree(), key);
  EXPECT_EQ(Form.SelectedNode(), Child(Child(Root(), "book", 1), "title"));
  EXPECT_EQ(Form.Source()->toPlainText(), "<title>Midnight Rain</title>");
  // Selecting and expanding send no Changed.
  EXPECT_EQ(Changes->count(), 0);
}

TEST_F(XmlFormTest, OutputIsCompactOrReadableWithCrLfAndKeepsText) {
  Load(QString::fromUtf8(kCatalog));
  // Compact output writes the declaration with single quotes and no line breaks, and keeps the
  // escaped ampersand and the CDATA section.
  const QString compact = Form.DocumentText();
  EXPECT_TRUE(compact.startsWith(
      QString::fromUtf8(R"(<?xml version='1.0' encoding='UTF-8'?><?xml-stylesheet type="text/xsl" )"
                        R"(href="catalog.xsl"?><!-- Demo catalog --><catalog xmlns:dc="http://purl)")))
      << compact.toStdString();
  EXPECT_FALSE(compact.contains(QLatin1Char('\n')));
  EXPECT_TRUE(compact.contains(QString::fromUtf8("<title>Ähnlichkeit &amp; Maß</title>")));
  EXPECT_TRUE(compact.contains("<description><![CDATA[Uses <b>tags</b> & more]]></description>"));
  Form.SetReadableOutput(true);
  const QString readable = Form.DocumentText();
  EXPECT_TRUE(readable.contains(QString::fromUtf8(
      "<catalog xmlns:dc=\"http://purl.org/dc/elements/1.1/\" updated=\"2024-05-01\">\r\n"
      "  <book id=\"bk101\" lang=\"de\">\r\n    <dc:creator>Grüße, Jürgen</dc:creator>\r\n")))
      << readable.toStdString();
  EXPECT_TRUE(readable.endsWith("    <!-- out of print -->\r\n  </book>\r\n</catalog>\r\n"));
  // Every line feed follows a carriage return: this readable output ends each line with CR LF.
  EXPECT_FALSE(readable.contains(QRegularExpression("[^\r]\n")));
  // Both read back to the same document.
  for (const QString &text : {compact, readable}) {
    TXmlForm again;
    ASSERT_TRUE(again.LoadXml(text));
    again.SetReadableOutput(true);
    EXPECT_EQ(again.DocumentText(), readable);
  }
}

TEST_F(XmlFormTest, ElementCommandsChangeTheDocumentAroundTheSelection) {
  struct TCase {
    const char *Name;
    // A pointer to a TXmlForm command without arguments, called on the form through .* after the
    // node is selected.
    void (TXmlForm::*Command)();
    const char *Selected;
    const char *Expected; // nullptr: unchanged, no change reported
  };
  // These are the model's command cases again, driven through the form's selection. The refused
  // moves and the root delete must also show no message.
  const TCase cases[] = {
      {"delete", &TXmlForm::DeleteElement, "b", "<r><a/><c/></r>"},
      {"before", &TXmlForm::InsertBefore, "b", "<r><a/><element/><b x=\"1\">t</b><c/></r>"},
      {"after", &TXmlForm::InsertAfter, "b", "<r><a/><b x=\"1\">t</b><element/><c/></r>"},
      {"sub node", &TXmlForm::InsertAsSubNode, "b", "<r><a/><b x=\"1\"><element/>t</b><c/></r>"},
      {"comment", &TXmlForm::InsertComment, "b", "<r><a/><!--comment--><b x=\"1\">t</b><c/></r>"},
      {"up", &TXmlForm::MoveUp, "b", "<r><b x=\"1\">t</b><a/><c/></r>"},
      {"down", &TXmlForm::MoveDown, "b", "<r><a/><c/><b x=\"1\">t</b></r>"},
      {"first up", &TXmlForm::MoveUp, "a", nullptr},
      {"last down", &TXmlForm::MoveDown, "c", nullptr},
      {"delete root", &TXmlForm::DeleteElement, "r", nullptr},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    Load("<r><a/><b x=\"1\">t</b><c/></r>");
    const QDomNode node = c.Selected == QLatin1String("r") ? QDomNode(Root()) : Child(Root(), c.Selected);
    Select(node);
    (Form.*c.Command)();
    EXPECT_EQ(Form.DocumentText(), c.Expected ? QString(c.Expected) : "<r><a/><b x=\"1\">t</b><c/></r>");
    EXPECT_EQ(Changes->count(), c.Expected ? 1 : 0);
    EXPECT_TRUE(FDialogs.Messages.isEmpty());
  }
  // The tree follows: after inserting, the new element is selected and shown.
  Load("<r><a/><b/></r>");
  Select(Child(Root(), "a"));
  Form.InsertAfter();
  // The inserted element becomes the selection, and its row is the second under the root.
  EXPECT_EQ(Form.SelectedNode().nodeName(), "element");
  QAbstractItemModel *rows = Form.Tree()->model();
  QModelIndex rootRow = Form.IndexOf(Root());
  ASSERT_EQ(rows->rowCount(rootRow), 3);
  EXPECT_EQ(Shown(rows->index(1, 0, rootRow)), "Element");
  // Rows of nodes that stay are kept as they were, expanded or not.
  Load("<r><a><x/></a><b/></r>");
  // rows is still the model taken before this Load, so the test relies on the tree keeping the
  // same model across loads.
  rootRow = rows->index(0, 0);
  Form.Tree()->expand(rootRow);
  // a is kept as a persistent index so it follows its row when b moves above it.
  const QPersistentModelIndex a = rows->index(0, 0, rootRow);
  Form.Tree()->expand(a);
  // b stays selected after the move, so the delete below removes b.
  Select(Child(Root(), "b"));
  Form.MoveUp();
  EXPECT_EQ(Form.DocumentText(), "<r><b/><a><x/></a></r>");
  EXPECT_EQ(rows->index(1, 0, rootRow), QModelIndex(a));
  EXPECT_TRUE(Form.Tree()->isExpanded(a));
  EXPECT_EQ(Shown(rows->index(0, 0, a)), "X");
  // Deleting leaves nothing selected.
  Form.DeleteElement();
  EXPECT_TRUE(Form.SelectedNode().isNull());
  ASSERT_EQ(rows->rowCount(rootRow), 1);
  EXPECT_EQ(rows->index(0, 0, rootRow), QModelIndex(a));
}

TEST_F(XmlFormTest, RootCannotBeDeletedNorGetASiblingAndTheDeclarationStaysFirst) {
  Load(QString::fromUtf8(kCatalog));
  const QString before = Form.DocumentText();
  Select(Root());
  // Both inserts beside the root are refused with the same message.
  Form.InsertBefore();
  Form.InsertAfter();
  EXPECT_EQ(FDialogs.Messages, QStringList({"You cannot insert another root element!",
                                            "You cannot insert another root element!"}));
  // Deleting the root, moving the stylesheet above the declaration and moving the declaration down
  // are refused without a message, so the message count stays at two.
  Form.DeleteElement();
  Select(Child(Form.Document(), "xml-stylesheet"));
  Form.MoveUp();
  Select(Form.Document().firstChild());
  Form.MoveDown();
  // The declaration itself may go.
  Form.DeleteElement();
  EXPECT_EQ(FDialogs.Messages.size(), 2);
  // The text shrinks by exactly the declaration's written length, so only the declaration went.
  EXPECT_EQ(Form.DocumentText().size(),
            before.size() - QString("<?xml version='1.0' encoding='UTF-8'?>").size());
  // Only the deleted declaration counts as a change.
  EXPECT_EQ(Changes->count(), 1);
}

TEST_F(XmlFormTest, HiddenSingleElementsLeaveNoExpandMarkAndShowAsAttributes) {
  Load("<r><book><t>x</t><p/></book><shelf><item a=\"1\"/></shelf><!--c--></r>");
  QAbstractItemModel *rows = Form.Tree()->model();
  QModelIndex root = rows->index(0, 0);
  Form.Tree()->expand(root);
  ASSERT_EQ(rows->rowCount(root), 3);
  // Without the option, book shows an expand mark.
  EXPECT_TRUE(rows->hasChildren(rows->index(0, 0, root)));

  Form.SetHideSingleElements(true);
  // The root's index is taken again after the option, because the rows are made anew.
  root = rows->index(0, 0);
  Form.Tree()->expand(root);
  ASSERT_EQ(rows->rowCount(root), 3);
  const QModelIndex book = rows->index(0, 0, root);
  EXPECT_FALSE(rows->hasChildren(book));
  Form.Tree()->expand(book);
  EXPECT_EQ(rows->rowCount(book), 0);
  // An element with an attribute is not single; comments stay.
  EXPECT_TRUE(rows->hasChildren(rows->index(1, 0, root)));
  EXPECT_EQ(Shown(rows->index(2, 0, root)), "#comment");

  // book's single children t and p give no attribute rows until the option is on; then they give
  // two, T with its text x, then P.
  Select(Child(Root(), "book"));
  EXPECT_EQ(Form.AttributeRowCount(), 0);
  Form.SetSingleElementsAsAttributes(true);
  ASSERT_EQ(Form.AttributeRowCount(), 2);
  EXPECT_EQ(Form.Attributes()->topLevelItem(0)->text(0), "T");
  EXPECT_EQ(Form.Attributes()->topLevelItem(0)->text(1), "x");
  // Editing a child row edits the child; such rows are not attributes.
  Form.SelectAttributeRow(1);
  EXPECT_EQ(Form.SelectedAttribute(), -1);
  // Row 1 is p, so its value column writes text into p. Then row 0's name column renames t to
  // title.
  EXPECT_TRUE(Form.EditAttributeRow(1, 1, "5"));
  EXPECT_TRUE(Form.EditAttributeRow(0, 0, "title"));
  EXPECT_EQ(Form.DocumentText(),
            "<r><book><title>x</title><p>5</p></book><shelf><item a=\"1\"/></shelf><!--c--></r>");
  // The two changes are the value and the rename.
  EXPECT_EQ(Changes->count(), 2);
}

TEST_F(XmlFormTest, AttributeListAddsEditsMovesAndDeletes) {
  Load("<r><e b=\"2\" a=\"1\" c=\"3\"/></r>");
  const QDomNode element = Child(Root(), "e");
  Select(element);
  // The new attribute is named attribute, has an empty value and becomes the selected row 3.
  Form.AddAttribute();
  EXPECT_EQ(Form.SelectedAttribute(), 3);
  EXPECT_EQ(Form.DocumentText(), R"(<r><e b="2" a="1" c="3" attribute=""/></r>)");
  // In place, through the list's own editing.
  Form.Attributes()->topLevelItem(3)->setText(0, "d");
  // Each setText on the list's item counts as an edit. The first renames the attribute, and the
  // second sets its value, whose <, & and quotes are escaped in both the document and the source
  // box.
  Form.Attributes()->topLevelItem(3)->setText(1, "4 < 5 & \"q\"");
  EXPECT_EQ(Form.DocumentText(), R"(<r><e b="2" a="1" c="3" d="4 &lt; 5 &amp; &quot;q&quot;"/></r>)");
  EXPECT_EQ(Form.Source()->toPlainText(), R"(<e b="2" a="1" c="3" d="4 &lt; 5 &amp; &quot;q&quot;"/>)");
  Form.SelectAttributeRow(0);
  // b, at row 0, moves down one step at a time to the end. The fourth move finds it last and
  // changes nothing, leaving a, c, d, b.
  Form.MoveAttributeDown();
  EXPECT_EQ(Form.SelectedAttribute(), 1);
  Form.MoveAttributeDown();
  Form.MoveAttributeDown();
  Form.MoveAttributeDown(); // already last
  EXPECT_EQ(Form.DocumentText(), R"(<r><e a="1" c="3" d="4 &lt; 5 &amp; &quot;q&quot;" b="2"/></r>)");
  Form.SelectAttributeRow(1);
  // c moves above a, then row 2, which is d, is deleted with the Delete key, leaving c, a, b.
  Form.MoveAttributeUp();
  Form.SelectAttributeRow(2);
  Form.Attributes()->setFocus();
  QTest::keyClick(Form.Attributes(), Qt::Key_Delete);
  EXPECT_EQ(Form.DocumentText(), R"(<r><e c="3" a="1" b="2"/></r>)");
  // The eight changes are the add, the two edits, three moves down, one move up and the delete;
  // the move at the end sent none.
  EXPECT_EQ(Changes->count(), 8);
  // Names that XML does not allow, and a name taken already, are refused.
  const std::pair<const char *, const char *> refused[] = {
      {"a b", "\"a b\" is not a valid XML name."},
      {"1a", "\"1a\" is not a valid XML name."},
      {"a", "The element already has an attribute \"a\"."}};
  // Row 0 is c, so renaming it a collides with the a that exists.
  for (const auto &[name, error] : refused) {
    EXPECT_FALSE(Form.EditAttributeRow(0, 0, name));
    EXPECT_EQ(FDialogs.Errors.last(), error);
  }
  // A value that holds a control character is refused too, and the document and the count stay as
  // they were.
  EXPECT_FALSE(Form.EditAttributeRow(0, 1, QString("bell\a")));
  EXPECT_EQ(Form.DocumentText(), R"(<r><e c="3" a="1" b="2"/></r>)");
  EXPECT_EQ(Changes->count(), 8);
}

TEST_F(XmlFormTest, TreeCellsEditInPlaceAndDeleteKeyDeletes) {
  Load("<doc><item>old</item><!--note--><other/></doc>");
  QAbstractItemModel *rows = Form.Tree()->model();
  const QModelIndex root = rows->index(0, 0);
  Form.Tree()->expand(root);
  const QModelIndex item = rows->index(0, 0, root);
  const QModelIndex comment = rows->index(1, 0, root);
  Form.SelectIndex(item);
  // The editor starts on the stored name, not the readable one.
  EXPECT_EQ(item.data(Qt::UserRole + 1).toString(), "item");
  // The edits go straight through the model's setData, as a committed editor would.
  rows->setData(item, "entry");
  rows->setData(item.siblingAtColumn(1), "new & shiny");
  rows->setData(comment.siblingAtColumn(1), " changed ");
  EXPECT_EQ(Form.DocumentText(), "<doc><entry>new &amp; shiny</entry><!-- changed --><other/></doc>");
  // The row shows the new name in readable form, and the source box follows the selected element.
  EXPECT_EQ(Shown(item), "Entry");
  EXPECT_EQ(Form.Source()->toPlainText(), "<entry>new &amp; shiny</entry>");
  EXPECT_EQ(Changes->count(), 3);
  // Refused edits put the cell back.
  rows->setData(item, "no good");
  EXPECT_EQ(Shown(item), "Entry");
  rows->setData(comment.siblingAtColumn(1), "a--b");
  EXPECT_EQ(Shown(comment, 1), " changed ");
  // Neither refused edit counts as a change.
  EXPECT_EQ(Changes->count(), 3);

  // Selecting other and pressing Delete in the tree deletes it.
  Form.SelectIndex(rows->index(2, 0, root));
  Form.Tree()->setFocus();
  QTest::keyClick(Form.Tree(), Qt::Key_Delete);
  EXPECT_EQ(Form.DocumentText(), "<doc><entry>new &amp; shiny</entry><!-- changed --></doc>");
  EXPECT_EQ(Changes->count(), 4);
}

TEST_F(XmlFormTest, AddCommentAndStylesheetAskAndChangeTheTopLevel) {
  Load("<?xml version=\"1.0\"?><r/>");
  FDialogs.TextAnswers << "made by hand";
  // One answer is queued per prompt, and the prompt's text is recorded so the test can check which
  // dialog asked.
  Form.AddComment();
  EXPECT_EQ(FDialogs.TextPrompts, QStringList({"Add a comment: Comment:"}));
  EXPECT_EQ(Form.DocumentText(), "<?xml version='1.0'?><!--made by hand--><r/>");
  // The existing comment is proposed; cancelling keeps it.
  Form.AddComment();
  // With no answer queued, the prompt ends without a text, and the document is unchanged.
  EXPECT_EQ(Form.DocumentText(), "<?xml version='1.0'?><!--made by hand--><r/>");
  FDialogs.TextAnswers << "second";
  Form.AddComment();
  EXPECT_EQ(Form.DocumentText(), "<?xml version='1.0'?><!--second--><r/>");
  // The replaced comment still makes one row, between the declaration and the root.
  EXPECT_EQ(TopLevelTags(Form.Tree()), QStringList({"Xml", "#comment", "R"}));

  FDialogs.TextAnswers << "my.xsl";
  Form.AddStylesheet();
  EXPECT_EQ(FDialogs.TextPrompts.last(), "Add stylesheet string: Stylesheet string:");
  EXPECT_EQ(Form.DocumentText(),
            "<?xml version='1.0'?><?xml-stylesheet type=\"text/xsl\" href=\"my.xsl\"?><!--second--><r/>");
  FDialogs.TextAnswers << "other \"one\".xsl";
  // A second stylesheet replaces the first one's href instead of adding another instruction.
  Form.AddStylesheet();
  EXPECT_EQ(Form.DocumentText(), "<?xml version='1.0'?><?xml-stylesheet type=\"text/xsl\" "
                                 "href=\"other &quot;one&quot;.xsl\"?><!--second--><r/>");
  // The four changes are two comments and two stylesheets; the prompt that got no answer sent
  // none.
  EXPECT_EQ(Changes->count(), 4);
  FDialogs.TextAnswers << "bad -- comment";
  Form.AddComment();
  // A comment that holds -- is refused through the error dialog and changes nothing.
  EXPECT_EQ(FDialogs.Errors.size(), 1);
  EXPECT_EQ(Changes->count(), 4);
}

TEST_F(XmlFormTest, TypedSourceReplacesTheElementOnlyWhenItParses) {
  Load(QString::fromUtf8(kCatalog));
  const QDomNode title = Child(Child(Root(), "book"), "title");
  Select(title);
  const QString before = Form.DocumentText();
  // Typing into the box: not well-formed, the error shows under it.
  QTest::keyClicks(Form.Source(), "<x");
  // The source box holds the selected title; the typed characters break it, the parse error shows
  // under it, and the document stays.
  EXPECT_TRUE(Form.SourceError().contains("line 1")) << Form.SourceError().toStdString();
  EXPECT_EQ(Form.DocumentText(), before);
  EXPECT_EQ(Changes->count(), 0);

  // Setting the whole box to one element replaces title in place, between creator and price, and
  // the selection moves to the new node.
  Form.Source()->setPlainText(QString::fromUtf8("<name lang=\"fr\">Pluie de minuit – été</name>"));
  EXPECT_TRUE(Form.SourceError().isEmpty());
  EXPECT_TRUE(Form.DocumentText().contains(QString::fromUtf8(
      "<dc:creator>Grüße, Jürgen</dc:creator><name lang=\"fr\">Pluie de minuit – été</name><price")));
  EXPECT_EQ(Form.SelectedNode().nodeName(), "name");
  EXPECT_EQ(Shown(Form.IndexOf(Form.SelectedNode())), "Name");
  EXPECT_EQ(Changes->count(), 1);
  // The box keeps what was typed.
  EXPECT_EQ(Form.Source()->toPlainText(),
            QString::fromUtf8("<name lang=\"fr\">Pluie de minuit – été</name>"));

  // Two nodes, or a root element replaced by a comment, are refused.
  EXPECT_FALSE(Form.ApplySource("<a/><b/>"));
  EXPECT_EQ(Form.SourceError(), "The text must be one XML node.");
  // The root may be replaced by another element, which drops all of the root's content and keeps
  // the comment before it.
  Select(Root());
  EXPECT_FALSE(Form.ApplySource("<!-- no root -->"));
  EXPECT_EQ(Form.SourceError(), "The root element can only be replaced by one element.");
  EXPECT_TRUE(Form.ApplySource("<catalog/>"));
  EXPECT_TRUE(Form.DocumentText().endsWith("<!-- Demo catalog --><catalog/>"));
  // The two changes are the typed replacement and the new root.
  EXPECT_EQ(Changes->count(), 2);
}

TEST_F(XmlFormTest, TextThatDoesNotParseShowsTheErrorInTheSourceBox) {
  // Over a tree of the previous document, expanded and selected.
  Load(QString::fromUtf8(kCatalog));
  Select(Child(Child(Root(), "book"), "title"));
  // The failed load clears the expanded tree. The source box then holds the error, in parentheses,
  // with its line and column, and no rows remain.
  EXPECT_FALSE(Form.LoadXml(QByteArray("<a><b></a>")));
  EXPECT_TRUE(Form.Source()->toPlainText().startsWith("(")) << Form.Source()->toPlainText().toStdString();
  EXPECT_TRUE(Form.Source()->toPlainText().contains("line 1, column"));
  EXPECT_TRUE(Form.Source()->toPlainText().endsWith(")"));
  EXPECT_EQ(Form.Tree()->model()->rowCount(), 0);
}

namespace {
// Where a row of the action table types its text in place, when it edits a cell
// instead of triggering an action.
enum class TCell { None, Tag, Value, AttributeName, AttributeValue };

// One row of the action table gives a selection, then one action or typed edit, then what must
// follow in the saved text, the rows shown and the error list.
struct TActionCase {
  const char *Action;   // the objectName of the QAction triggered, or what the edit does
  const char *Selected; // the child of the root selected first; "" the root itself
  int Attribute;        // the attribute row selected then; -1 none
  TCell Cell;           // the cell typed into, TCell::None for an action
  const char *Text;     // typed into the cell, or answered to the action's prompt
  const char *Saved;    // the document after the declaration; nullptr: unchanged, no change reported
  const char *Shown;    // the rows under the root, then "|" and the attribute list
  const char *Refusal;  // the error shown; nullptr: none
};

// Types text into a cell of the view through its in-place editor and commits it
// (the delegate commits once the key event is handled).
void TypeInto(QAbstractItemView *view, const QModelIndex &cell, const QString &text) {
  // The cell is held persistently because committing can change the model under it. Once the cell
  // is gone, or no editor widget remains at it, the edit has ended.
  const QPersistentModelIndex kept(cell);
  view->setCurrentIndex(cell);
  view->edit(cell);
  // The in-place editor must be a line edit; if none opened, ASSERT_NE ends only this helper.
  auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(cell));
  ASSERT_NE(editor, nullptr);
  // Everything is selected first so the typed text replaces the cell's content.
  editor->selectAll();
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  // qWaitFor keeps processing events until the editor closes or its time runs out.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !kept.isValid() || !view->indexWidget(kept); }));
}

// The rows the tree shows under the root, and the attribute list's names.
QString ShownRowsAndAttributes(TXmlForm &form) {
  QAbstractItemModel *rows = form.Tree()->model();
  // The root is the last top-level row, after the declaration, and expanding it makes its rows.
  const QModelIndex root = rows->index(rows->rowCount() - 1, 0);
  form.Tree()->expand(root);
  QStringList shown;
  for (int i = 0; i < rows->rowCount(root); ++i)
    shown << Shown(rows->index(i, 0, root));
  shown << "|";
  for (int i = 0; i < form.Attributes()->topLevelItemCount(); ++i)
    shown << form.Attributes()->topLevelItem(i)->text(0);
  // The result is joined with spaces, for example A B C | X Y. With no attribute rows it ends in
  // |.
  return shown.join(' ');
}
} // namespace

TEST_F(XmlFormTest, EveryActionChangesTheSavedDocumentAsItSays) {
  const QString declaration = "<?xml version='1.0'?>";
  const char *const loaded = R"(<r><a/><b x="1" y="2">t</b><c>u</c></r>)";
  // With the root selected, single-as-attributes shows a and c as attribute rows, and hide-single
  // leaves only b, since b has attributes. Readable names off shows stored names in both the tree
  // and the list. Readable output counts as a change and rewrites the saved text with CR LF.
  const TActionCase cases[] = {
      {"actMoveUp", "b", -1, TCell::None, nullptr, R"(<r><b x="1" y="2">t</b><a/><c>u</c></r>)",
       "B A C | X Y", nullptr},
      {"actMoveDown", "b", -1, TCell::None, nullptr, R"(<r><a/><c>u</c><b x="1" y="2">t</b></r>)",
       "A C B | X Y", nullptr},
      {"actMoveUp", "a", -1, TCell::None, nullptr, nullptr, "A B C |", nullptr},
      {"actMoveDown", "c", -1, TCell::None, nullptr, nullptr, "A B C |", nullptr},
      {"actBeforeNode", "b", -1, TCell::None, nullptr, R"(<r><a/><element/><b x="1" y="2">t</b><c>u</c></r>)",
       "A Element B C |", nullptr},
      {"actAfterNode", "b", -1, TCell::None, nullptr, R"(<r><a/><b x="1" y="2">t</b><element/><c>u</c></r>)",
       "A B Element C |", nullptr},
      {"actAsSubNode", "b", -1, TCell::None, nullptr, R"(<r><a/><b x="1" y="2"><element/>t</b><c>u</c></r>)",
       "A B C |", nullptr},
      {"actInsertComment", "b", -1, TCell::None, nullptr,
       R"(<r><a/><!--comment--><b x="1" y="2">t</b><c>u</c></r>)", "A #comment B C |", nullptr},
      {"actDeleteElement", "b", -1, TCell::None, nullptr, R"(<r><a/><c>u</c></r>)", "A C |", nullptr},
      {"actDeleteElement", "", -1, TCell::None, nullptr, nullptr, "A B C |", nullptr},
      {"actAddAttribute", "b", -1, TCell::None, nullptr,
       R"(<r><a/><b x="1" y="2" attribute="">t</b><c>u</c></r>)", "A B C | X Y Attribute", nullptr},
      {"actDeleteAttribute", "b", 0, TCell::None, nullptr, R"(<r><a/><b y="2">t</b><c>u</c></r>)",
       "A B C | Y", nullptr},
      {"actAttributeUp", "b", 1, TCell::None, nullptr, R"(<r><a/><b y="2" x="1">t</b><c>u</c></r>)",
       "A B C | Y X", nullptr},
      {"actAttributeDown", "b", 0, TCell::None, nullptr, R"(<r><a/><b y="2" x="1">t</b><c>u</c></r>)",
       "A B C | Y X", nullptr},
      {"actAttributeUp", "b", 0, TCell::None, nullptr, nullptr, "A B C | X Y", nullptr},
      {"actAddComment", "", -1, TCell::None, "note", R"(<!--note--><r><a/><b x="1" y="2">t</b><c>u</c></r>)",
       "A B C |", nullptr},
      {"actAddStylesheet", "", -1, TCell::None, "s.xsl",
       R"(<?xml-stylesheet type="text/xsl" href="s.xsl"?><r><a/><b x="1" y="2">t</b><c>u</c></r>)", "A B C |",
       nullptr},
      {"actSingleAsAttributes", "", -1, TCell::None, nullptr, nullptr, "A B C | A C", nullptr},
      {"actHideSingle", "", -1, TCell::None, nullptr, nullptr, "B |", nullptr},
      {"actReadableNames", "b", -1, TCell::None, nullptr, nullptr, "a b c | x y", nullptr},
      {"actReadableOutput", "", -1, TCell::None, nullptr,
       "\r\n<r>\r\n  <a/>\r\n  <b x=\"1\" y=\"2\">t</b>\r\n  <c>u</c>\r\n</r>\r\n", "A B C |", nullptr},
      {"rename in the tree", "b", -1, TCell::Tag, "bb", R"(<r><a/><bb x="1" y="2">t</bb><c>u</c></r>)",
       "A Bb C | X Y", nullptr},
      {"value in the tree", "c", -1, TCell::Value, "v", R"(<r><a/><b x="1" y="2">t</b><c>v</c></r>)",
       "A B C |", nullptr},
      {"name in the list", "b", 0, TCell::AttributeName, "z", R"(<r><a/><b z="1" y="2">t</b><c>u</c></r>)",
       "A B C | Z Y", nullptr},
      {"value in the list", "b", 1, TCell::AttributeValue, "9", R"(<r><a/><b x="1" y="9">t</b><c>u</c></r>)",
       "A B C | X Y", nullptr},
      {"bad name in the tree", "b", -1, TCell::Tag, "no good", nullptr, "A B C | X Y",
       "\"no good\" is not a valid XML name."},
  };
  for (const TActionCase &c : cases) {
    SCOPED_TRACE(std::string(c.Action) + " on <" + c.Selected + ">");
    FDialogs.Errors.clear();
    FDialogs.TextAnswers.clear();
    // Each row starts from the options a new view has.
    Form.SetSingleElementsAsAttributes(false);
    Form.SetHideSingleElements(false);
    Form.SetReadableNames(true);
    Form.SetReadableOutput(false);
    Load(declaration + loaded);
    // An empty Selected means the root.
    const QDomNode selected = *c.Selected ? Child(Root(), c.Selected) : QDomNode(Root());
    Select(selected);
    if (c.Attribute >= 0)
      Form.SelectAttributeRow(c.Attribute);
    // This is the selected node's row, whose cells the tree edits are typed into.
    const QModelIndex row = Form.IndexOf(selected);
    switch (c.Cell) {
    case TCell::None: {
      // An action that prompts takes its answer from the queue; the empty queue checked at the end
      // shows the answer was used.
      if (c.Text)
        FDialogs.TextAnswers << c.Text;
      auto *action = Form.findChild<QAction *>(c.Action);
      ASSERT_NE(action, nullptr);
      // Each action must be enabled on this selection before it is triggered.
      EXPECT_TRUE(action->isEnabled());
      action->trigger();
      break;
    }
    case TCell::Tag:
    case TCell::Value:
      // In the tree, column 0 holds the tag and column 1 the value.
      TypeInto(Form.Tree(), row.siblingAtColumn(c.Cell == TCell::Tag ? 0 : 1), c.Text);
      break;
    case TCell::AttributeName:
    case TCell::AttributeValue:
      // The list's rows are its attribute rows, with names in column 0 and values in column 1.
      TypeInto(Form.Attributes(),
               Form.Attributes()->model()->index(c.Attribute, c.Cell == TCell::AttributeName ? 0 : 1),
               c.Text);
      break;
    }
    // A refused row, or one that only switches a view option, must leave the saved text as loaded
    // and send no Changed.
    EXPECT_EQ(Form.DocumentText(), declaration + (c.Saved ? c.Saved : loaded));
    EXPECT_EQ(Changes->count(), c.Saved ? 1 : 0);
    EXPECT_EQ(ShownRowsAndAttributes(Form), c.Shown);
    EXPECT_EQ(FDialogs.Errors.join('\n'), c.Refusal ? c.Refusal : "");
    EXPECT_TRUE(FDialogs.TextAnswers.isEmpty());
  }
}

// ---------------------------------------------------------------- in the editor window

namespace {

// Rows: 1 the catalog, 2 text that does not parse, 3 an empty value, 4 null.
class XmlViewDbTest : public testing::TestWithParam<TBackend> {
protected:
  void SetUp() override {
    // The backend under test is connected, and the table name is made unique so each test writes
    // to a table of its own.
    ASSERT_NO_FATAL_FAILURE(ConnectBackend(GetParam(), Conn, Dir, Dict));
    Table = UniqueName(QStringLiteral("xv"));
    Conn.ExecSQL(QStringLiteral("create table ") + Table +
                 QStringLiteral(" (id integer not null primary key, data blob, txt clob)"));
    const QByteArray values[] = {QByteArray(kCatalog), QByteArray("<a><b></a>"), QByteArray(), QByteArray()};
    for (int i = 0; i < 4; ++i)
      Insert(i + 1, values[i], i == 3);
  }
  void TearDown() override {
    // The editor and the row set are released before the table is dropped, so neither still refers
    // to it.
    Editor.reset();
    Rows.reset();
    if (Conn.Connected())
      Conn.ExecSQL(QStringLiteral("drop table ") + Table);
  }
  void Insert(int id, const QByteArray &value, bool null) {
    TUniQuery insert(&Conn);
    insert.SetSQL(QStringLiteral("insert into ") + Table + QStringLiteral(" values (:id, :data, :txt)"));
    insert.ParamByName("id").SetAsInteger(id);
    // The text parameter is typed as a memo before a value or a null is set on it.
    insert.ParamByName("txt").DataType = ftMemo;
    if (null) {
      insert.ParamByName("data").Clear();
      insert.ParamByName("txt").Clear();
    } else {
      insert.ParamByName("data").SetAsBytes(value);
      // The blob gets the bytes as they are, and the text column gets them read as UTF-8.
      insert.ParamByName("txt").SetAsString(QString::fromUtf8(value));
    }
    insert.Execute();
  }
  // The editor on the column of the rows, on row id.
  void Open(const QString &column, int id = 1) {
    Rows = std::make_unique<TRowSet>();
    // Rows are ordered by id, so id - 1 moves from the first row land on row id. This needs the
    // ids to run from 1 without gaps, as every test inserts them.
    OpenRowSet(*Rows, Conn, *Dict, QStringLiteral("select * from ") + Table + QStringLiteral(" order by id"));
    for (int i = 1; i < id; ++i)
      Rows->Next();
    Editor = std::make_unique<TBlobFieldEditor>();
    Editor->SetDataSource(Rows.get());
    // The editor is bound to the named column through the current row set.
    Editor->SetDataField(Rows->Field(Rows->FieldIndex(column)).Name);
  }
  // The Xml tab made current inside the open window.
  TXmlForm *ShowXml() {
    TDBViewFormSelector *selector = Editor->Selector();
    // Switching to the Xml tab shows its view. The form is looked up anew, so callers fetch it
    // again after moving to another row.
    selector->Tabs()->setCurrentIndex(selector->IndexOfView<TXmlDBViewForm>());
    return XmlView()->Editor()->Form();
  }
  TXmlDBViewForm *XmlView() { return Editor->Selector()->ViewOf<TXmlDBViewForm>(); }
  // Runs the window; action acts inside it, then it closes.
  void Edit(const std::function<void(TXmlForm *form)> &action) {
    // The callback runs once the editor's modal window shows. Closing the window lets Edit return,
    // and any save question has been answered by then.
    WhenModalShows([this, action](QWidget *modal) {
      action(ShowXml());
      modal->close();
    });
    ASSERT_TRUE(Editor->Edit());
  }
  QByteArray Stored(const QString &column, int id) {
    TUniQuery query(&Conn);
    query.SetSQL(QStringLiteral("select ") + column + QStringLiteral(" from ") + Table +
                 QStringLiteral(" where id = ") + QString::number(id));
    query.Open();
    // An SQL null reads as the marker <null>, so it is told apart from an empty value.
    return query.IsNull(0) ? QByteArray("<null>") : query.AsBytes(0);
  }

  TTempHome FHome;
  TScriptedDialogs FDialogs;
  QTemporaryDir Dir;
  TUniConnection Conn;
  std::unique_ptr<TDBDictionary> Dict;
  QString Table;
  std::unique_ptr<TRowSet> Rows;
  std::unique_ptr<TBlobFieldEditor> Editor;
};

} // namespace

TEST_P(XmlViewDbTest, CommandsAreStoredWhenTheSaveQuestionIsAnsweredYes) {
  for (const QString column : {QStringLiteral("data"), QStringLiteral("txt")}) {
    SCOPED_TRACE(column.toStdString());
    Open(column);
    // The Xml view offers its own filter when saving to a file.
    EXPECT_EQ(XmlView()->GetFileFilter(), "Xml file (*.xml)|*.xml");
    // One Yes is queued for the save question that a change brings when the window closes.
    FDialogs.AskAnswers << true;
    Edit([](TXmlForm *form) {
      ASSERT_TRUE(form->SelectNode(Child(Child(form->Document().documentElement(), "book", 1), "title")));
      // An element goes after the second book's title, then output is made readable, so the stored
      // text is indented with CR LF.
      form->InsertAfter();
      form->SetReadableOutput(true);
    });
    EXPECT_EQ(FDialogs.Questions.takeLast(), "Save Changes?");
    const QString stored = QString::fromUtf8(Stored(column, 1));
    EXPECT_TRUE(stored.contains("    <title>Midnight Rain</title>\r\n    <element/>\r\n"))
        << stored.toStdString();
    EXPECT_TRUE(stored.contains(QString::fromUtf8("<title>Ähnlichkeit &amp; Maß</title>")));
    QDomDocument check;
    // The stored bytes must parse again.
    EXPECT_TRUE(check.setContent(Stored(column, 1)));
  }
}

TEST_P(XmlViewDbTest, BinaryValueIsWrittenInItsDeclaredEncoding) {
  // Row 5 holds a single-byte text that declares its encoding.
  Insert(5, QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xe9</r>"), false);
  Open(QStringLiteral("data"), 5);
  FDialogs.AskAnswers << true;
  Edit([](TXmlForm *form) {
    // The value is read through its declared encoding into the expected text.
    EXPECT_EQ(form->Document().documentElement().text(), QString::fromUtf8("café"));
    ASSERT_TRUE(form->SelectNode(form->Document().documentElement()));
    form->InsertAsSubNode();
  });
  // The layout is kept: the declaration stays as written.
  EXPECT_EQ(Stored("data", 5),
            QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><element/>caf\xe9</r>"));
}

namespace {
// Encodes text with the named codec, writing its byte-order mark first when bom is set.
QByteArray Encoded(const char *encoding, const QString &text, bool bom = false) {
  QStringEncoder encoder(encoding, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
  return encoder.encode(text);
}

QString Utf8(const char *text) { return QString::fromUtf8(text); }

// The option for the scope of a test.
class TKeepLayoutOption {
public:
  // Sets the static keep-layout setting for this object's lifetime and puts the old value back on
  // destruction, so one test's choice never reaches the next.
  explicit TKeepLayoutOption(bool on) : FOld(TGravelinSettings::XmlKeepLayout) {
    TGravelinSettings::XmlKeepLayout = on;
  }
  ~TKeepLayoutOption() { TGravelinSettings::XmlKeepLayout = FOld; }

private:
  bool FOld;
};
} // namespace

// Each document gets one edit: the root's attribute "a" becomes "2". With the layout
// kept, that is the only change of its bytes; written compact, the encoding, the
// byte-order mark, the document type and the text stay.
TEST_P(XmlViewDbTest, AnEditChangesOnlyItsPartOfTheBytes) {
  // Each document stores its layout differently: one by its encoding and another by CR LF with a
  // tab and single quotes. The third does it by a document type's inner part and blanks inside the
  // tag, and the last by blanks between inline elements.
  const QString shiftJis =
      Utf8("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<r a=\"1\">\n  <t>日本語</t>\n</r>\n");
  const QString utf16 =
      Utf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<r a='1'>\r\n\t<x>café</x>\r\n</r>\r\n");
  const QString subset = Utf8("<?xml version='1.0'?>\n<!DOCTYPE r [\n  <!-- note -->\n  <?keep this?>\n"
                              "  <!ENTITY e \"entity\">\n]>\n<r  a = \"1\" b='x'>&e; &amp; &#x41;<e/></r>");
  const QString inline_ =
      Utf8("<r a=\"1\"><p><b>prolog</b> <i>element</i></p>\n<p><s>one</s>\t<s>two</s></p></r>");
  // Edited is Original with only the value of a changed. Entities tells whether the notice must
  // mention an entity reference, and CheckCompact checks what must survive when the layout is not
  // kept.
  const struct {
    const char *Name;
    QByteArray Original, Edited;
    bool Entities;
    std::function<void(const QByteArray &)> CheckCompact;
  } cases[] = {
      {"Shift_JIS", Encoded("Shift_JIS", shiftJis),
       Encoded("Shift_JIS", QString(shiftJis).replace("a=\"1\"", "a=\"2\"")), false,
       [](const QByteArray &stored) {
         EXPECT_TRUE(stored.contains(Encoded("Shift_JIS", Utf8("<t>日本語</t>"))))
             << stored.toHex().constData();
         QDomDocument document;
         EXPECT_TRUE(document.setContent(stored));
         EXPECT_EQ(document.documentElement().text(), Utf8("日本語"));
       }},
      {"UTF-16 with its mark", Encoded("UTF-16LE", utf16, true),
       Encoded("UTF-16LE", QString(utf16).replace("a='1'", "a='2'"), true), false,
       [](const QByteArray &stored) {
         // The stored bytes still start with the mark, followed by the declaration in
         // little-endian UTF-16.
         EXPECT_TRUE(stored.startsWith("\xFF\xFE<\0?\0x\0m\0l\0")) << stored.toHex().constData();
         QDomDocument document;
         EXPECT_TRUE(document.setContent(stored));
         EXPECT_EQ(document.documentElement().text(), Utf8("café"));
       }},
      {"document type with a comment and an instruction", subset.toUtf8(),
       QString(subset).replace("a = \"1\"", "a = \"2\"").toUtf8(), true,
       [](const QByteArray &stored) {
         // The comment and the instruction inside the document type are each written exactly once.
         EXPECT_EQ(stored.count("<!-- note -->"), 1) << stored.constData();
         EXPECT_EQ(stored.count("<?keep this?>"), 1) << stored.constData();
         EXPECT_TRUE(stored.contains("<!ENTITY e \"entity\">")) << stored.constData();
         // The entity reference is written as its text, the escaped ampersand stays &amp;, and the
         // character reference is written as its character.
         EXPECT_TRUE(stored.contains("entity &amp; A<e/>")) << stored.constData();
       }},
      {"blanks between inline elements", inline_.toUtf8(),
       QString(inline_).replace("a=\"1\"", "a=\"2\"").toUtf8(), false,
       [](const QByteArray &stored) {
         // The blank and the tab between inline elements are kept as text.
         EXPECT_TRUE(stored.contains("<b>prolog</b> <i>element</i>")) << stored.constData();
         EXPECT_TRUE(stored.contains("<s>one</s>\t<s>two</s>")) << stored.constData();
       }},
  };
  // Ids start after SetUp's four rows and grow by one per run, so Open can count its way to each
  // of them.
  int id = 5;
  for (const auto &c : cases) {
    for (const bool keep : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (keep ? ", layout kept" : ", compact"));
      // The option is set before the row is opened, so the view reads the value under it.
      const TKeepLayoutOption option(keep);
      Insert(id, c.Original, false);
      Open(QStringLiteral("data"), id);
      FDialogs.AskAnswers << true;
      QString notice;
      Edit([&](TXmlForm *form) {
        // The notice label's text is taken only when it is visible; otherwise an empty notice is
        // compared.
        auto *label = FindComponentOrFail<QLabel>(XmlView(), "lblNotice");
        notice = label->isVisibleTo(XmlView()) ? label->text() : QString();
        ASSERT_TRUE(form->SelectNode(form->Document().documentElement()));
        // Attribute row 0 is a in each document, and its value becomes 2.
        ASSERT_TRUE(form->EditAttributeRow(0, 1, QStringLiteral("2")));
      });
      EXPECT_EQ(FDialogs.Questions.takeLast(), "Save Changes?");
      const QByteArray stored = Stored("data", id);
      if (keep) {
        // With the layout kept, the stored bytes must equal the original with just that value
        // changed.
        EXPECT_EQ(stored, c.Edited) << stored.constData();
        EXPECT_EQ(notice.contains("entity reference in a text you edit"), c.Entities) << notice.toStdString();
        EXPECT_FALSE(notice.contains("compact")) << notice.toStdString();
      } else {
        // Written compact, each case checks only what it must keep, and the notice tells that
        // keeping the layout is off.
        c.CheckCompact(stored);
        EXPECT_TRUE(notice.contains("keep the layout is off")) << notice.toStdString();
        EXPECT_EQ(notice.contains("entity references are written as the text"), c.Entities)
            << notice.toStdString();
      }
      ++id;
    }
  }
}

TEST_P(XmlViewDbTest, BrowsingAloneAsksNothingAndNoKeepsTheValue) {
  Open(QStringLiteral("txt"));
  Edit([](TXmlForm *form) {
    form->Tree()->setFocus();
    // From the first top-level row, the keys move, expand and collapse the selection without
    // changing anything.
    form->SelectIndex(form->Tree()->model()->index(0, 0));
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Right,
                              Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Left})
      QTest::keyClick(form->Tree(), key);
    EXPECT_FALSE(form->SelectedNode().isNull());
  });
  // With no change there is no save question, and the value stays as inserted.
  EXPECT_TRUE(FDialogs.Questions.isEmpty());
  EXPECT_EQ(Stored("txt", 1), QByteArray(kCatalog));

  // Answering No to the save question leaves the stored value as it was, though an attribute was
  // added.
  FDialogs.AskAnswers << false;
  Edit([](TXmlForm *form) {
    form->SelectNode(form->Document().documentElement());
    form->AddAttribute();
  });
  EXPECT_EQ(FDialogs.Questions, QStringList({"Save Changes?"}));
  EXPECT_EQ(Stored("txt", 1), QByteArray(kCatalog));
}

TEST_P(XmlViewDbTest, BadEmptyAndNullValuesLeaveTheTreeAndWriteNothing) {
  // Every row opens on its column's own view (Text), so the XML view reads only the
  // rows it is switched to.
  const bool fromContent = TGravelinSettings::FirstViewFromContent;
  TGravelinSettings::FirstViewFromContent = false;
  // The scope guard restores the setting even when an assertion ends the test early.
  const auto restore = qScopeGuard([fromContent] { TGravelinSettings::FirstViewFromContent = fromContent; });
  Open(QStringLiteral("txt"));
  Edit([this](TXmlForm *form) {
    const QStringList catalogTags = TopLevelTags(form->Tree());
    EXPECT_EQ(catalogTags.size(), 4);
    EXPECT_FALSE(form->ReadOnly());
    // The field editor window's Next and Prior move the row set.
    TFieldEditForm *window = Editor->EditForm();
    // Not well-formed: the error in the source box, no tree, nothing to edit.
    window->Next();
    EXPECT_EQ(Rows->RecNo(), 2);
    // The form is fetched again after each move.
    form = ShowXml();
    EXPECT_TRUE(form->Source()->toPlainText().startsWith("(")) << form->Source()->toPlainText().toStdString();
    EXPECT_EQ(form->Tree()->model()->rowCount(), 0);
    // A value that does not parse leaves the form read-only.
    EXPECT_TRUE(form->ReadOnly());
    // Back to the catalog, then on to the empty value: the tree stays, read-only.
    window->Prior();
    form = ShowXml();
    EXPECT_EQ(TopLevelTags(form->Tree()), catalogTags);
    window->Next();
    window->Next();
    EXPECT_EQ(Rows->RecNo(), 3);
    form = ShowXml();
    EXPECT_EQ(TopLevelTags(form->Tree()), catalogTags);
    EXPECT_TRUE(form->ReadOnly());
    // These commands on the read-only form change nothing, so no save question comes.
    form->SelectNode(form->Document().documentElement());
    form->DeleteElement();
    form->AddAttribute();
    window->Next();
    EXPECT_EQ(Rows->RecNo(), 4);
    form = ShowXml();
    EXPECT_EQ(TopLevelTags(form->Tree()), catalogTags);
    EXPECT_TRUE(form->ReadOnly());
  });
  EXPECT_TRUE(FDialogs.Questions.isEmpty());
  // Every row keeps its stored value, and row 4 stays null.
  EXPECT_EQ(Stored("txt", 2), QByteArray("<a><b></a>"));
  EXPECT_EQ(Stored("txt", 3), QByteArray(""));
  EXPECT_EQ(Stored("txt", 4), QByteArray("<null>"));
}

TEST_P(XmlViewDbTest, ValueAboveTheTreeLimitShowsANoticeQuickly) {
  // Above both the tree's limit and the text views' one.
  constexpr qsizetype size = 24 * 1024 * 1024;
  QByteArray big = "<?xml version=\"1.0\"?><catalog>";
  const QByteArray book = "<book id=\"b\"><title>XML Developer's Guide</title><price>44.95</price></book>";
  // The buffer is reserved once, then books are added until the size is reached, so it ends at
  // most one book past it.
  big.reserve(size + book.size());
  while (big.size() < size)
    big += book;
  big += "</catalog>";
  Insert(5, big, false);
  Open(QStringLiteral("data"), 5);
  Edit([this, &big](TXmlForm *form) {
    QElapsedTimer clock;
    clock.start();
    // The time taken to read just past the tree limit's worth of the value is the measure the view
    // is held to.
    const QByteArray prefix = Editor->Link()->Prefix(TDBXmlEdit::XmlTreeLimit() + 1);
    const qint64 reading = clock.restart();
    // ReadValue makes the view read the field again, this time under the clock.
    XmlView()->Editor()->ReadValue();
    const qint64 elapsed = clock.elapsed();
    std::printf(
        "%lld MiB value: reading its first %lld bytes took %lld ms, the Xml view answered in %lld ms\n",
        static_cast<long long>(big.size() >> 20), static_cast<long long>(prefix.size()),
        static_cast<long long>(reading), static_cast<long long>(elapsed));
    // The view adds next to nothing to reading the value's beginning.
    EXPECT_LT(elapsed, 2 * reading + 1000);
    // The view shows a notice instead of a tree, stays read-only and makes no rows.
    auto *notice = FindComponentOrFail<QLabel>(XmlView(), "lblNotice");
    EXPECT_TRUE(notice->isVisibleTo(XmlView()));
    EXPECT_TRUE(notice->text().contains("not shown as a tree"));
    EXPECT_TRUE(form->ReadOnly());
    EXPECT_EQ(form->Tree()->model()->rowCount(), 0);
  });
  EXPECT_TRUE(FDialogs.Questions.isEmpty());
}

TEST_P(XmlViewDbTest, DocumentNestedAHundredThousandDeepLoadsEditsAndSaves) {
  // Nothing may take a call per level or work by the square of the depth: the
  // stack would overflow, and loading would take minutes.
  constexpr int depth = 100000;
  QByteArray deep = "<?xml version=\"1.0\"?>";
  for (int i = 0; i < depth; ++i)
    deep += "<d>";
  deep += "<leaf/>";
  for (int i = 0; i < depth; ++i)
    deep += "</d>";
  Insert(5, deep, false);
  Open(QStringLiteral("data"), 5);
  // Counts the levels of first children with a loop, not recursion, so it also copes with the full
  // depth.
  const auto levelsBelow = [](QDomNode node) {
    int levels = 0;
    for (; !node.firstChild().isNull(); node = node.firstChild())
      ++levels;
    return levels;
  };
  FDialogs.AskAnswers << true;
  Edit([&](TXmlForm *form) {
    QElapsedTimer clock;
    clock.start();
    // Reading the value again must finish within ten seconds.
    XmlView()->Editor()->ReadValue();
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_TRUE(XmlView()->Editor()->Loaded());
    const QDomElement root = form->Document().documentElement();
    // The root is the first d, so the other 99,999 d elements and the leaf make 100,000 levels
    // below it.
    EXPECT_EQ(levelsBelow(root), depth);
    // The root and the deepest element each get an attribute; every change writes
    // the whole document into the field. (The tree view itself unfolds a level in
    // time by the depth above it: the deepest element gets its row, not unfolded.)
    clock.restart();
    ASSERT_TRUE(form->SelectNode(root));
    form->AddAttribute();
    EXPECT_EQ(form->AttributeRowCount(), 1);
    QDomNode leaf = root;
    while (!leaf.firstChild().isNull())
      leaf = leaf.firstChild();
    // Reveal makes the rows down to the leaf, and the form then maps the leaf back to the same
    // index.
    const QModelIndex leafRow = form->Model()->Reveal(leaf);
    ASSERT_TRUE(leafRow.isValid());
    EXPECT_EQ(leafRow.data().toString(), "Leaf");
    EXPECT_EQ(form->IndexOf(leaf), leafRow);
    // The leaf has no attributes, so its new one is row 0.
    EXPECT_EQ(form->Model()->AddAttribute(leaf), 0);
    EXPECT_LT(clock.elapsed(), 20000);
  });
  EXPECT_EQ(FDialogs.Questions.takeLast(), "Save Changes?");
  const QByteArray stored = Stored("data", 5);
  EXPECT_TRUE(stored.startsWith("<?xml version=\"1.0\"?><d attribute=\"\"><d><d>"));
  EXPECT_TRUE(stored.contains("<d><leaf attribute=\"\"/></d></d>"));
  // Start tags of d match <d and end tags do not, so the count equals the depth, which shows no
  // level was lost.
  EXPECT_EQ(stored.count("<d"), depth);

  // Deleting the way down frees it all.
  FDialogs.AskAnswers << true;
  Edit([&](TXmlForm *form) {
    ASSERT_TRUE(XmlView()->Editor()->Loaded());
    const QDomElement root = form->Document().documentElement();
    EXPECT_EQ(levelsBelow(root), depth);
    // Deleting the root's only child removes every level under it at once.
    ASSERT_TRUE(form->SelectNode(root.firstChild()));
    form->DeleteElement();
    EXPECT_EQ(levelsBelow(root), 0);
  });
  // Read with an end tag, the root keeps it.
  EXPECT_EQ(Stored("data", 5), "<?xml version=\"1.0\"?><d attribute=\"\"></d>");
}

// Runs every XmlViewDbTest test once for each listed backend, with test names from BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, XmlViewDbTest, testing::Values(bPostgres, bSQLite), BackendName);
