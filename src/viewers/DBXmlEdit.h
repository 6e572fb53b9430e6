#pragma once

#include <QWidget>

class TFieldLink;
class TViewNotice;
class TXmlForm;

// An XML editor bound to a field: reads the document from the value on every data
// change (unless it is writing the value itself) and writes the whole document
// back after each change made in the editor.
class TDBXmlEdit : public QWidget {
  Q_OBJECT
public:
  explicit TDBXmlEdit(QWidget *parent = nullptr);
  ~TDBXmlEdit() override;

  // Binds to the link and reads its value; nullptr unbinds (the document stays).
  void SetLink(TFieldLink *link);
  TFieldLink *Link() const { return FLink; }
  TXmlForm *Form() const { return FForm; }
  // A document was read from the current value.
  bool Loaded() const { return FLoaded; }

  // Reads the document from the value: a null or empty value, or one that is not
  // a large object, leaves the document as it was; a value larger than
  // XmlTreeLimit() is not read (a notice says so).
  void ReadValue();
  // Writes the document into the field when it was read from the value and the
  // field can be modified.
  void NotifyChange();

  static qint64 XmlTreeLimit();

private:
  void WritePending();
  void UpdateReadOnly();

  TXmlForm *FForm = nullptr;
  TFieldLink *FLink = nullptr;
  bool FLoaded = false;
  bool FUpdating = false;
  // The document changed since it was last written.
  bool FPending = false;
  TViewNotice *FNotice = nullptr;
};
