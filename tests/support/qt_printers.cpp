#include "qt_printers.h"

namespace {

// Line breaks and tabs as \n, \r, \t; any other control or non-ASCII code as
// \u{hex} in texts and \x{hex} in bytes.
void printEscaped(unsigned code, const char* hexPrefix, std::ostream* os)
{
    switch (code) {
    case '\n':
        *os << "\\n";
        return;
    case '\r':
        *os << "\\r";
        return;
    case '\t':
        *os << "\\t";
        return;
    default:
        break;
    }
    if (code < 0x20 || code > 0x7E)
        *os << hexPrefix << std::hex << code << std::dec << '}';
    else
        *os << char(code);
}

} // namespace

void PrintTo(const QString& s, std::ostream* os)
{
    if (s.isNull()) {
        *os << "(null)";
        return;
    }
    *os << '"';
    for (QChar c : s)
        printEscaped(c.unicode(), "\\u{", os);
    *os << '"';
}

void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (int i = 0; i < list.size(); ++i) {
        if (i > 0)
            *os << ", ";
        PrintTo(list[i], os);
    }
    *os << '}';
}

void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    if (bytes.isNull()) {
        *os << "(null)";
        return;
    }
    *os << '"';
    for (char c : bytes)
        printEscaped(static_cast<unsigned char>(c), "\\x{", os);
    *os << '"';
}
