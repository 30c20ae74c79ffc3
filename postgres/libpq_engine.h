// The process-wide table of libpq entry points. libpq is loaded on first use
// from the application folder and stays loaded for the life of the process.
// Functions returning bool return true when they worked.
#pragma once

#include "libpq_api.h"

#include <QString>

// X(name, return type, parameters), in table order.
#define DRAVIK_LIBPQ_ENTRIES(X)                                                                              \
    X(PQsetdbLogin, PGconn*, (const char*, const char*, const char*, const char*, const char*, const char*,   \
                              const char*))                                                                  \
    X(PQsetnonblocking, int, (PGconn*, int))                                                                 \
    X(PQfinish, void, (PGconn*))                                                                             \
    X(PQgetResult, PGresult*, (PGconn*))                                                                     \
    X(PQresultStatus, int, (const PGresult*))                                                                \
    X(PQclear, void, (PGresult*))                                                                            \
    X(PQcmdTuples, char*, (PGresult*))                                                                       \
    X(PQresultErrorMessage, char*, (const PGresult*))                                                        \
    X(PQexec, PGresult*, (PGconn*, const char*))                                                             \
    X(PQexecParams, PGresult*, (PGconn*, const char*, int, const Oid*, const char* const*, const int*,        \
                                const int*, int))                                                            \
    X(PQsendQueryParams, int, (PGconn*, const char*, int, const Oid*, const char* const*, const int*,        \
                               const int*, int))                                                             \
    X(PQprepare, PGresult*, (PGconn*, const char*, const char*, int, const Oid*))                            \
    X(PQputCopyData, int, (PGconn*, const char*, int))                                                       \
    X(PQputCopyEnd, int, (PGconn*, const char*))                                                             \
    X(PQexecPrepared, PGresult*, (PGconn*, const char*, int, const char* const*, const int*, const int*, int)) \
    X(PQerrorMessage, char*, (const PGconn*))                                                                \
    X(PQsendQuery, int, (PGconn*, const char*))                                                              \
    X(PQftype, Oid, (const PGresult*, int))                                                                  \
    X(PQstatus, int, (const PGconn*))                                                                        \
    X(PQntuples, int, (const PGresult*))                                                                     \
    X(PQnfields, int, (const PGresult*))                                                                     \
    X(PQfname, char*, (const PGresult*, int))                                                                \
    X(PQgetvalue, char*, (const PGresult*, int, int))                                                        \
    X(PQgetlength, int, (const PGresult*, int, int))                                                         \
    X(PQgetisnull, int, (const PGresult*, int, int))                                                         \
    X(PQsetClientEncoding, int, (PGconn*, const char*))                                                      \
    X(PQsetSingleRowMode, int, (PGconn*))                                                                    \
    X(PQgetCancel, PGcancel*, (PGconn*))                                                                     \
    X(PQcancel, int, (PGcancel*, char*, int))                                                                \
    X(PQfreeCancel, void, (PGcancel*))                                                                       \
    X(PQconnectdbParams, PGconn*, (const char* const*, const char* const*, int))                            \
    X(PQresultErrorField, char*, (const PGresult*, int))

// Holds one function pointer for each entry of DRAVIK_LIBPQ_ENTRIES, named like the libpq
// function, so a call reads pq.PQfinish(conn). The same list drives the lookup in openLibpqEngine
// and the test in libpqClientUsable, so a new entry reaches all three at once. It also makes the
// program refuse a library that lacks it, even if that function is rarely called. The types have
// to match libpq's own declarations exactly: the pointers are cast from untyped addresses, so
// neither the compiler nor the linker notices a difference.
struct LibpqEngine {
// Turns an entry into a member: X(PQfinish, void, (PGconn*)) becomes void(*PQfinish)(PGconn*) =
// nullptr. The parameters carry their own parentheses, so their commas do not split the macro's
// arguments and they can follow the name as they stand. The null start is needed: openLibpqEngine
// takes a null PQsetdbLogin to mean that nothing is loaded yet, and calling through a member
// before that has changed is undefined.
#define DRAVIK_LIBPQ_FIELD(name, result, params) result(*name) params = nullptr;
    // Plain pointers keep the struct copyable, which lets openLibpqEngine fill a local table and
    // assign it to pq in one statement. The assignment is not atomic; the loader's mutex covers
    // it, so a thread sees the whole table once its own call to openLibpqEngine has returned true.
    DRAVIK_LIBPQ_ENTRIES(DRAVIK_LIBPQ_FIELD)
#undef DRAVIK_LIBPQ_FIELD
};

// The table; ready once PQsetdbLogin is set, then only read.
extern LibpqEngine pq;

// File name of the library in the application folder.
QString libpqFileName();

// Loads the table from folder (default: the application folder). True when
// the table is ready (now or earlier); false on failure, after one message.
[[nodiscard]] bool openLibpqEngine(const QString& folder = QString());
