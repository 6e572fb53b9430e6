/*
 * Builds the field editor's tabs of views and picks the one that shows a value. Each selector adds
 * its views through AddView, which keeps FViews index for index with the tab widget and puts a
 * hidden empty tab where a view could not be made. The blob selector picks a page from the field
 * type and, when the setting asks, from the content ContentOf finds. It also briefly loads the
 * image view to see whether the value decodes as a picture. Before a page change, the current view
 * writes its pending edit, and the blob selector also unbinds it.
 */
#include "viewers/DBViewFormSelector.h"

#include "viewers/AlterBinaryHexDBViewForm.h"
#include "viewers/AlterBlobHexDBViewForm.h"
#include "viewers/AlterImageDBViewForm.h"
#include "viewers/BlobTypeUtil.h"
#include "viewers/DBViewForm.h"
#include "viewers/ExtDBViewForm.h"
#include "viewers/FieldLink.h"
#include "viewers/HtmlDBViewForm.h"
#include "viewers/JsonDBViewForm.h"
#include "viewers/MemoDBViewForm.h"
#include "viewers/PdfDBViewForm.h"
#include "viewers/SimpleRichDBViewForm.h"
#include "viewers/ViewIcons.h"
#include "viewers/XmlDBViewForm.h"

#include "settings/GravelinSettings.h"

#include <QSignalBlocker>
#include <QTabWidget>

TDBViewFormSelector::~TDBViewFormSelector() = default;

void TDBViewFormSelector::SetTabs(QTabWidget *tabs) {
  FTabs = tabs;
  CreateViews();
  ActivatePage(0);
}

// make may throw or build a widget of another class. Either way the result is discarded, and a
// hidden placeholder tab with an empty entry takes its place, so later tab indexes still match
// FViews.
void TDBViewFormSelector::AddView(int imageIndex, const QMetaObject &viewClass, const TViewMaker &make) {
  TDBViewForm *view = nullptr;
  try {
    view = make(FTabs);
  } catch (...) {
    view = nullptr;
  }
  if (!view || !view->metaObject()->inherits(&viewClass)) {
    delete view;
    const int tab = FTabs->addTab(new QWidget(FTabs), ViewIcon(imageIndex), QString());
    FTabs->setTabVisible(tab, false);
    FViews.push_back(TEntry());
    return;
  }
  FTabs->addTab(view, ViewIcon(imageIndex), view->Caption());
  // The tab control shows the view while its tab is current; shown by hand, a view
  // would also lie over the others.
  FViews.push_back(TEntry{view->Caption(), view});
}

QString TDBViewFormSelector::CaptionAt(int index) const {
  return index >= 0 && index < Count() ? FViews[size_t(index)].Caption : QString();
}

TDBViewForm *TDBViewFormSelector::ViewAt(int index) const {
  return index >= 0 && index < Count() ? FViews[size_t(index)].View : nullptr;
}

TDBViewForm *TDBViewFormSelector::CurrentView() const { return ViewAt(FCurrent); }

int TDBViewFormSelector::IndexOfView(const QMetaObject &viewClass) const {
  for (int i = 0; i < Count(); ++i)
    if (FViews[size_t(i)].View && FViews[size_t(i)].View->metaObject()->inherits(&viewClass))
      return i;
  return -1;
}

void TDBViewFormSelector::ActivatePage(int index) {
  if (index < 0 || index >= Count())
    return;
  FCurrent = index;
  if (FTabs) {
    // Blocking signals keeps the tab widget's change signal from reaching listeners while the page
    // is set from code.
    const QSignalBlocker quiet(FTabs);
    FTabs->setCurrentIndex(index);
  }
}

void TDBViewFormSelector::SelectPage() {}

void TDBViewFormSelector::BeforePageChange() {
  if (TDBViewForm *view = CurrentView())
    view->ApplyChanges();
}

// ---------------------------------------------------------------- the three selectors

void TStringDBViewFormSelector::CreateViews() { AddView<TMemoDBViewForm>(0); }

void TStringDBViewFormSelector::BeforePageChange() { TDBViewFormSelector::BeforePageChange(); }

void TBinaryDBViewFormSelector::CreateViews() { AddView<TAlterBinaryHexDBViewForm>(5); }

void TBinaryDBViewFormSelector::BeforePageChange() { TDBViewFormSelector::BeforePageChange(); }

void TX64BlobDBViewFormSelector::CreateViews() {
  AddView<TMemoDBViewForm>(0);
  AddView<TSimpleRichDBViewForm>(1);
  AddView<TXmlDBViewForm>(2);
  AddView<THtmlDBViewForm>(3);
  AddView<TJsonDBViewForm>(8);
  AddView<TAlterImageDBViewForm>(4);
  AddView<TPdfDBViewForm>(7);
  AddView<TAlterBlobHexDBViewForm>(5);
  AddView<TExtDBViewForm>(6);
}

int TX64BlobDBViewFormSelector::GetDefaultPageIndex() const { return IndexOfView<TAlterBlobHexDBViewForm>(); }

void TX64BlobDBViewFormSelector::BeforePageChange() {
  if (TDBViewForm *view = CurrentView()) {
    view->ApplyChanges();
    // Unlike the other selectors, the blob selector also unbinds the view it leaves, after its
    // edit is written.
    view->UnloadView();
  }
}

// Loads the image view only to read PictureLoaded and unbinds it at once. Gives false when the
// image view could not be made.
bool TX64BlobDBViewFormSelector::ShowsPicture() {
  auto *image = ViewOf<TAlterImageDBViewForm>();
  if (!image)
    return false;
  image->LoadView(FLink);
  const bool picture = image->PictureLoaded();
  image->UnloadView();
  return picture;
}

// The hex view is the fallback. Formatted memos go to the rich view and graphics to the image
// view; either index may be -1 when that view is missing, and SelectPage turns -1 into the default
// page. Field types other than text or byte blobs keep the fallback.
int TX64BlobDBViewFormSelector::ChooseIndex() {
  const int fallback = GetDefaultPageIndex();
  if (!FLink || FLink->IsNull())
    return fallback;
  const TFieldType kind = FLink->DataType();
  if (kind == ftFmtMemo)
    return IndexOfView<TSimpleRichDBViewForm>();
  if (kind == ftGraphic)
    return IndexOfView<TAlterImageDBViewForm>();
  const bool text = kind == ftMemo || kind == ftOraClob || kind == ftWideMemo;
  const bool bytes = kind == ftBlob || kind == ftOraBlob;
  if (!text && !bytes)
    return fallback;
  // A view that could not be made leaves the choice to the field's kind.
  const int byKind = text ? IndexOfView<TMemoDBViewForm>() : fallback;
  const auto either = [byKind](int index) { return index >= 0 ? index : byKind; };
  const auto richOr = [this, &either](int otherwise) {
    return IsRtf(*FLink) ? either(IndexOfView<TSimpleRichDBViewForm>()) : otherwise;
  };
  // With content sniffing off, a byte blob that decodes as a picture gets the image view.
  // Otherwise an RTF value gets the rich view, and anything else gets byKind.
  if (!TGravelinSettings::FirstViewFromContent) {
    if (bytes && ShowsPicture())
      return IndexOfView<TAlterImageDBViewForm>();
    return richOr(byKind);
  }
  const TValueContent content = ContentOf(*FLink);
  // PDF wins over a picture. Every other content kind counts only when a byte blob does not show
  // as a picture: an ftMemo value beginning {"a":1} opens in the JSON view.
  if (content == TValueContent::Pdf)
    return either(IndexOfView<TPdfDBViewForm>());
  if (bytes && ShowsPicture())
    return IndexOfView<TAlterImageDBViewForm>();
  switch (content) {
  case TValueContent::Rtf:
    return either(IndexOfView<TSimpleRichDBViewForm>());
  case TValueContent::Xml:
    return either(IndexOfView<TXmlDBViewForm>());
  case TValueContent::Html:
    return either(IndexOfView<THtmlDBViewForm>());
  case TValueContent::Json:
    return either(IndexOfView<TJsonDBViewForm>());
  case TValueContent::Text:
    return either(IndexOfView<TMemoDBViewForm>());
  // Other content, such as bytes that are not text, gets byKind.
  default:
    return byKind;
  }
}

void TX64BlobDBViewFormSelector::SelectPage() {
  const int index = ChooseIndex();
  // A -1 from ChooseIndex, such as an ftGraphic field with no image view, falls back to the
  // default page. If that is also -1, ActivatePage leaves the page as it is.
  ActivatePage(index >= 0 ? index : GetDefaultPageIndex());
}
