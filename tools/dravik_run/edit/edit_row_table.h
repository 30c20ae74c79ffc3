// The first rows of a run's output for the editing window: the run's thread
// hands them over as text up to a bound and only counts the rest; the table
// model shows what was handed over.
#pragma once

#include "run_loop.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>
#include <mutex>

class RowCollector : public RowObserver {
public:
    explicit RowCollector(int limit) : limit(limit) {}

    void take(const OneRow& row) override;
    void finish(const OneRow* shape) override;
    // The columns when they became known since the last call (else left as
    // they are) and the rows handed over since then.
    void takeNew(QStringList* columns, QVector<QStringList>* rows);

private:
    const int limit;
    int held = 0; // rows handed over so far (the run's thread only)
    QString scratch;
    std::mutex mutex;
    bool namesKnown = false;
    bool namesNew = false;
    QStringList names;
    QVector<QStringList> pending;
};

class RowTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void clear();
    void setColumns(const QStringList& names);
    void append(const QVector<QStringList>& rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList columns;
    QVector<QStringList> rows;
};
