// The first rows of a run's output, from the run's thread to the window's
// table.
#include "edit_row_table.h"

#include "host/cell_header.h"
#include "host/one_row.h"

#include <QBrush>
#include <QFont>

namespace {

bool isNullCell(const OneRow& row, int column)
{
    const char* cell = row.cellArray()[column];
    if (!cell)
        return true;
    switch (cells::kindOfMeta(row.getMetaType(column).type)) {
    case cells::Kind::Number:
        return cells::isNullNumber(cell);
    case cells::Kind::Integer:
        return cells::isNullInteger(cell);
    case cells::Kind::Text: {
        const char* units;
        uint32_t count;
        return !cells::textOf(cell, &units, &count);
    }
    }
    return false;
}

} // namespace

void RowCollector::take(const OneRow& row)
{
    if (held >= limit)
        return;
    ++held;
    QStringList cells;
    cells.reserve(row.sz());
    // NULL stays a null text, told apart from the empty one in the table.
    for (int i = 0; i < row.sz(); ++i)
        if (isNullCell(row, i)) {
            cells.append(QString());
        } else {
            const QString& text = row.col(i, scratch);
            cells.append(text.isNull() ? QString(QLatin1String("")) : text);
        }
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
    if (!index.isValid())
        return QVariant();
    const QString value = rows.value(index.row()).value(index.column());
    const bool isNull = value.isNull();
    switch (role) {
    case Qt::DisplayRole:
        return isNull ? QStringLiteral("NULL") : value;
    case Qt::ForegroundRole:
        return isNull ? QVariant(QBrush(Qt::gray)) : QVariant();
    case Qt::FontRole:
        if (isNull) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return QVariant();
    case Qt::UserRole: // whether the cell is NULL
        return isNull;
    }
    return QVariant();
}

QVariant RowTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return columns.value(section);
    return section + 1;
}
