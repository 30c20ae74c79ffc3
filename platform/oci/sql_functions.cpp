// TO_DATE and TO_TIMESTAMP for SQLite, with Oracle's format masks.
#include "sql_functions.h"

#include "date_text.h"
#include "ora_errors.h"
#include "stored_values.h"

#include <sqlite3.h>

#include <string>

namespace ocistandin {

namespace {

void convert(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool timestamp)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const size_t n = static_cast<size_t>(sqlite3_value_bytes(argv[0]));
    if (!text || n == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    DateTime d;
    int code = 0;
    if (argc < 2 || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        // Without a mask the stored form is read.
        if (!parseIsoDate(text, n, d))
            code = ora::LiteralDoesNotMatchFormat;
    } else {
        // Rows of one statement share their mask: it is read once, not per row.
        static thread_local std::string lastMask;
        static thread_local DateMask compiled = compileMask("");
        const char* maskText = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        const size_t maskBytes = static_cast<size_t>(sqlite3_value_bytes(argv[1]));
        if (lastMask.size() != maskBytes || lastMask.compare(0, maskBytes, maskText ? maskText : "", maskBytes) != 0) {
            lastMask.assign(maskText ? maskText : "", maskBytes);
            compiled = compileMask(lastMask);
        }
        const DateMask* mask = &compiled;
        code = parseWithMask(text, n, *mask, d);
    }
    if (code != 0) {
        std::string message = oraError(code).text;
        sqlite3_result_error(ctx, message.c_str(), -1);
        return;
    }
    if (!timestamp)
        d.nanos = 0;
    std::string iso = formatIso(d, timestamp);
    sqlite3_result_text(ctx, iso.c_str(), static_cast<int>(iso.size()), SQLITE_TRANSIENT);
}

void toDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) { convert(ctx, argc, argv, false); }
void toTimestamp(sqlite3_context* ctx, int argc, sqlite3_value** argv) { convert(ctx, argc, argv, true); }

} // namespace

void registerOracleFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (int argc : {1, 2}) {
        sqlite3_create_function_v2(db, "TO_DATE", argc, flags, nullptr, toDate, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "TO_TIMESTAMP", argc, flags, nullptr, toTimestamp, nullptr, nullptr,
                                   nullptr);
    }
    registerStoreFunction(db);
}

} // namespace ocistandin
