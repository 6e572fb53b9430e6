#pragma once

#include <QString>

#include <functional>
#include <vector>

class QMetaObject;
class QTabWidget;
class QWidget;
class TDBViewForm;
class TFieldLink;

// Creates the views of an editor window in its tab control (one tab per view) and
// chooses the view for the current value.
class TDBViewFormSelector {
public:
  using TViewMaker = std::function<TDBViewForm *(QWidget *parent)>;

  virtual ~TDBViewFormSelector();

  // The editor window's tab control; CreateViews runs here.
  void SetTabs(QTabWidget *tabs);
  QTabWidget *Tabs() const { return FTabs; }
  void SetLink(TFieldLink *link) { FLink = link; }
  TFieldLink *Link() const { return FLink; }

  // The view shown when nothing else applies.
  virtual int GetDefaultPageIndex() const { return 0; }
  virtual void CreateViews() = 0;
  // Chooses the tab for the current value (made current without BeforePageChange).
  virtual void SelectPage();
  // Runs before the user switches to another tab.
  virtual void BeforePageChange();

  // A tab with that picture and a view of that class; a view that cannot be created
  // leaves its tab hidden and an empty entry, so that entries keep matching tabs.
  template <class View> void AddView(int imageIndex) {
    AddView(imageIndex, View::staticMetaObject, [](QWidget *parent) { return new View(parent); });
  }
  void AddView(int imageIndex, const QMetaObject &viewClass, const TViewMaker &make);

  int Count() const { return int(FViews.size()); }
  QString CaptionAt(int index) const;
  TDBViewForm *ViewAt(int index) const;
  // The view of the active tab.
  TDBViewForm *CurrentView() const;
  int CurrentIndex() const { return FCurrent; }
  // The first entry whose view is of that class (or derives from it); -1 when none.
  int IndexOfView(const QMetaObject &viewClass) const;
  template <class View> int IndexOfView() const { return IndexOfView(View::staticMetaObject); }
  template <class View> View *ViewOf() const {
    const int index = IndexOfView<View>();
    return index < 0 ? nullptr : static_cast<View *>(ViewAt(index));
  }
  // Makes the tab active without BeforePageChange and without loading its view.
  void ActivatePage(int index);
  // The user switched to the tab: BeforePageChange ran; remembers the new one.
  void PageChanged(int index) { FCurrent = index; }

protected:
  struct TEntry {
    QString Caption;
    TDBViewForm *View = nullptr;
  };
  QTabWidget *FTabs = nullptr;
  TFieldLink *FLink = nullptr;
  std::vector<TEntry> FViews;
  int FCurrent = 0;
};

// Character fields: a text view.
class TStringDBViewFormSelector : public TDBViewFormSelector {
public:
  void CreateViews() override;
  void BeforePageChange() override;
};

// Short binary fields: a hex view.
class TBinaryDBViewFormSelector : public TDBViewFormSelector {
public:
  void CreateViews() override;
  void BeforePageChange() override;
};

// Large objects: every view; the value's kind and content choose the first one.
// From the value's beginning: a PDF, a picture (binary LOBs), rich text, XML, HTML,
// JSON, text; anything else opens on Hex (binary) or Text (character LOBs). With
// TGravelinSettings::FirstViewFromContent off only the kind chooses, pictures and
// rich text still recognised.
class TX64BlobDBViewFormSelector : public TDBViewFormSelector {
public:
  void CreateViews() override;
  int GetDefaultPageIndex() const override;
  void SelectPage() override;
  void BeforePageChange() override;

private:
  int ChooseIndex();
  // The picture view can show the value.
  bool ShowsPicture();
};
