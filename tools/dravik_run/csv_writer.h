// Rows as CSV, the form CsvReader reads: a header with ":number" and
// ":integer" suffixes, NULL as an unquoted empty field, the empty text as
// "", numbers in their shortest exact form, fields quoted only when needed.
// Output is gathered in a large buffer and written in big pieces.
// Functions returning bool return true when they worked.
#pragma once

#include "host/cell_header.h"

#include <QString>
#include <QVector>
#include <vector>

class OneRow;

class CsvWriter {
public:
    CsvWriter();
    ~CsvWriter();
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    // Empty or "-": standard output. The file is created or emptied.
    bool open(const QString& path, QString* error);

    // Writes the header line and takes the row's shape for the rows to come.
    bool writeHeader(const OneRow& row);
    bool headerWritten() const { return hasHeader; }
    // One row of the shape of the header.
    bool writeRow(const OneRow& row);
    // Writes what is buffered.
    bool flush();
    // Flushes and closes the file.
    bool close();

    bool failed() const { return hasFailed; }
    const QString& errorText() const { return error; }

private:
    bool ensure(size_t n);
    bool writeOut(const char* data, size_t n);
    bool putText(const char* units, size_t count, bool header);
    bool putLongText(const char* units, size_t count, bool quoted);
    bool fail(const QString& text);

    int fd = 1;
    bool ownFd = false;
    std::vector<char> buffer;
    size_t used = 0;
    bool hasHeader = false;
    bool hasFailed = false;
    QVector<cells::Kind> kinds;
    QString error;
};
