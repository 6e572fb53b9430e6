/*
 * Presents a TRowSet as a flat Qt table model. The model registers as the row set's listener and
 * caches its row and column counts. Each listener callback is turned into the matching Qt reset,
 * insert, remove or change signal, so the cached counts stay in step. Cells are served per role,
 * with NULL and empty values greyed and LOB cells shown as an icon and a label. Errors from
 * editing and fetching are emitted as Failed rather than thrown.
 */
#include "ui/RowSetModel.h"

#include "ui/LobCellLabel.h"

#include "util/Exception.h"

#include <QColor>

// LOB types are tested before the switch, so a LOB never gets a button; character and byte types
// get a button column, and the rest are plain.
TGridColumnKind GridColumnKind(TFieldType type) {
  if (IsLobFieldType(type))
    return TGridColumnKind::Picture;
  switch (type) {
  case ftString:
  case ftFixedChar:
  case ftWideString:
  case ftBytes:
  case ftVarBytes:
    return TGridColumnKind::Button;
  default:
    return TGridColumnKind::Plain;
  }
}

// An empty value always gets picture 0. Otherwise kindCode, when set, chooses the picture by the
// number its text parses to, and a non-number gives 0. Without kindCode, a memo gets 5 and any
// other type gets 1.
int GridPictureIndex(TFieldType type, bool empty, const std::function<QString(TFieldType)> &kindCode) {
  if (empty)
    return 0;
  if (kindCode)
    return kindCode(type).toInt();
  return type == ftMemo ? 5 : 1;
}

TRowSetModel::TRowSetModel(TRowSet &rows, QObject *parent) : QAbstractTableModel(parent), FRows(rows) {
  // The destructor clears the listener, so the row set stops calling back into this model once it
  // is destroyed.
  FRows.SetListener(this);
  FRowCount = FRows.RowCount();
  FColumnCount = FRows.FieldCount();
}

TRowSetModel::~TRowSetModel() { FRows.SetListener(nullptr); }

// Only the invisible root has children, which keeps the model a flat table.
int TRowSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : FRowCount; }

int TRowSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : FColumnCount; }

int TRowSetModel::PictureIndex(int row, int column) const {
  return GridPictureIndex(FRows.Field(column).DataType, FRows.IsEmptyValue(row, column), FKindCode);
}

QVariant TRowSetModel::data(const QModelIndex &index, int role) const {
  // Indexes beyond the cached counts give no data.
  if (!index.isValid() || index.row() >= FRowCount || index.column() >= FColumnCount)
    return {};
  const int row = index.row();
  const int column = index.column();
  const TUniField &field = FRows.Field(column);
  if (field.IsLob()) {
    if (role == Qt::DecorationRole) {
      const int picture = PictureIndex(row, column);
      // A picture index outside FPictures gives no icon instead of failing.
      return picture >= 0 && picture < FPictures.size() ? QVariant(FPictures[picture]) : QVariant();
    }
    const bool null = FRows.IsNull(row, column);
    const bool empty = !null && FRows.IsEmptyValue(row, column);
    if (role == Qt::ForegroundRole && (null || empty))
      return QVariant(QColor(Qt::gray));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
      return {};
    if (null)
      return role == Qt::DisplayRole ? QStringLiteral("NULL") : QStringLiteral("(null)");
    if (empty)
      return role == Qt::DisplayRole ? QStringLiteral("empty") : QStringLiteral("(empty)");
    const TLobCellLabel label =
        MakeLobCellLabel(FRows.LobHead(row, column), FRows.LobLength(row, column), !field.IsBinary());
    if (role == Qt::DisplayRole)
      return label.Text;
    // The tooltip is the type name alone, or the type name, ": " and the label's tip.
    return label.ToolTip.isEmpty() ? FieldTypeName(field.DataType)
                                   : FieldTypeName(field.DataType) + QStringLiteral(": ") + label.ToolTip;
  }
  const bool null = FRows.IsNull(row, column);
  if (role == Qt::EditRole)
    return null ? QVariant() : QVariant(FRows.DisplayText(row, column));
  // NULL is shown apart from an empty text, greyed.
  if (role == Qt::DisplayRole)
    return null ? QVariant(QStringLiteral("NULL")) : QVariant(FRows.DisplayText(row, column));
  if (role == Qt::ForegroundRole && null)
    return QVariant(QColor(Qt::gray));
  return {};
}

bool TRowSetModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  // Cells that flags() leaves read-only are refused, so LOB and byte columns can't be written
  // through the grid.
  if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
    return false;
  try {
    // Writes go to the row set's current row, so the row set is moved there first, and only when
    // it isn't already there.
    if (FRows.CurrentRow() != index.row())
      FRows.MoveTo(index.row());
    // A null variant writes NULL; any other value is written as its string form.
    if (value.isNull())
      FRows.SetNull(index.column());
    else
      FRows.SetAsString(index.column(), value.toString());
    return true;
  } catch (const std::exception &e) {
    Q_EMIT Failed(ExceptionMessage(e));
    return false;
  }
}

QVariant TRowSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (role == Qt::DisplayRole && section < FColumnCount)
      return FRows.Field(section).Name;
    return {};
  }
  if (role != Qt::DisplayRole)
    return {};
  // The row indicator: the current row, in edit or insert state.
  if (section != FRows.CurrentRow())
    return QString();
  switch (FRows.State()) {
  case rsEdit:
    return QStringLiteral("\u270E");
  case rsInsert:
    return QStringLiteral("*");
  default:
    // In any other state, the current row gets an arrow.
    return QStringLiteral("\u25B6");
  }
}

Qt::ItemFlags TRowSetModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (!index.isValid() || index.column() >= FColumnCount)
    return flags;
  const TFieldType type = FRows.Field(index.column()).DataType;
  // LOB and binary values are edited only through their editors.
  if (FRows.CanModify() && !IsLobFieldType(type) && type != ftBytes && type != ftVarBytes)
    flags |= Qt::ItemIsEditable;
  return flags;
}

bool TRowSetModel::canFetchMore(const QModelIndex &parent) const {
  // More can be fetched only for the root, while the row set is open and has rows left.
  return !parent.isValid() && FRows.Active() && !FRows.AllFetched();
}

void TRowSetModel::fetchMore(const QModelIndex &parent) {
  if (parent.isValid())
    return;
  try {
    // The counts are not changed here; they grow only when RowsFetched is called.
    FRows.FetchMore();
  } catch (const std::exception &e) {
    Q_EMIT Failed(ExceptionMessage(e));
  }
}

void TRowSetModel::RowSetReset() {
  // Both counts are re-read, because a reset can change the fields as well as the rows.
  beginResetModel();
  FRowCount = FRows.RowCount();
  FColumnCount = FRows.FieldCount();
  endResetModel();
}

void TRowSetModel::RowsFetched(int first, int count) {
  // For example, first 100 and count 50 announce rows 100 to 149, then the count grows to 150.
  beginInsertRows(QModelIndex(), first, first + count - 1);
  FRowCount += count;
  endInsertRows();
}

void TRowSetModel::RowInserted(int row) {
  beginInsertRows(QModelIndex(), row, row);
  ++FRowCount;
  endInsertRows();
}

void TRowSetModel::RowRemoved(int row) {
  beginRemoveRows(QModelIndex(), row, row);
  --FRowCount;
  endRemoveRows();
}

void TRowSetModel::RowChanged(int row) {
  // A row outside the cache, or a table with no columns, has no valid index range to signal.
  if (row < 0 || row >= FRowCount || FColumnCount == 0)
    return;
  Q_EMIT dataChanged(index(row, 0), index(row, FColumnCount - 1));
  Q_EMIT headerDataChanged(Qt::Vertical, row, row);
}

void TRowSetModel::CurrentChanged(int row) {
  // The whole vertical header is refreshed because the indicator leaves the old current row, which
  // isn't passed here.
  if (FRowCount > 0)
    Q_EMIT headerDataChanged(Qt::Vertical, 0, FRowCount - 1);
  Q_EMIT CurrentRowChanged(row);
}

void TRowSetModel::StateChanged() {
  const int row = FRows.CurrentRow();
  // Only the current row's glyph depends on the state, so only its header section is refreshed.
  if (row >= 0 && row < FRowCount)
    Q_EMIT headerDataChanged(Qt::Vertical, row, row);
  Q_EMIT RowStateChanged();
}
