// Rows as CSV, the form CsvReader reads: a header with ":number" and
// ":integer" suffixes, NULL as an unquoted empty field, the empty text as
// "", numbers in their shortest exact form, fields quoted only when needed.
// Output is gathered in a large buffer and written in big pieces.
// Functions returning bool return true when they worked.
#pragma once

#include "host/cell_header.h"

#include <QString>
#include <QVector>
#include <atomic>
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

    // For a signal handler that ends the program: writes the whole rows the
    // open output holds and has not written yet, so that every row passed on
    // before is in the file. Async-signal-safe; after it the writer never
    // writes again (a thread that tries waits for the program's end).
    static void writeOutBeforeExit();

private:
    // The buffer is written, resized or given up by one side at a time: the
    // writer's thread or a signal handler that ends the program.
    void claimBuffer();
    void releaseBuffer();
    bool ensure(size_t n);
    bool writeOut(const char* data, size_t n);
    bool putText(const char* units, size_t count, bool header);
    bool putLongText(const char* units, size_t count, bool quoted);
    bool fail(const QString& text);

    int fd = 1;
    bool ownFd = false;
    std::vector<char> buffer;
    size_t used = 0;
    // What a signal handler may read: the buffer, its bytes up to the end of
    // the last whole row, and who holds it (0 nobody, 1 the writer, 2 the
    // handler); handedBack once the writer let go of it for the handler.
    std::atomic<char*> data{nullptr};
    std::atomic<size_t> wholeRows{0};
    std::atomic<int> holder{0};
    std::atomic<long> holderThread{0};
    std::atomic<bool> handedBack{false};
    bool hasHeader = false;
    bool hasFailed = false;
    QVector<cells::Kind> kinds;
    QString error;
};
