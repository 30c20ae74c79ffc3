// The word lists and colours the SQL highlighter starts from when the user's
// settings hold none.
#include "sql_syntax_defaults.h"

namespace {

// Entries are in lower case and mostly alphabetical, but nothing here searches the array, so the
// order is not a precondition and new words can go at the end, as "begin" and those after it do. A
// word may be listed twice ("loop" is) or appear in another list too ("null" and "in" are also
// operators); toList keeps each occurrence as an item of its own.
const char* const kKeywords[] = {
    "accessible", "add", "all", "alter", "analyze", "as", "asc", "asensitive", "before", "both", "by", "call",
    "cascade", "case", "change", "check", "collate", "column", "condition", "constraint", "continue",
    "convert", "create", "cross", "current_date", "current_time", "current_timestamp", "current_user",
    "cursor", "database", "databases", "day_hour", "day_microsecond", "day_minute", "day_second", "declare",
    "default", "delayed", "delete", "desc", "describe", "deterministic", "distinct", "distinctrow", "drop",
    "dual", "each", "else", "elseif", "enclosed", "escaped", "exists", "exit", "explain", "false", "fetch",
    "for", "force", "foreign", "from", "fulltext", "grant", "group", "having", "high_priority",
    "hour_microsecond", "hour_minute", "hour_second", "if", "ignore", "in", "index", "infile", "inner",
    "inout", "insensitive", "insert", "interval", "into", "iterate", "join", "key", "keys", "kill", "leading",
    "leave", "left", "limit", "linear", "lines", "load", "localtime", "localtimestamp", "lock", "loop",
    "low_priority", "master_ssl_verify_server_cert", "match", "minute_microsecond", "minute_second", "mod",
    "modifies", "natural", "no_write_to_binlog", "null", "on", "optimize", "option", "optionally", "order",
    "out", "outer", "outfile", "precision", "primary", "procedure", "purge", "range", "read", "reads",
    "read_only", "read_write", "references", "release", "rename", "repeat", "replace", "require", "restrict",
    "return", "revoke", "right", "schema", "schemas", "second_microsecond", "select", "sensitive",
    "separator", "set", "show", "spatial", "specific", "sql", "sqlexception", "sqlstate", "sqlwarning",
    "sql_big_result", "sql_calc_found_rows", "sql_small_result", "ssl", "starting", "straight_join", "table",
    "terminated", "then", "to", "trailing", "trigger", "true", "undo", "union", "unique", "unlock",
    "unsigned", "update", "usage", "use", "using", "utc_date", "utc_time", "utc_timestamp", "values", "when",
    "where", "while", "with", "write", "x509", "year_month", "zerofill", "begin", "end", "open", "close",
    "loop", "delimiter", "data", "handler", "until", "returns", "function", "view", "contains",
};

// These entries are pattern text, not plain text: a character with a meaning in regular
// expressions needs a backslash, doubled for the C++ literal, so "\\|\\|" is the pattern \|\| and
// matches two bars. Without the escapes it would be an alternation of empty patterns. The
// backslash has a cost: SqlRuleFilter::addRule treats such an entry as pattern syntax and mayMatch
// then lets it through on every line, while "<=>" stays a literal that can be ruled out.
const char* const kOperators[] = {
    "and", "&&", "between", "binary", "&", "\\|", "\\^", "/", "div", "<=>", "=", ">=", ">", "is null", "null",
    "is", "<<", "<=", "<", "like", "-", "%", "\\!=", "<>", "in", "rlike", "regexp", "not", "\\!", "\\|\\|",
    "or", "\\+", ">>", "sounds", "\\~", "\\*", "-", "xor",
};

// Some names here are in other lists as well: "binary" is also an operator, "spatial" a keyword,
// and "char", "date", "time" and "timestamp" are functions. Removing one here leaves the other
// entry in force.
const char* const kDataTypes[] = {
    "bigint", "binary", "blob", "bool", "boolean", "char", "character", "dec", "decimal", "double", "float",
    "float4", "float8", "int", "int1", "int2", "int3", "int4", "int8", "integer", "long", "longblob",
    "longtext", "mediumblob", "mediumint", "mediumtext", "middleint", "numeric", "real", "smallint",
    "spatial", "tinyblob", "tinyint", "tinytext", "varbinary", "varchar", "varcharacter", "varying", "bit",
    "date", "datetime", "enum", "text", "time", "timestamp",
};

// Names are listed without their opening parenthesis. "procedure analyse" holds a space, so
// SqlRuleFilter does not treat it as a single word but looks for the whole phrase, with exactly
// one space, anywhere in the line. Names such as "log10" and "log" are separate entries, because a
// whole-word match for one does not cover the other.
const char* const kFunctions[] = {
    "abs", "acos", "adddate", "addtime", "aes_decrypt", "aes_encrypt", "ascii", "asin", "atan2", "atan",
    "avg", "benchmark", "bin", "bit_and", "bit_count", "bit_length", "bit_or", "bit_xor", "cast", "ceiling",
    "ceil", "char_length", "char", "character_length", "charset", "coalesce", "coercibility", "collation",
    "compress", "concat_ws", "concat", "connection_id", "conv", "convert_tz", "cos", "cot", "count", "crc32",
    "curdate", "current_date", "current_time", "current_timestamp", "current_user", "curtime", "database",
    "date_add", "date_format", "date_sub", "date", "datediff", "day", "dayname", "dayofmonth", "dayofweek",
    "dayofyear", "decode", "default", "degrees", "des_decrypt", "des_encrypt", "elt", "encode", "encrypt",
    "exp", "export_set", "extract", "field", "find_in_set", "floor", "format", "found_rows", "from_days",
    "from_unixtime", "get_format", "get_lock", "greatest", "group_concat", "hex", "hour", "if", "ifnull",
    "inet_aton", "inet_ntoa", "instr", "interval", "is_free_lock", "is_used_lock", "isnull", "last_day",
    "last_insert_id", "lcase", "least", "left", "length", "ln", "load_file", "localtime", "localtimestamp",
    "locate", "log10", "log2", "log", "lower", "lpad", "ltrim", "make_set", "makedate", "maketime",
    "master_pos_wait", "max", "md5", "microsecond", "mid", "min", "minute", "mod", "month", "monthname",
    "name_const", "now", "nullif", "oct", "octet_length", "old_password", "ord", "password", "period_add",
    "period_diff", "pi", "position", "pow", "power", "procedure analyse", "quarter", "quote", "radians",
    "rand", "release_lock", "repeat", "replace", "reverse", "right", "round", "row_count", "rpad", "rtrim",
    "schema", "sec_to_time", "second", "session_user", "sha1", "sha", "sign", "sin", "sleep", "soundex",
    "space", "sqrt", "std", "stddev", "stddev_pop", "stddev_samp", "str_to_date", "strcmp", "subdate",
    "substring_index", "substring", "substr", "subtime", "sum", "sysdate", "system_user", "tan",
    "time_format", "time_to_sec", "time", "timediff", "timestamp", "timestampadd", "timestampdiff", "to_days",
    "trim", "truncate", "ucase", "uncompress", "uncompressed_length", "unhex", "unix_timestamp", "upper",
    "user", "utc_date", "utc_time", "utc_timestamp", "uuid", "values", "var_pop", "var_samp", "variance",
    "week", "weekday", "weekofyear", "year", "yearweek",
};

// The arrays have no terminating null, so count must be the exact number of entries; a larger
// value would read past the end. Order and duplicates are carried over unchanged.
QVariantList toList(const char* const* words, int count)
{
    QVariantList list;
    list.reserve(count);
    // Latin-1 maps each byte to one character, which is exact for these ASCII words; an entry with
    // other characters saved as UTF-8 would come out garbled.
    for (int i = 0; i < count; ++i)
        list.append(QString::fromLatin1(words[i]));
    return list;
}

} // namespace

QVariantList defaultKeywordList()
{
    // The division has to be done here, where kKeywords is still an array; inside toList the
    // parameter is a pointer and sizeof would give the pointer's size.
    return toList(kKeywords, int(sizeof(kKeywords) / sizeof(kKeywords[0])));
}

QVariantList defaultOperatorList()
{
    // With 8-byte pointers the 38 entries take 304 bytes, and 304 / 8 gives 38 again, so adding an
    // entry needs no change here.
    return toList(kOperators, int(sizeof(kOperators) / sizeof(kOperators[0])));
}

QVariantList defaultDataTypeList()
{
    return toList(kDataTypes, int(sizeof(kDataTypes) / sizeof(kDataTypes[0])));
}

// Like the other three, builds a fresh list on each call, so a caller may edit the result without
// altering the defaults.
QVariantList defaultFunctionList()
{
    return toList(kFunctions, int(sizeof(kFunctions) / sizeof(kFunctions[0])));
}
