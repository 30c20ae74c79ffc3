// Rows of a CSV file (RFC 4180, UTF-8, header line) as a row source.
//
// Header names may end in ":number" or ":integer" for number (70) and
// integer (75) columns; other columns are text. An unquoted empty field is
// NULL, a quoted one ("") the empty text; in number and integer columns
// both are NULL. Records end with LF or CRLF; quoted fields may hold line
// breaks. Fields are parsed in place in the read buffer (a record cut by the
// buffer's end is moved to its front and parsing goes on) and the cells of a row
// are built in one reused buffer, so reading allocates nothing once the
// largest row was seen.
//
// Bad input (an unclosed quote, a row with a different number of fields, a
// value that does not fit its column, invalid UTF-8, a CR that is not part
// of a CR LF outside quotes) is logged once at
// level 1 naming the line, marks the run failed and ends the rows.
// Functions returning bool return true when they worked.
#pragma once

#include "input_channel.h"

#include "host/cell_header.h"
#include "host/global_parameters.h"
#include "host/one_row.h"
#include "host/row_source.h"

#include <QVector>
#include <vector>

class CsvReader : public RowSource {
public:
    // readSize: the first buffer's size, and how much more is read at once
    // (small ones let tests cut records at every place).
    explicit CsvReader(GlobalParameters* parameters, size_t readSize = kDefaultReadSize);
    static constexpr size_t kDefaultReadSize = 256 * 1024;

    bool open(const QString& path, QString* error) { return input.open(path, error); }
    InputChannel& channel() { return input; }

    OneRow* nextRow() override;

    // The columns of the header, once it was read.
    const OneRow& shape() const { return row; }
    long long rowsRead() const { return rows; }
    bool failed() const { return hasFailed; }

private:
    enum class Record { Row, End, Error, NeedMore };
    enum class Within { FieldStart, Quoted, AfterQuote, Unquoted };
    // Where parsing of a record cut by the end of the bytes goes on, so that
    // a long record is scanned once whatever the number of reads.
    struct Progress {
        size_t next;       // the next byte to look at
        qint64 line;       // line of that byte
        Within within;     // what it belongs to
        size_t fieldStart; // the field under way (quoted: after its quote)
        bool doubled;      // the quoted field under way holds ""
        qint64 quoteLine;  // line of its opening quote
    };
    struct Field {
        size_t offset; // in buffer
        size_t size;
        bool quoted;
        bool doubledQuotes; // holds "" pairs still to be made single
    };

    Record readRecord();
    Record parseRecord(bool final);
    void undoubleQuotes();
    bool refill();
    bool takeHeader();
    bool buildCells();
    QString fieldText(const Field& field) const;
    void fail(qint64 line, const QString& text);
    void failColumn(int column, const QString& text);
    void failAt(const QString& place, const QString& text);

    GlobalParameters* parameters;
    InputChannel input;
    size_t readSize;
    std::vector<char> buffer;
    size_t pos = 0;         // next byte to parse
    size_t end = 0;         // end of the bytes read
    size_t recordStart = 0; // first byte of the record being parsed
    bool atEnd = false;
    bool stopped = false;
    bool hasFailed = false;
    bool headerDone = false;
    bool bomChecked = false;

    // The fields of the record being read.
    std::vector<Field> fields;
    Progress progress = {};
    std::vector<char> cellBytes;
    OneRow row;
    QVector<cells::Kind> kinds;
    qint64 line = 1;       // line of the next byte
    qint64 recordLine = 1; // line the current record starts on
    long long rows = 0;
};
