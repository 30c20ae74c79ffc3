#include "writer_statuses.h"

#include "common/cells.h"

#include "host/action_item.h"
#include "host/one_row.h"
#include "host/text_cell.h"
#include "host/xml_node.h"

#include <QTextStream>
#include <cstring>

namespace {

const char* const kWordNames[WriterStatuses::kWords] = {"OK",        "ERROR",    "SKIPPED",   "TOO_LONG",
                                                        "NO_CHANGE", "NULL_KEY", "NO_STATUS", "NOT_FOUND"};
constexpr bool kRejected[WriterStatuses::kWords] = {false, true, false, true, false, true, false, true};

// The status cells, in the order of the names above.
const char* wordCell(int i)
{
    return i < 6 ? cells::oracleStatus().cell(i) : cells::postgresStatus().cell(i - 2);
}

struct Writer {
    const char* name;
    const char* defaultStatusName;
};
const Writer kWriters[] = {
    {"upsertOCI", "Oracle_Status_1"},
    {"upsertPostgre", "Postgre_Status_1"},
    {"upsertClickHouse", "ClickHouse_Status_1"},
};

const Writer* writerOf(ActionItem* action)
{
    for (const Writer& w : kWriters)
        if (std::strcmp(action->getName(), w.name) == 0)
            return &w;
    return nullptr;
}

// Which status word a cell holds; -1 for none. The writers pass the shared
// status cells on; a copy is read by its units.
int wordOf(const char* cell)
{
    for (int i = 0; i < WriterStatuses::kWords; ++i)
        if (cell == wordCell(i))
            return i;
    const char* units;
    uint32_t count;
    if (!cell || !cells::textOf(cell, &units, &count))
        return -1;
    for (int i = 0; i < WriterStatuses::kWords; ++i) {
        const char* wordUnits;
        uint32_t wordCount;
        if (cells::textOf(wordCell(i), &wordUnits, &wordCount) && wordCount == count
            && std::memcmp(units, wordUnits, size_t(count) * 2) == 0)
            return i;
    }
    return -1;
}

} // namespace

bool WriterStatuses::isWriter(ActionItem* action)
{
    return writerOf(action) != nullptr;
}

WriterStatuses::WriterStatuses(ActionItem* writer, RowSource* rows) : writer(writer), rows(rows)
{
    const Writer* w = writerOf(writer);
    statusName = QLatin1String(w ? w->defaultStatusName : "");
    QString text;
    {
        QTextStream stream(&text);
        writer->save(stream, QString());
    }
    const XMLNode node = XMLNode::parseString(text);
    if (!node.isEmpty())
        statusName = xmltoa(node.getAttribute("statusName"), statusName);
}

OneRow* WriterStatuses::nextRow()
{
    OneRow* row = rows->nextRow();
    if (row)
        count(*row);
    return row;
}

void WriterStatuses::count(const OneRow& row)
{
    if (statusColumn == -2) {
        const int last = row.sz() - 1;
        statusColumn = last >= 0 && row.colName(last) == statusName ? last : -1;
    }
    if (statusColumn < 0 || statusColumn >= row.sz()) {
        ++without;
        return;
    }
    const int word = wordOf(row.cellArray()[statusColumn]);
    if (word < 0)
        ++other;
    else
        ++counts[word];
}

QString WriterStatuses::summary() const
{
    QStringList parts;
    for (int i = 0; i < kWords; ++i)
        if (counts[i] > 0)
            parts.append(QStringLiteral("%1 %2").arg(counts[i]).arg(QLatin1String(kWordNames[i])));
    if (other > 0)
        parts.append(QStringLiteral("%1 with another status").arg(other));
    if (without > 0)
        parts.append(QStringLiteral("%1 without a status column").arg(without));
    if (parts.isEmpty())
        parts.append(QStringLiteral("no rows"));
    return QString::fromUtf8(writer->getName()) + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

long long WriterStatuses::rejected() const
{
    long long n = 0;
    for (int i = 0; i < kWords; ++i)
        if (kRejected[i])
            n += counts[i];
    return n;
}
