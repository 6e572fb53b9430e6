/*
 * Tests the tree model over a QDom document on its own, with no view: which rows it makes and
 * when, how rows and nodes lead to each other, how commands and in-place edits change the document
 * text, and how it reads documents compared with QDom. Each test loads a text through the fixture,
 * which then records every Changed and Refused signal. A count of Changed tells how many edits
 * took effect, and the last Refused argument tells why one did not. Rows below the top level exist
 * only after fetchMore or Reveal, so tests fetch or reveal before they count rows.
 */
#include "viewers/XmlTreeModel.h"
#include "viewers/XmlNodes.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>
#include <memory>

namespace {
using TPlace = TXmlTreeModel::TInsertPlace;

// Finds the nth direct child, counting from 0, whose node name is name. nth only drops on a match
// because of the && short-circuit, so Child(r, "book", 1) skips the first book and returns the
// second, whatever lies between them. With too few matches it returns a null node, which callers
// then pass on as an invalid node.
QDomNode Child(const QDomNode &parent, const QString &name, int nth = 0) {
  for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling())
    if (node.nodeName() == name && nth-- == 0)
      return node;
  return QDomNode();
}

// A model over a document, with the signals it sent since it was loaded.
class XmlTreeModelTest : public testing::Test {
protected:
  // The spies are made only after Load succeeds, so signals sent while loading are never counted
  // and each Load starts both counts at zero. A failed ASSERT here ends only this helper; gtest
  // still marks the test failed.
  void Load(const QString &xml) {
    ASSERT_TRUE(Model.Load(xml)) << Model.LastError().toStdString();
    Changes = std::make_unique<QSignalSpy>(&Model, &TXmlTreeModel::Changed);
    Refusals = std::make_unique<QSignalSpy>(&Model, &TXmlTreeModel::Refused);
  }
  QDomElement Root() const { return Model.Document().documentElement(); }
  // Lists the display text of the rows already made under parent. An unfetched parent has none, so
  // this returns an empty list until its rows are fetched or revealed.
  QStringList Tags(const QModelIndex &parent = QModelIndex()) const {
    QStringList tags;
    for (int row = 0; row < Model.rowCount(parent); ++row)
      tags << Model.index(row, 0, parent).data().toString();
    return tags;
  }
  // Gives the first argument of the latest Refused signal, or an empty string when none came. Only
  // call it after Load, which makes the spy.
  QString LastRefusal() const { return Refusals->isEmpty() ? QString() : Refusals->last().at(0).toString(); }

  TXmlTreeModel Model;
  // Both are null until the first Load.
  std::unique_ptr<QSignalSpy> Changes, Refusals;
};
} // namespace

TEST_F(XmlTreeModelTest, TopLevelRowsAtOnceChildrenWhenFetched) {
  Load(R"(<?xml version="1.0"?><!DOCTYPE r SYSTEM "r.dtd"><!--c--><r a="1"><b>t</b><c><d/></c></r>)");
  // The four top-level rows are the declaration, the document type (shown under the root's name),
  // the comment and the root, so the root is row 3.
  EXPECT_EQ(Tags(), QStringList({"Xml", "R", "#comment", "R"}));
  const QModelIndex root = Model.index(3, 0);
  EXPECT_EQ(Model.NodeOf(root), QDomNode(Root()));
  // The root has element children, so its value cell is empty; the comment's value is its text.
  EXPECT_EQ(Model.index(3, 1).data().toString(), "");
  EXPECT_EQ(Model.index(2, 1).data().toString(), "c");
  // Before fetching, the root has no rows, yet hasChildren is true, so a view can draw an expand
  // mark without making the rows.
  EXPECT_EQ(Model.rowCount(root), 0);
  EXPECT_TRUE(Model.hasChildren(root));
  ASSERT_TRUE(Model.canFetchMore(root));
  Model.fetchMore(root);
  EXPECT_FALSE(Model.canFetchMore(root));
  EXPECT_EQ(Tags(root), QStringList({"B", "C"}));
  // A text-only element shows its text as its value and has no rows.
  const QModelIndex b = Model.index(0, 0, root);
  EXPECT_EQ(Model.index(0, 1, root).data().toString(), "t");
  EXPECT_FALSE(Model.hasChildren(b));
  EXPECT_FALSE(Model.canFetchMore(b));
  // The editor starts on the stored name; pictures follow the node's kind.
  EXPECT_EQ(b.data(TXmlTreeModel::EditTextRole).toString(), "b");
  EXPECT_FALSE(b.data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_EQ(Model.headerData(0, Qt::Horizontal).toString(), "Tag");
  EXPECT_EQ(Model.headerData(1, Qt::Horizontal).toString(), "Value");
}

TEST_F(XmlTreeModelTest, EveryNodeAndItsIndexLeadToEachOther) {
  Load(R"(<?xml version="1.0"?><r><a><b><c>deep</c></b></a><!--x--><e/></r>)");
  const QDomNode c = Child(Child(Child(Root(), "a"), "b"), "c");
  // Not made yet: no row until it is revealed, which makes the way down.
  EXPECT_FALSE(Model.IndexOf(c).isValid());
  // Reveal makes the rows of a, b and c on the way down and returns c's row. After that, IndexOf
  // finds the same row, and column 1 gives its value cell.
  const QModelIndex index = Model.Reveal(c);
  ASSERT_TRUE(index.isValid());
  EXPECT_EQ(Model.NodeOf(index), c);
  EXPECT_EQ(Model.IndexOf(c), index);
  EXPECT_EQ(Model.IndexOf(c, 1), index.siblingAtColumn(1));
  EXPECT_EQ(Model.NodeOf(index.parent().parent().parent()), QDomNode(Root()));
  // Every made row, walked from the top, finds itself through its node.
  std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
    for (int row = 0; row < Model.rowCount(parent); ++row) {
      const QModelIndex child = Model.index(row, 0, parent);
      EXPECT_EQ(Model.IndexOf(Model.NodeOf(child)), child) << child.data().toString().toStdString();
      walk(child);
    }
  };
  walk(QModelIndex());
  EXPECT_FALSE(Model.Reveal(QDomNode()).isValid());
  // The document node itself has no row; its children are the top-level rows.
  EXPECT_FALSE(Model.IndexOf(Model.Document()).isValid());
  // The text of a text-only element is not shown: no row reveals it.
  EXPECT_FALSE(Model.Reveal(c.firstChild()).isValid());
}

TEST_F(XmlTreeModelTest, NodeCommandsChangeTheDocumentAndTheRows) {
  struct TCase {
    const char *Name;
    std::function<bool(TXmlTreeModel &, const QDomNode &)> Command;
    const char *Selected;
    const char *Expected; // nullptr: unchanged, no change reported
    QStringList Rows;     // the root's rows after the command
  };
  // Turns an insert place into a command that reports success as a non-null new element.
  const auto insert = [](TPlace place) {
    return [place](TXmlTreeModel &m, const QDomNode &n) { return !m.InsertElement(n, place).isNull(); };
  };
  const auto move = [](bool up) {
    return [up](TXmlTreeModel &m, const QDomNode &n) { return m.MoveNode(n, up); };
  };
  const auto remove = [](TXmlTreeModel &m, const QDomNode &n) { return m.DeleteNode(n); };
  const auto comment = [](TXmlTreeModel &m, const QDomNode &n) { return !m.InsertComment(n).isNull(); };
  // Each case starts from the same three children; b carries an attribute and text, so inserts and
  // moves show that both are kept. In the sub node case the new element goes before b's text, and
  // b's rows are not the root's, so the root's rows stay the same. A refused command must return
  // false, leave the text as loaded and send no Changed.
  const TCase cases[] = {
      {"delete", remove, "b", "<r><a/><c/></r>", {"A", "C"}},
      {"before",
       insert(TPlace::Before),
       "b",
       "<r><a/><element/><b x=\"1\">t</b><c/></r>",
       {"A", "Element", "B", "C"}},
      {"after",
       insert(TPlace::After),
       "b",
       "<r><a/><b x=\"1\">t</b><element/><c/></r>",
       {"A", "B", "Element", "C"}},
      {"sub node",
       insert(TPlace::AsFirstChild),
       "b",
       "<r><a/><b x=\"1\"><element/>t</b><c/></r>",
       {"A", "B", "C"}},
      {"comment", comment, "b", "<r><a/><!--comment--><b x=\"1\">t</b><c/></r>", {"A", "#comment", "B", "C"}},
      {"up", move(true), "b", "<r><b x=\"1\">t</b><a/><c/></r>", {"B", "A", "C"}},
      {"down", move(false), "b", "<r><a/><c/><b x=\"1\">t</b></r>", {"A", "C", "B"}},
      {"first up", move(true), "a", nullptr, {"A", "B", "C"}},
      {"last down", move(false), "c", nullptr, {"A", "B", "C"}},
      {"delete root", remove, "r", nullptr, {"A", "B", "C"}},
      {"root before", insert(TPlace::Before), "r", nullptr, {"A", "B", "C"}},
      {"root after", insert(TPlace::After), "r", nullptr, {"A", "B", "C"}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    Load("<r><a/><b x=\"1\">t</b><c/></r>");
    // Revealing a makes the root's rows and gives their parent, so Tags(root) has rows to list.
    const QModelIndex root = Model.Reveal(Child(Root(), "a")).parent();
    // A case selects the root by the name r; any other name is a child of the root.
    const QDomNode node = c.Selected == QLatin1String("r") ? QDomNode(Root()) : Child(Root(), c.Selected);
    EXPECT_EQ(c.Command(Model, node), c.Expected != nullptr);
    EXPECT_EQ(Model.DocumentText(), c.Expected ? QString(c.Expected) : "<r><a/><b x=\"1\">t</b><c/></r>");
    EXPECT_EQ(Changes->count(), c.Expected ? 1 : 0);
    EXPECT_EQ(Tags(root), c.Rows);
  }
  // Rows of nodes that stay are moved, not made again: a persistent index follows.
  Load("<r><a><x/></a><b/></r>");
  // a's row is revealed through its child x, so a has rows of its own that must survive the move.
  const QPersistentModelIndex a = Model.Reveal(Child(Child(Root(), "a"), "x")).parent();
  ASSERT_TRUE(Model.MoveNode(Child(Root(), "b"), true));
  // b moved above a, so a goes from row 0 to row 1; deleting b then brings a back to row 0.
  EXPECT_EQ(a.row(), 1);
  EXPECT_EQ(Model.NodeOf(a), Child(Root(), "a"));
  EXPECT_EQ(Tags(a), QStringList({"X"}));
  ASSERT_TRUE(Model.DeleteNode(Child(Root(), "b")));
  EXPECT_EQ(a.row(), 0);
  // The declaration stays first; the document type gives no handle for commands.
  Load(R"(<?xml version="1.0"?><?xml-stylesheet href="a"?><r/>)");
  // Moving the stylesheet instruction above the declaration is refused, and so is moving the
  // declaration below it. Deleting the declaration is allowed, and the rows then start with the
  // instruction.
  EXPECT_FALSE(Model.MoveNode(Model.Document().firstChild().nextSibling(), true));
  EXPECT_FALSE(Model.MoveNode(Model.Document().firstChild(), false));
  EXPECT_TRUE(Model.DeleteNode(Model.Document().firstChild()));
  EXPECT_EQ(Tags(), QStringList({"Xml-stylesheet", "R"}));
}

TEST_F(XmlTreeModelTest, InPlaceEditsRenameAndSetValuesOrSayWhyNot) {
  Load("<doc><item>old</item><!--note--><?target data?></doc>");
  const QModelIndex root = Model.index(0, 0);
  Model.fetchMore(root);
  const QModelIndex item = Model.index(0, 0, root);
  EXPECT_TRUE(Model.flags(item) & Qt::ItemIsEditable);
  EXPECT_FALSE(Model.flags(Model.index(1, 0, root)) & Qt::ItemIsEditable); // a comment has no name
  EXPECT_TRUE(Model.setData(item, "entry"));
  EXPECT_TRUE(Model.setData(item.siblingAtColumn(1), "new & shiny"));
  // Column 1 of the comment row sets the comment's text, with its blanks kept.
  EXPECT_TRUE(Model.setData(Model.index(1, 1, root), " changed "));
  // An instruction's target changes by a new instruction in the same row.
  const QModelIndex instruction = Model.index(2, 0, root);
  EXPECT_TRUE(Model.setData(instruction, "other"));
  EXPECT_EQ(Model.NodeOf(instruction).nodeName(), "other");
  // The row now holds the new instruction node, and IndexOf maps that node back to the same row.
  EXPECT_EQ(Model.IndexOf(Model.NodeOf(instruction)), instruction);
  EXPECT_EQ(Model.DocumentText(), "<doc><entry>new &amp; shiny</entry><!-- changed --><?other data?></doc>");
  EXPECT_EQ(item.data().toString(), "Entry");
  // The four accepted edits are the rename, the element value, the comment text and the
  // instruction target.
  EXPECT_EQ(Changes->count(), 4);
  EXPECT_TRUE(Refusals->isEmpty());

  struct TRefused {
    QModelIndex Index;
    QString Text, Problem;
  };
  // The comment's refusal text is whatever ValueProblem gives for that node and text. The test
  // only fixes that the model reports that same message.
  const TRefused refused[] = {
      {item, "no good", "\"no good\" is not a valid XML name."},
      {Model.index(1, 1, root), "a--b", ValueProblem(Model.NodeOf(Model.index(1, 0, root)), "a--b")},
  };
  for (const TRefused &r : refused) {
    EXPECT_FALSE(Model.setData(r.Index, r.Text));
    EXPECT_EQ(LastRefusal(), r.Problem);
  }
  // This guards the case above: an empty ValueProblem message would also match an absent refusal.
  EXPECT_FALSE(LastRefusal().isEmpty());
  // The same text again, or a read-only model, changes nothing.
  EXPECT_FALSE(Model.setData(item, "entry"));
  // Once the model is read-only, the editable flag goes and the edit and the delete below fail
  // without a Changed.
  Model.SetReadOnly(true);
  EXPECT_FALSE(Model.flags(item) & Qt::ItemIsEditable);
  EXPECT_FALSE(Model.setData(item, "third"));
  EXPECT_FALSE(Model.DeleteNode(Model.NodeOf(item)));
  EXPECT_EQ(Changes->count(), 4);
}

TEST_F(XmlTreeModelTest, AttributeCommandsKeepTheirOrder) {
  Load("<r><e b=\"2\" a=\"1\" c=\"3\"/></r>");
  const QDomNode e = Child(Root(), "e");
  // The new attribute goes after the three that exist, so its row is 3.
  EXPECT_EQ(Model.AddAttribute(e), 3);
  EXPECT_TRUE(Model.EditAttributeRow(e, 3, 0, "d"));
  // The value is kept raw; DocumentText escapes its < as &lt;.
  EXPECT_TRUE(Model.EditAttributeRow(e, 3, 1, "4 < 5"));
  EXPECT_EQ(Model.DocumentText(), R"(<r><e b="2" a="1" c="3" d="4 &lt; 5"/></r>)");
  // Moving row 0 (b) down returns its new row, 1, and leaves the order a, b, c, d. Moving the
  // first up or the last down returns -1 and changes nothing.
  EXPECT_EQ(Model.MoveAttribute(e, 0, false), 1);
  EXPECT_EQ(Model.MoveAttribute(e, 0, true), -1);
  EXPECT_EQ(Model.MoveAttribute(e, 3, false), -1);
  // Row 2 is now c, so the text keeps a, b and d in that order.
  EXPECT_TRUE(Model.DeleteAttribute(e, 2));
  EXPECT_EQ(Model.DocumentText(), R"(<r><e a="1" b="2" d="4 &lt; 5"/></r>)");
  // The five changes are the add, the rename, the value, one move and the delete; the refused
  // moves send none.
  EXPECT_EQ(Changes->count(), 5);
  // Row 0 is a, so renaming it b collides with the b that exists.
  const std::pair<const char *, const char *> refused[] = {
      {"a b", "\"a b\" is not a valid XML name."}, {"b", "The element already has an attribute \"b\"."}};
  for (const auto &[name, problem] : refused) {
    EXPECT_FALSE(Model.EditAttributeRow(e, 0, 0, name));
    EXPECT_EQ(LastRefusal(), problem);
  }
  EXPECT_EQ(Changes->count(), 5);
  QStringList names;
  for (const TXmlAttributeRow &row : Model.AttributeRows(e))
    names << row.Attribute;
  EXPECT_EQ(names, QStringList({"a", "b", "d"}));
}

TEST_F(XmlTreeModelTest, OptionsChangeWhatTheRowsShow) {
  Load("<r><book><t>x</t><p/></book><shelf><item a=\"1\"/></shelf><!--c--></r>");
  const QDomNode book = Child(Root(), "book");
  EXPECT_TRUE(Model.hasChildren(Model.Reveal(book)));
  // Readable names.
  EXPECT_EQ(Tags(), QStringList({"R"}));
  Model.SetReadableNames(false);
  EXPECT_EQ(Tags(), QStringList({"r"}));
  // With readable names off, ShownName returns the stored name unchanged.
  EXPECT_EQ(Model.ShownName("bookTitle"), "bookTitle");
  Model.SetReadableNames(true);
  // Hidden single elements: the rows are made anew without them.
  Model.SetHideSingleElements(true);
  // The rows are made anew when the option changes, so book is revealed again instead of reusing
  // the earlier index.
  const QModelIndex bookRow = Model.Reveal(book);
  ASSERT_TRUE(bookRow.isValid());
  // book holds only a text-only t and an empty p, both without attributes, so it has no rows.
  // shelf's item has an attribute, which keeps shelf expandable.
  EXPECT_FALSE(Model.hasChildren(bookRow));
  EXPECT_FALSE(Model.Reveal(Child(book, "t")).isValid());
  EXPECT_TRUE(Model.hasChildren(Model.Reveal(Child(Root(), "shelf"))));
  // Single elements as attributes.
  EXPECT_TRUE(Model.AttributeRows(book).isEmpty());
  Model.SetSingleElementsAsAttributes(true);
  // Each single child becomes a row whose Child field points to the element, in document order: t,
  // then p.
  const QList<TXmlAttributeRow> rows = Model.AttributeRows(book);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].Child, Child(book, "t"));
  // Row 1 is p, so setting its value writes text into the empty element.
  EXPECT_TRUE(Model.EditAttributeRow(book, 1, 1, "5"));
  EXPECT_EQ(Model.DocumentText(),
            "<r><book><t>x</t><p>5</p></book><shelf><item a=\"1\"/></shelf><!--c--></r>");
  // Readable output changes the document's text.
  Model.SetReadableOutput(true);
  EXPECT_TRUE(Model.DocumentText().contains("<r>\r\n  <book>\r\n"));
  // Only the attribute-row edit and the readable-output switch count as changes; the name and
  // hiding options change only the rows.
  EXPECT_EQ(Changes->count(), 2);
}

TEST_F(XmlTreeModelTest, DocumentCommandsAndReplacedNodes) {
  Load("<?xml version=\"1.0\"?><r><a>x</a></r>");
  bool exists = true;
  // exists starts true so the test sees TopComment clear it when there is no comment.
  EXPECT_EQ(Model.TopComment(&exists), "");
  EXPECT_FALSE(exists);
  EXPECT_TRUE(Model.SetTopComment("made by hand"));
  // The quotes in the href are escaped as &quot; in the written instruction.
  EXPECT_TRUE(Model.SetStylesheetHref("my \"x\".xsl"));
  EXPECT_EQ(Model.StylesheetHref(&exists), "my \"x\".xsl");
  EXPECT_TRUE(exists);
  // A comment that holds -- is refused, and the earlier one stays.
  EXPECT_FALSE(Model.SetTopComment("bad -- comment"));
  EXPECT_FALSE(LastRefusal().isEmpty());
  // The instruction lands after the declaration and before the comment, and the declaration is
  // written with single quotes.
  EXPECT_EQ(Model.DocumentText(), "<?xml version='1.0'?><?xml-stylesheet type=\"text/xsl\" "
                                  "href=\"my &quot;x&quot;.xsl\"?><!--made by hand--><r><a>x</a></r>");
  EXPECT_EQ(Tags(), QStringList({"Xml", "Xml-stylesheet", "#comment", "R"}));

  // A replaced node keeps its row; a text that cannot stand there changes nothing.
  const QModelIndex a = Model.Reveal(Child(Root(), "a"));
  QString problem;
  // Replacing a node the model already shows puts the parsed node into the same row, so the
  // earlier index a now names the new element.
  const QDomNode name = Model.ReplaceNode(Child(Root(), "a"), "<name lang=\"fr\">y</name>", problem);
  ASSERT_FALSE(name.isNull()) << problem.toStdString();
  EXPECT_EQ(Model.IndexOf(name), a);
  EXPECT_EQ(a.data().toString(), "Name");
  EXPECT_TRUE(Model.ReplaceNode(Root(), "<!-- no root -->", problem).isNull());
  EXPECT_EQ(problem, "The root element can only be replaced by one element.");
  EXPECT_TRUE(Model.ReplaceNode(name, "<a/><b/>", problem).isNull());
  EXPECT_EQ(problem, "The text must be one XML node.");
  EXPECT_TRUE(Model.DocumentText().endsWith("<r><name lang=\"fr\">y</name></r>"));
  // The three changes are the top comment, the stylesheet and the one accepted replacement.
  EXPECT_EQ(Changes->count(), 3);

  // A document that does not parse leaves an empty model.
  EXPECT_FALSE(Model.Load(QByteArray("<a><b></a>")));
  EXPECT_TRUE(Model.LastError().contains("line 1, column"));
  // The rows are emptied rather than left on the previous document.
  EXPECT_EQ(Model.rowCount(), 0);
}

namespace {
// What QDom itself makes of a text: its own writing of the tree, the document
// type's parts, or its error.
QString QDomReading(const QByteArray &xml) {
  QDomDocument document;
  QString message;
  int line = 0;
  int column = 0;
  // The model counts the first line's columns from 1.
  if (!document.setContent(xml, false, &message, &line, &column))
    return QStringLiteral("%1 (line %2, column %3)")
        .arg(message)
        .arg(line)
        .arg(line == 1 ? qMax(1, column) : column);
  // The document and its type's parts are joined with | in the same order as the model's side of
  // the comparison, so the two strings match field by field.
  const QDomDocumentType type = document.doctype();
  return document.toString(-1) + "|" + type.name() + "|" + type.publicId() + "|" + type.systemId() + "|" +
         type.internalSubset() + "|" + QString::number(type.entities().count()) + "|" +
         QString::number(type.notations().count());
}
} // namespace

TEST_F(XmlTreeModelTest, DocumentsAreReadAsQDomReadsThem) {
  const char *const cases[] = {
      R"(<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet type="text/xsl" href="c.xsl"?>
<!-- top -->
<catalog xmlns:dc="http://purl.org/dc/elements/1.1/" updated="2024">
  <book id="1"><dc:creator>Grüße</dc:creator><title>A &amp; B</title>
    <description><![CDATA[<b>tags</b> & more]]></description></book>
</catalog>
<!-- after --><?after data?>)",
      R"(<?xml version="1.0" standalone="yes"?>
<!-- before the type -->
<!DOCTYPE r PUBLIC "-//X//Y" "r.dtd" [
  <!ENTITY e "entity text">
  <!ENTITY m "<b>marked</b>">
  <!ENTITY x SYSTEM "x.xml">
  <!NOTATION n SYSTEM "viewer">
]>
<?pi data?>
<r>&e; and &m; <![CDATA[  ]]>   )"
      "\xC2\xA0"
      R"( <s>  </s>mixed<t>text</t> tail</r>)",
      "<!DOCTYPE r SYSTEM \"r.dtd\"><r a=\"1\">&undeclared;</r>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xe9</r>",
      "<r><![CDATA[]]><a/>\n\t<!--c--><?p?></r>",
      // Not well-formed: the same message at the same place.
      "<a><b></a>",
      "<a>",
      "",
      "<?xml version=\"1.0\"?>",
      "text",
      "<a/><b/>",
      "<!DOCTYPE a><!DOCTYPE b><a/>",
  };
  for (const char *xml : cases) {
    SCOPED_TRACE(xml);
    // One model reads every case in turn. A failed read is compared by its LastError, and a good
    // one by its document and document type, against QDom's own reading.
    const bool parsed = Model.Load(QByteArray(xml));
    const QDomDocumentType type = Model.Document().doctype();
    const QString ours = parsed ? Model.Document().toString(-1) + "|" + type.name() + "|" + type.publicId() +
                                      "|" + type.systemId() + "|" + type.internalSubset() + "|" +
                                      QString::number(type.entities().count()) + "|" +
                                      QString::number(type.notations().count())
                                : Model.LastError();
    // Unlike QDom, blanks between two nodes of an element's content are text (here
    // a blank, then three blanks and a no-break space).
    const QString expected = QDomReading(QByteArray(xml))
                                 .replace(QStringLiteral("<b>marked</b><![CDATA[  ]]><s/>"),
                                          QStringLiteral("<b>marked</b> <![CDATA[  ]]>   \u00A0 <s/>"));
    // Only the second case holds the replaced text. The patch puts back the blank text nodes QDom
    // drops there and leaves every other case as QDom read it.
    EXPECT_EQ(ours, expected);
  }
}

TEST_F(XmlTreeModelTest, AttributesKeepTheirOrderAndTypedNodesBelongToTheDocument) {
  Load(R"(<r z="1" a="2" m="3"><e b="1" a="2"/></r>)");
  // The attribute order comes from the model's own record of the written order, here z, a, m.
  EXPECT_EQ(Model.AttributeOrder().Names(Root()), QStringList({"z", "a", "m"}));
  QString problem;
  const QDomNode typed =
      Model.ReplaceNode(Child(Root(), "e"), R"(<e y="1" x="2"><f q="1" p="2"/></e>)", problem);
  ASSERT_FALSE(typed.isNull()) << problem.toStdString();
  // The node built from the typed text belongs to the model's document, and both its attributes
  // and its child's keep their written order in the output.
  EXPECT_EQ(typed.ownerDocument(), Model.Document());
  EXPECT_EQ(Model.DocumentText(), R"(<r z="1" a="2" m="3"><e y="1" x="2"><f q="1" p="2"/></e></r>)");
}
