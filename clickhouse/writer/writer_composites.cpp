// The writer's arrays and tuples: which columns they are (from the table's
// description) and which of their values cannot go out as they stand.
#include "clickhouse_writer.h"

#include "table_description.h"
#include "clickhouse/transport/url_encode.h"

#include "common/cells.h"
#include "common/run_failure.h"

namespace {

uint32_t firstUnit(const char* cell)
{
    const char* units;
    uint32_t n;
    if (!cells::textOf(cell, &units, &n) || n == 0)
        return 0;
    return uchar(units[0]) | (uint32_t(uchar(units[1])) << 8);
}

bool holdsLineBreakOrTab(const char* cell)
{
    const char* units;
    uint32_t n;
    if (!cells::textOf(cell, &units, &n))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        if (units[2 * i + 1] == 0 && (units[2 * i] == '\t' || units[2 * i] == '\n'))
            return true;
    }
    return false;
}

} // namespace

// An array or tuple goes out as its own text, which TabSeparated escapes
// would change: the first text that may be one has the table's description
// asked for. False when the run failed (logged).
bool ClickHouseWriter::prepareComposites(OneRow* row)
{
    char* const* cellArray = row->getAllColForWrite();
    if (!described) {
        for (int pos : textPositions) {
            const uint32_t u = firstUnit(cellArray[columns[pos]]);
            if (u == '[' || u == '(' || u == '{') {
                if (!learnCompositeColumns(row))
                    return false;
                break;
            }
        }
    }
    for (int pos : compositePositions) {
        if (holdsLineBreakOrTab(cellArray[columns[pos]])) {
            failRun(this, QStringLiteral("ERROR: the value of column '%1' in input row %2 holds a tab or a line "
                                         "feed, which the value of an array or tuple column cannot hold as it "
                                         "stands.")
                              .arg(row->colName(columns[pos]))
                              .arg(inputRows));
            return false;
        }
    }
    return true;
}

// Learns which columns are arrays or tuples; false when it failed (logged).
bool ClickHouseWriter::learnCompositeColumns(OneRow* row)
{
    described = true;
    describer.program = curl.program;
    describer.headerLines = curl.headerLines;
    describer.extraArguments = curl.extraArguments;
    describer.retry = retry;
    const QString statement = QStringLiteral("DESCRIBE TABLE ") + tableName + QStringLiteral(" FORMAT TabSeparated");
    QByteArray answer;
    const CurlOutcome outcome =
        describer.perform(globalParameters, serverUrl + QStringLiteral("/?query=") + urlEncode(statement),
                          {QStringLiteral("-gs")}, false, QByteArray(), nullptr, 0, -1, &answer);
    if (!CurlProgram::reportOutcome(this, outcome)) {
        // A stop is no failure.
        if (outcome.markFailed)
            failRun(this, QStringLiteral("ERROR: cannot learn the column types of table '%1'.").arg(tableName));
        return false;
    }
    const QSet<QString> composite = compositeColumns(answer);
    for (int pos : textPositions) {
        if (composite.contains(row->colName(columns[pos]))) {
            fieldWriters[pos] = writeCompositeField;
            compositePositions.append(pos);
        }
    }
    return true;
}

