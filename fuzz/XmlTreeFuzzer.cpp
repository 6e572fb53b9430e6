// The XML view's loader and writer. Any bytes either fail to parse (leaving an
// empty tree) or give a tree that can be expanded and browsed whole, with every
// option; the document then writes out compact and readable, both read back, and
// writing them again gives the same text.
#include "FuzzSupport.h"
#include "viewers/XmlForm.h"
#include "viewers/XmlTreeModel.h"

#include <QApplication>
#include <QTreeView>

namespace {
// Enough to walk every node of a document of the fuzzer's sizes.
constexpr int kMaxItems = 5000;

TXmlForm &Form() {
  static QApplication *app = [] {
    UsePrivateHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "XmlTreeFuzzer";
    static char *argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
  static TXmlForm form;
  return form;
}

// Walks the tree depth first, fetching each row's children as a view's expanding
// does, and selects every row on the way.
void ExpandAll(TXmlForm &form) {
  TXmlTreeModel &model = *form.Model();
  QList<QModelIndex> pending{QModelIndex()};
  int count = 0;
  while (!pending.isEmpty() && count < kMaxItems) {
    const QModelIndex parent = pending.takeLast();
    if (model.canFetchMore(parent))
      model.fetchMore(parent);
    if (parent.isValid()) {
      form.Tree()->setExpanded(parent, true);
      form.SelectIndex(parent);
      form.SelectAttributeRow(0);
      ++count;
    }
    for (int row = model.rowCount(parent) - 1; row >= 0; --row)
      pending << model.index(row, 0, parent);
  }
}

void CheckWritesBack(const TXmlForm &form, bool readable) {
  const QString text = form.DocumentText();
  TXmlForm again;
  again.SetReadableOutput(readable);
  FUZZ_CHECK(again.LoadXml(text), "written document reads back");
  FUZZ_CHECK(again.DocumentText() == text, "document read back writes the same text");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TXmlForm &form = Form();
  form.SetReadableOutput(false);
  form.SetHideSingleElements(false);
  form.SetSingleElementsAsAttributes(false);
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  if (!form.LoadXml(bytes)) {
    FUZZ_CHECK(form.Model()->rowCount() == 0, "a document that does not parse shows no tree");
    return 0;
  }
  ExpandAll(form);
  form.SetHideSingleElements(true);
  form.SetSingleElementsAsAttributes(true);
  ExpandAll(form);
  if (form.Document().documentElement().isNull())
    return 0;
  CheckWritesBack(form, false);
  form.SetReadableOutput(true);
  CheckWritesBack(form, true);
  return 0;
}
