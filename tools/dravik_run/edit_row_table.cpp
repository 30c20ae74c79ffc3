// The first rows of a run's output, from the run's thread to the window's
// table.
#include "edit_row_table.h"

#include "host/one_row.h"

void RowCollector::take(const OneRow& row)
{
    if (held >= limit)
        return;
    ++held;
    QStringList cells;
    cells.reserve(row.sz());
    for (int i = 0; i < row.sz(); ++i)
        cells.append(row.col(i, scratch));
    std::lock_guard<std::mutex> lock(mutex);
    if (!namesKnown) {
        names = row.getColNamesDeep();
        namesKnown = namesNew = true;
    }
    pending.append(cells);
}

void RowCollector::finish(const OneRow* shape)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (namesKnown || !shape)
        return;
    names = shape->getColNamesDeep();
    namesKnown = namesNew = true;
}

void RowCollector::takeNew(QStringList* columns, QVector<QStringList>* rows)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (namesNew) {
        *columns = names;
        namesNew = false;
    }
    rows->swap(pending);
    pending.clear();
}

void RowTableModel::clear()
{
    beginResetModel();
    columns.clear();
    rows.clear();
    endResetModel();
}

void RowTableModel::setColumns(const QStringList& names)
{
    beginResetModel();
    columns = names;
    endResetModel();
}

void RowTableModel::append(const QVector<QStringList>& more)
{
    if (more.isEmpty())
        return;
    beginInsertRows(QModelIndex(), rows.size(), rows.size() + more.size() - 1);
    rows += more;
    endInsertRows();
}

int RowTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows.size();
}

int RowTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns.size();
}

QVariant RowTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    return rows.value(index.row()).value(index.column());
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return columns.value(section);
    return section + 1;
}
