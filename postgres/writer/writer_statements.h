// The upsertPostgre writer's column lists and statement texts. Pure functions:
// no connection, no action; the run code (postgres_writer_run.cpp) feeds them.
// Functions returning bool return true when they worked.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "pg_operation.h"

namespace pgwriter {

struct ColumnChoice {
    QVector<int> indexes; // input column indexes in statement order
    QStringList names;    // their input names
    int nset = 0;         // data columns at the front (0 for delete)
};

// Resolves the column list of a family from the input column names. Logs the
// first problem at level 1 and returns false (failed).
[[nodiscard]] bool resolveColumns(Family family, bool writeAllColumns, bool allowStrangeChars,
                                  const QStringList& inputNames, const QStringList& keys, const QStringList& updates,
                                  ColumnChoice* choice);

// Whether the table setting (after expansion) is a table reference: one to
// three names joined by '.', each plain (a letter, '_' or a character beyond
// ASCII, then also digits and '$') or in double quotes (a double quote inside
// doubled), blanks allowed around each name. Nothing else may reach the SQL.
bool isTableReference(const QString& table);

// Most parameters one statement can take (the protocol counts them in 16 bits).
constexpr int kMaxParameters = 65535;
// Rows of one prepared block: the block size, lowered so that the block's
// parameters (columns per row) stay within kMaxParameters.
int preparedBlockRows(int blockSize, int columns);

// COPY data goes to libpq in pieces of at most this many bytes.
constexpr size_t kCopyPiece = size_t(64) << 20;
// Bytes of the next piece when remaining bytes are still to go.
inline int copyPieceLength(size_t remaining)
{
    return int(remaining < kCopyPiece ? remaining : kCopyPiece);
}

// UTF-8 of the quoted names.
QList<QByteArray> quotedNames(const QStringList& names);

// "SELECT q1,...,qn FROM T LIMIT 1"
QByteArray typeDiscoveryStatement(const QByteArray& table, const QList<QByteArray>& quoted);

// "COPY T (q1,...) FROM STDIN (FORMAT csv, quote '''', HEADER 0, encoding 'UTF8');"
// or "... (FORMAT binary);".
QByteArray copyStatement(const QByteArray& table, const QList<QByteArray>& quoted, bool binary);

// The prepared statement of an operation family for a block of rows
// (update: always one row). nset: data columns at the front of quoted.
// shortForLog: the form logged at the start ("(....)" for the row groups of
// insert and upsert, the first row group only for delete).
QByteArray preparedStatement(Family family, const QByteArray& table, const QList<QByteArray>& quoted, int nset,
                             int rows, bool shortForLog = false);

// A text statement as fixed pieces: before[i] goes in front of value i, after
// closes the statement (";\n" included). One row is before[0] x1 before[1] x2
// ... xn after.
struct TextTemplate {
    QVector<QByteArray> before;
    QByteArray after;
};
TextTemplate textTemplate(Family family, const QByteArray& table, const QList<QByteArray>& quoted, int nset);

} // namespace pgwriter
