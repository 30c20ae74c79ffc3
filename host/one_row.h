// One row of a pin: column names, column types and one cell pointer per column.
// Cells are byte strings in the row-cell format (host/cell_header.h); the row
// never owns them.
#pragma once

#include "meta_info.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

struct SortInfo {
    int column = 0;
    bool ascending = true;
};

class OneRow {
public:
    OneRow() = default;

    int sz() const { return names.size(); }
    // The cell of column index as text (numbers in their shortest exact form,
    // NULL as an empty text); scratch holds the text and is returned.
    const QString& col(int index, QString& scratch) const;
    QString colName(int index) const { return names.value(index); }
    // Index of the column, or -1 when absent.
    int getIndexOfColumn(const QString& name) const { return names.indexOf(name); }

    // One cell pointer per column: read directly on input rows, filled by the
    // action on output rows.
    char** getAllColForWrite() { return cells.data(); }
    const char* const* cellArray() const { return cells.constData(); }

    // New columns are unnamed text columns pointing at the NULL text cell.
    void setNumberOfColumns(int n);
    void setColName(int index, const QString& name);
    QStringList getColNamesDeep() const;
    void setMetaType(int index, const MetaInfo& meta);
    MetaInfo getMetaType(int index) const { return metas.value(index); }
    // Takes the columns of another row: names, types and cell pointers.
    void copyFrom(const OneRow* other);
    // The order the rows follow; an empty list drops any order.
    void setSortInfos(const QList<SortInfo>& infos) { sortInfos = infos; }
    const QList<SortInfo>& getSortInfos() const { return sortInfos; }

private:
    QStringList names;
    QVector<MetaInfo> metas;
    QVector<char*> cells;
    QList<SortInfo> sortInfos;
};
