#include "copy_rows.h"

#include "postgres/libpq_extras.h"

#include "postgres/wire_reader.h"

#include <cstring>

namespace {

const char kSignature[11] = {'P', 'G', 'C', 'O', 'P', 'Y', '\n', '\xff', '\r', '\n', '\0'};

} // namespace

void CopyRows::start(int n)
{
    release();
    columns = n;
    headerRead = false;
    trailerRead = false;
    why.clear();
}

void CopyRows::release()
{
    if (message)
        pgextras::entries().freemem(message);
    message = nullptr;
    at = end = nullptr;
}

bool CopyRows::headerHere()
{
    pgdecode::WireReader in(at, int(end - at));
    const unsigned char* signature = in.bytes(sizeof kSignature);
    uint32_t flags = 0;
    uint32_t extension = 0;
    if (!signature || std::memcmp(signature, kSignature, sizeof kSignature) != 0 || !in.read(&flags)
        || !in.read(&extension) || !in.bytes(extension)) {
        why = QStringLiteral("the COPY data does not start with the binary COPY header");
        return false;
    }
    // Bit 16 (OIDs in the rows) and the other critical bits are never asked
    // for: data carrying them is not read.
    if (flags & 0xFFFF0000u) {
        why = QStringLiteral("the binary COPY header has flags %1 this reader does not know").arg(flags, 0, 16);
        return false;
    }
    at = end - in.left();
    headerRead = true;
    return true;
}

bool CopyRows::take(const char* data, int n)
{
    at = data;
    end = data + (n > 0 ? n : 0);
    if (trailerRead) {
        why = QStringLiteral("COPY data after its end");
        return false;
    }
    return headerRead || headerHere();
}

CopyRows::Next CopyRows::rowOfMessage(const char** values, int* lengths)
{
    if (at >= end)
        return Next::End;
    pgdecode::WireReader in(at, int(end - at));
    int16_t fields = 0;
    // The server sends each row in one message, whole.
    const QString cut = QStringLiteral("a COPY row is cut short");
    if (!in.read(&fields)) {
        why = cut;
        return Next::Failed;
    }
    if (fields == -1) {
        trailerRead = true;
        at = end;
        return Next::End;
    }
    if (fields != columns) {
        why = QStringLiteral("a COPY row has %1 values where the result has %2 columns").arg(fields).arg(columns);
        return Next::Failed;
    }
    for (int c = 0; c < columns; ++c) {
        int32_t n = 0;
        if (!in.read(&n)) {
            why = cut;
            return Next::Failed;
        }
        if (n < 0) {
            values[c] = nullptr;
            lengths[c] = -1;
            continue;
        }
        const unsigned char* bytes = in.bytes(size_t(n));
        if (!bytes) {
            why = cut;
            return Next::Failed;
        }
        values[c] = reinterpret_cast<const char*>(bytes);
        lengths[c] = n;
    }
    at = end - in.left();
    return Next::Row;
}

CopyRows::Next CopyRows::next(PGconn* conn, const char** values, int* lengths)
{
    const pgextras::Entries& calls = pgextras::entries();
    for (;;) {
        const Next got = rowOfMessage(values, lengths);
        if (got == Next::Row)
            return got;
        release();
        if (got == Next::Failed)
            return got;
        char* data = nullptr;
        const int n = calls.getCopyData(conn, &data, 0);
        if (n == -1)
            return Next::End;
        if (n < 0 || !data) {
            if (data)
                calls.freemem(data);
            return Next::Failed;
        }
        message = data;
        if (!take(data, n)) {
            release();
            return Next::Failed;
        }
    }
}

void CopyRows::skipRest(PGconn* conn)
{
    release();
    const pgextras::Entries& calls = pgextras::entries();
    for (;;) {
        char* data = nullptr;
        const int n = calls.getCopyData(conn, &data, 0);
        if (data)
            calls.freemem(data);
        if (n < 0)
            return;
    }
}
