/*
 * Encodes byte by byte over the UTF-8 form, so a character outside ASCII becomes several escapes
 * and the result is pure ASCII.
 */
#include "url_encode.h"

#include <QByteArray>

QString urlEncode(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved) {
            out.append(ch);
        } else {
            out.append('%');
            // The unsigned b keeps both indexes within 0 to 15: "é" is the bytes C3 A9 and gives
            // "%C3%A9".
            out.append(hex[b >> 4]);
            out.append(hex[b & 15]);
        }
    }
    return QString::fromLatin1(out);
}
