#pragma once

#include "dataaccess/RowSet.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <functional>

// How the grid shows a column of a result.
enum class TGridColumnKind {
  Plain,  // edited in place
  Button, // character and short binary fields: a "..." button opens an editor
  Picture // large objects: a picture of the value's kind, never edited in place
};
TGridColumnKind GridColumnKind(TFieldType type);
// The picture index of a LOB cell: "0" for an empty (or null) value, else the LOB
// object factory's code of the field kind ("5" memo, "1" the rest).
int GridPictureIndex(TFieldType type, bool empty, const std::function<QString(TFieldType)> &kindCode);

// The grid's model over a row set: rows appear a fetch turn at a time as the view
// scrolls; LOB cells show a picture and never their value.
class TRowSetModel : public QAbstractTableModel, public TRowSetListener {
  Q_OBJECT
public:
  explicit TRowSetModel(TRowSet &rows, QObject *parent = nullptr);
  ~TRowSetModel() override;

  // The grid's image list (ilGrid), by picture index.
  void SetPictures(QList<QIcon> pictures) { FPictures = std::move(pictures); }
  // The code of a LOB field kind (the LOB object factory's).
  void SetKindCode(std::function<QString(TFieldType)> code) { FKindCode = std::move(code); }
  int PictureIndex(int row, int column) const;

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  bool canFetchMore(const QModelIndex &parent) const override;
  void fetchMore(const QModelIndex &parent) override;

Q_SIGNALS:
  // An edit or a fetch failed; the message goes to the window's message box.
  void Failed(const QString &message);
  void CurrentRowChanged(int row);
  void RowStateChanged();

protected:
  void RowSetReset() override;
  void RowsFetched(int first, int count) override;
  void RowInserted(int row) override;
  void RowRemoved(int row) override;
  void RowChanged(int row) override;
  void CurrentChanged(int row) override;
  void StateChanged() override;

private:
  TRowSet &FRows;
  int FRowCount = 0;
  int FColumnCount = 0;
  QList<QIcon> FPictures;
  std::function<QString(TFieldType)> FKindCode;
};
