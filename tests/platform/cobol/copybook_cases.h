// Tables of copybook cases: a copybook (and the members it copies), FDD
// lines and data bytes, with the columns and rows readCobol gives for them,
// the warnings it logs, or the message it fails with. GnuCOBOL writes the
// data where a program can: the record DISPLAYed from WORKING-STORAGE with
// the same copybook.
#pragma once

#include "cobol/byte_cases.h"

#include <utility>

namespace copybookcases {

using cobolfixture::ByteCase;

struct CopybookCase {
    const char* guards;
    QByteArray copybook;
    QByteArray data;
    QByteArray fdd = QByteArray();
    QStringList columns = {};
    QVector<QStringList> rows = {};
    QString error = QString();
    QStringList warnings = {}; // texts each warning line must hold, in order
    QVector<std::pair<QString, QByteArray>> files = {}; // more files: path in the folder, bytes
};

const QString N = QStringLiteral("<NULL>");

class CopybookCases : public cobolfixture::CobolTest {
protected:
    void check(const CopybookCase& c)
    {
        SCOPED_TRACE(c.guards);
        write("rec.cpy", c.copybook);
        write("data.dat", c.data);
        for (const auto& f : c.files) {
            QDir().mkpath(QFileInfo(path(f.first)).path());
            write(f.first, f.second);
        }
        writeFdd("fixed", "ascii", c.fdd);
        const harness::RunResult r = runFdd("t.fdd", false);
        QStringList errors;
        QStringList warnings;
        for (const auto& line : r.log) {
            EXPECT_TRUE(line.level == 1 || line.level == 2) << line.text.toStdString();
            (line.level == 1 ? errors : warnings) << line.text;
        }
        if (!c.error.isEmpty()) {
            ASSERT_EQ(errors.size(), 1) << warnings.join("\n").toStdString();
            EXPECT_TRUE(errors[0].contains(c.error)) << errors[0].toStdString();
            EXPECT_TRUE(r.hasError);
            return;
        }
        ASSERT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        ASSERT_EQ(warnings.size(), c.warnings.size()) << warnings.join("\n").toStdString();
        for (int i = 0; i < warnings.size(); ++i)
            EXPECT_TRUE(warnings[i].contains(c.warnings[i])) << warnings[i].toStdString();
        if (!c.columns.isEmpty())
            EXPECT_EQ(r.columnNames, c.columns);
        ASSERT_EQ(r.rows.size(), c.rows.size());
        for (int i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(harness::texts(r.rows[i]), c.rows[i]) << "record " << i + 1;
    }

    // The bytes of the record REC of copybook (beside the program as
    // rec.cpy) after the statements, as a GnuCOBOL program DISPLAYs it.
    QByteArray gnucobolRecord(const QByteArray& copybook, const QByteArray& statements,
                              const QStringList& flags = {})
    {
        write("rec.cpy", copybook);
        const QByteArray source = "       IDENTIFICATION DIVISION.\n"
                                  "       PROGRAM-ID. W.\n"
                                  "       DATA DIVISION.\n"
                                  "       WORKING-STORAGE SECTION.\n"
                                  "       COPY \"rec.cpy\".\n"
                                  "       PROCEDURE DIVISION.\n" +
                                  statements +
                                  "           DISPLAY REC WITH NO ADVANCING\n"
                                  "           STOP RUN.\n";
        return cobolfixture::compileAndRun(folder.path(), source, flags);
    }
};

} // namespace copybookcases
