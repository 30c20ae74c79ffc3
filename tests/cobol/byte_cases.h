// Tables of cases for the component's formats: a copybook, FDD lines and
// data bytes built from the format's definition, with the columns and values
// readCobol gives for them (or the message it fails with), worked out by hand.
#pragma once

#include "cobol_fixture.h"

#include "support/qt_printers.h"

namespace cobolfixture {

struct ByteCase {
    const char* guards;             // what the row guards
    QByteArray copybook;
    QByteArray data;
    QByteArray fdd = QByteArray();  // FDD lines beyond data, organization, alphabet and copybook
    QStringList columns = {};       // empty: not checked
    QVector<QStringList> rows = {}; // texts of the values, "<NULL>" for a NULL
    QString error = QString();      // set: the run fails with a message holding it
    QByteArray organization = "fixed";
    QByteArray alphabet = "ascii";
};

// Bytes from "C1 F0 4B": hexadecimal pairs, blanks between them ignored.
inline QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

class ByteCases : public CobolTest {
protected:
    void check(const ByteCase& c)
    {
        SCOPED_TRACE(c.guards);
        write("rec.cpy", c.copybook);
        write("data.dat", c.data);
        writeFdd(c.organization, c.alphabet, c.fdd);
        const harness::RunResult r = runFdd("t.fdd", false);
        if (!c.error.isEmpty()) {
            ASSERT_EQ(r.log.size(), 1);
            EXPECT_TRUE(r.log[0].text.contains(c.error)) << r.log[0].text.toStdString();
            EXPECT_TRUE(r.hasError);
            return;
        }
        ASSERT_TRUE(r.log.isEmpty()) << r.log[0].text.toStdString();
        if (!c.columns.isEmpty()) {
            EXPECT_EQ(r.columnNames, c.columns);
        }
        ASSERT_EQ(r.rows.size(), c.rows.size());
        for (int i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(harness::texts(r.rows[i]), c.rows[i]) << "record " << i + 1;
    }
};

} // namespace cobolfixture
