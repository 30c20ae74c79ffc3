// Oracle functions added to every SQLite connection the stand-in opens.
#pragma once

struct sqlite3;

namespace ocistandin {

// TO_DATE(text[, mask]) and TO_TIMESTAMP(text[, mask]): the stored ISO 8601
// text, NULL for NULL or empty text, an ORA error for text the mask rejects;
// and ORA_STORE (stored_values.h).
void registerOracleFunctions(sqlite3* db);

} // namespace ocistandin
