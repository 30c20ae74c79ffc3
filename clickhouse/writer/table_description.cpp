/*
 * Picks the array and tuple columns out of a table description, splitting it into lines and fields
 * before undoing escapes in the names.
 */
#include "table_description.h"

#include "clickhouse/composite_types.h"

#include <QList>

namespace {

// A TabSeparated field as text.
QString unescapeField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        char c = field[i];
        // A lone backslash at the end has nothing to escape and is kept.
        if (c == '\\' && i + 1 < field.size()) {
            c = field[++i];
            switch (c) {
            case 't':
                c = '\t';
                break;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case '0':
                c = '\0';
                break;
            default:
                break;
            }
        }
        out += c;
    }
    return QString::fromUtf8(out);
}

} // namespace

QSet<QString> compositeColumns(const QByteArray& description)
{
    QSet<QString> names;
    for (const QByteArray& line : description.split('\n')) {
        // Splitting comes before unescaping, as a tab inside a name is still "\t" here.
        const QList<QByteArray> fields = line.split('\t');
        // The empty piece after a final line feed has one field and is skipped.
        if (fields.size() >= 2 && isCompositeType(fields[1]))
            names.insert(unescapeField(fields[0]));
    }
    return names;
}
