// Mapping of declared column types onto Oracle's describe values.
#include "column_describe.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace ocistandin {

namespace {

// Reads "(a)" or "(a,b)" after the type name; a or b stay as given when absent.
void sizes(const std::string& t, size_t from, int& a, int& b, bool& charSemantics)
{
    // Without a parenthesis all three outputs keep the values the caller set, which is how
    // describeDeclared recognizes an absent size.
    size_t open = t.find('(', from);
    if (open == std::string::npos)
        return;
    const char* p = t.c_str() + open + 1;
    char* end = nullptr;
    long first = std::strtol(p, &end, 10);
    // strtol leaves end at p when it finds no number, so a missing number is not mistaken for 0.
    if (end != p)
        a = static_cast<int>(first);
    // Blanks are skipped so that "(10 , 2)" still finds its comma. In "(40 CHAR)" the scan stops
    // at the C and b stays absent.
    while (*end == ' ')
        ++end;
    if (*end == ',') {
        p = end + 1;
        long second = std::strtol(p, &end, 10);
        if (end != p)
            b = static_cast<int>(second);
    }
    // The search starts at the parenthesis and includes the blank, so the CHAR inside a type name
    // such as VARCHAR2 does not count.
    charSemantics = t.find(" CHAR", open) != std::string::npos;
}

bool startsWith(const std::string& t, const char* word)
{
    size_t n = std::char_traits<char>::length(word);
    if (t.compare(0, n, word) != 0)
        return false;
    // The word must end here, so INT matches "INT" and "INT(11)" but not "INTERVAL", and VARCHAR
    // does not match "VARCHAR2".
    return t.size() == n || !(std::isalnum(static_cast<unsigned char>(t[n])) || t[n] == '_');
}

ColumnInfo make(ub2 type, int size, int precision, int scale)
{
    ColumnInfo c;
    c.type = type;
    // The size is clamped before it is narrowed to 16 bits: VARCHAR2(20000 CHAR) asks for 80000
    // and gets 65535 instead of a wrapped value.
    c.size = static_cast<ub2>(size < 0 ? 0 : size > 65535 ? 65535 : size);
    c.precision = static_cast<sb2>(precision);
    c.scale = static_cast<sb1>(scale);
    return c;
}

ColumnInfo fromValueType(int valueType)
{
    // Text, NULL and the 0 for "no row known" all take the default, a 4000-byte character column.
    switch (valueType) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return make(SQLT_NUM, 22, 0, -127);
    case SQLITE_BLOB: return make(SQLT_BIN, 2000, 0, 0);
    default: return make(SQLT_CHR, 4000, 0, 0);
    }
}

} // namespace

ColumnInfo describeDeclared(const char* declared, int firstValueType)
{
    if (!declared || !*declared)
        return fromValueType(firstValueType);
    // The upper-case copy makes the matching independent of case, and the later tests of t[0]
    // against 'N' rely on it too.
    std::string t;
    for (const char* p = declared; *p; ++p)
        t += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    while (!t.empty() && t.front() == ' ')
        t.erase(t.begin());
    // The marker for an absent number cannot be 0 or -1, since both are possible scales, as in
    // NUMBER(5,-1).
    const int absent = -1000;
    int a = absent, b = absent;
    bool charSemantics = false;
    sizes(t, 0, a, b, charSemantics);

    if (startsWith(t, "NUMBER") || startsWith(t, "NUMERIC") || startsWith(t, "DECIMAL")) {
        // A plain NUMBER gets precision 0 and scale -127, while NUMBER(10) means NUMBER(10,0), so
        // a missing scale counts as 0 only when a precision is given.
        if (a == absent)
            return make(SQLT_NUM, 22, 0, -127);
        return make(SQLT_NUM, 22, a, b == absent ? 0 : b);
    }
    // Oracle's FLOAT(b) is a NUMBER of binary precision b; DOUBLE PRECISION
    // is FLOAT(126), REAL is FLOAT(63).
    if (startsWith(t, "FLOAT"))
        return make(SQLT_NUM, 22, a == absent ? 126 : a, -127);
    if (startsWith(t, "DOUBLE"))
        return make(SQLT_NUM, 22, 126, -127);
    if (startsWith(t, "REAL"))
        return make(SQLT_NUM, 22, 63, -127);
    if (startsWith(t, "INTEGER") || startsWith(t, "INT") || startsWith(t, "SMALLINT") || startsWith(t, "BIGINT"))
        return make(SQLT_NUM, 22, 38, 0);
    if (startsWith(t, "BINARY_DOUBLE"))
        return make(SQLT_IBDOUBLE, 8, 0, 0);
    if (startsWith(t, "BINARY_FLOAT"))
        return make(SQLT_IBFLOAT, 4, 0, 0);
    if (startsWith(t, "VARCHAR2") || startsWith(t, "VARCHAR") || startsWith(t, "NVARCHAR2")) {
        // Sizes counted in characters are described in bytes at 4 per character, the longest UTF-8
        // sequence: VARCHAR2(40 CHAR) gives 160 and VARCHAR2(40) gives 40.
        int n = a == absent ? 4000 : a;
        bool national = t[0] == 'N';
        return make(SQLT_CHR, (charSemantics || national) ? n * 4 : n, 0, 0);
    }
    if (startsWith(t, "CHAR") || startsWith(t, "NCHAR") || startsWith(t, "CHARACTER")) {
        int n = a == absent ? 1 : a;
        bool national = t[0] == 'N';
        ColumnInfo c = make(SQLT_AFC, (charSemantics || national) ? n * 4 : n, 0, 0);
        // One of the two pad widths is set, in the unit of the declaration: CHAR(5) pads to 5
        // bytes, while NCHAR(5) has size 20 but pads to 5 characters.
        if (charSemantics || national)
            c.padChars = static_cast<ub2>(n);
        else
            c.padBytes = static_cast<ub2>(n);
        return c;
    }
    if (startsWith(t, "TEXT"))
        return make(SQLT_CHR, 4000, 0, 0);
    if (startsWith(t, "CLOB") || startsWith(t, "NCLOB"))
        return make(SQLT_CLOB, 4000, 0, 0);
    if (startsWith(t, "BLOB"))
        return make(SQLT_BLOB, 4000, 0, 0);
    if (startsWith(t, "RAW"))
        return make(SQLT_BIN, a == absent ? 2000 : a, 0, 0);
    if (startsWith(t, "DATE") || startsWith(t, "DATETIME"))
        return make(SQLT_DAT, 7, 0, 0);
    if (startsWith(t, "TIMESTAMP")) {
        // The fractional digits travel in the scale field, 6 when none are declared.
        int fraction = a == absent ? 6 : a;
        // This test must come before the next one, because "WITH LOCAL TIME ZONE" contains "TIME
        // ZONE" as well.
        if (t.find("LOCAL TIME ZONE") != std::string::npos)
            return make(SQLT_TIMESTAMP_LTZ, 11, 0, fraction);
        if (t.find("TIME ZONE") != std::string::npos)
            return make(SQLT_TIMESTAMP_TZ, 13, 0, fraction);
        return make(SQLT_TIMESTAMP, 11, 0, fraction);
    }
    // Other declarations by SQLite's affinity rules.
    if (t.find("INT") != std::string::npos)
        return make(SQLT_NUM, 22, 38, 0);
    // These are substring searches, so their order decides: a name containing both INT and CHAR
    // has already been taken as a number.
    if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos
        || t.find("TEXT") != std::string::npos)
        return make(SQLT_CHR, 4000, 0, 0);
    if (t.find("BLOB") != std::string::npos)
        return make(SQLT_BIN, 2000, 0, 0);
    if (t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos
        || t.find("DOUB") != std::string::npos)
        return make(SQLT_NUM, 22, 126, -127);
    // Anything unrecognized is described as NUMBER, matching the NUMERIC affinity SQLite gives
    // such declarations.
    return make(SQLT_NUM, 22, 0, -127);
}

} // namespace ocistandin
