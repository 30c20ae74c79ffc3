// The rows of a binary COPY to the client, read one at a time: libpq hands
// over the COPY data message by message, and each value of a row is pointed
// at where it lies in that message, in the same send form as the value of a
// binary result.
// Functions returning bool return true when they worked.
#pragma once

#include "postgres/libpq_api.h"

#include <QString>

class CopyRows {
public:
    CopyRows() = default;
    ~CopyRows() { release(); }
    CopyRows(const CopyRows&) = delete;
    CopyRows& operator=(const CopyRows&) = delete;

    enum class Next {
        Row,    // values and lengths hold the next row (NULL: null, -1)
        End,    // no more rows (for next(): the statement's result follows)
        Failed, // the connection failed, or the data is not of this format
    };
    // A new COPY whose rows have columns values.
    void start(int columns);
    // The next row, valid until the next call (values: columns entries each).
    Next next(PGconn* conn, const char** values, int* lengths);
    // Why the data could not be read (empty: the connection failed, libpq
    // says why).
    const QString& fault() const { return why; }
    // Gives libpq's buffer back.
    void release();
    // After a fault: reads the rest of the data, unread, so that the
    // statement's result comes next.
    void skipRest(PGconn* conn);

    // The same reading over messages given here (kept by the caller while
    // their rows are used): take() a message, then rowOfMessage() until it
    // gives End.
    [[nodiscard]] bool take(const char* data, int n);
    Next rowOfMessage(const char** values, int* lengths);

private:
    bool headerHere();

    int columns = 0;
    char* message = nullptr; // libpq's, freed with PQfreemem
    const char* at = nullptr;
    const char* end = nullptr;
    bool headerRead = false;
    bool trailerRead = false;
    QString why;
};
