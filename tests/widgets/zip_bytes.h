// Zip archives built byte by byte, so a test can give an entry one name in
// its local header, another in the central directory and a third in an
// Info-ZIP Unicode Path extra field (0x7075), or mark it as a link.
#pragma once

#include <QByteArray>
#include <QVector>
#include <zlib.h>

struct ZipItem {
    QByteArray centralName;
    QByteArray localName;   // empty: as centralName
    QByteArray unicodeName; // when set, a 0x7075 field in both headers
    QByteArray data;
    unsigned mode = 0100644; // Unix type and permissions
    bool damaged = false;    // stored with a wrong checksum
};

namespace zipbytes {

inline void put16(QByteArray& b, unsigned v)
{
    b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}
inline void put32(QByteArray& b, quint32 v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
inline quint32 crc(const QByteArray& bytes)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}
inline QByteArray unicodeField(const QByteArray& headerName, const QByteArray& name)
{
    QByteArray f;
    if (name.isEmpty())
        return f;
    put16(f, 0x7075);
    put16(f, unsigned(5 + name.size()));
    f.append(char(1));
    put32(f, crc(headerName));
    f.append(name);
    return f;
}

} // namespace zipbytes

// Stored (uncompressed) entries, each with a local header, then the central
// directory and its end record.
inline QByteArray buildZip(const QVector<ZipItem>& items)
{
    using namespace zipbytes;
    QByteArray out, central;
    for (const ZipItem& item : items) {
        const QByteArray local = item.localName.isEmpty() ? item.centralName : item.localName;
        const quint32 sum = crc(item.data) ^ (item.damaged ? 1u : 0u);
        const quint32 offset = quint32(out.size());
        const QByteArray localExtra = unicodeField(local, item.unicodeName);
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        put16(out, 0); // stored
        put16(out, 0);
        put16(out, 0x21);
        put32(out, sum);
        put32(out, quint32(item.data.size()));
        put32(out, quint32(item.data.size()));
        put16(out, unsigned(local.size()));
        put16(out, unsigned(localExtra.size()));
        out.append(local).append(localExtra).append(item.data);

        const QByteArray centralExtra = unicodeField(item.centralName, item.unicodeName);
        put32(central, 0x02014b50);
        put16(central, 0x031e); // made on Unix: the high half of the attributes is the mode
        put16(central, 20);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, sum);
        put32(central, quint32(item.data.size()));
        put32(central, quint32(item.data.size()));
        put16(central, unsigned(item.centralName.size()));
        put16(central, unsigned(centralExtra.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, quint32(item.mode) << 16);
        put32(central, offset);
        central.append(item.centralName).append(centralExtra);
    }
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, unsigned(items.size()));
    put16(out, unsigned(items.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}
