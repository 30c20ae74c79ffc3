// Files a run must not destroy: an output (-o) that is the document, the
// input or a file an action of the document opens is refused before it is
// emptied; --save never replaces a device, FIFO or folder with a file.
#include "dravik_run_process.h"

#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

using dravikrun::Result;
using dravikrun::Workspace;

namespace {

const QByteArray kCsv = "a\nx\n";

// A workspace with a document of a readCobol (the example's FDD, data file
// and copybook beside it) and an OracleOCI whose stand-in database is db.sqlite.
void prepare(const Workspace& ws)
{
    ws.write(QStringLiteral("cobol_accounts.fdd"), dravikrun::example("cobol_accounts.fdd"));
    ws.write(QStringLiteral("cobol_accounts.dat"), dravikrun::example("cobol_accounts.dat"));
    ws.write(QStringLiteral("cobol_accounts.cpy"), dravikrun::example("cobol_accounts.cpy"));
    ws.write(QStringLiteral("db.sqlite"), "not touched");
    ws.write(QStringLiteral("in.csv"), kCsv);
    ws.write(QStringLiteral("other.csv"), "old");
    ws.write(QStringLiteral("cobol.xml"), "<document>\n<readCobol version='3.22' fileName='cobol_accounts.fdd'/>\n"
                                          "</document>\n");
    ws.write(QStringLiteral("oracle.xml"), "<document>\n<OracleOCI version='3.02' connString='db.sqlite' user='u' "
                                           "password='p' ep='0'>\n<SQL>select 1</SQL>\n</OracleOCI>\n</document>\n");
    ws.write(QStringLiteral("copy.xml"), dravikrun::emptyDocument());
    // A copybook made of members: one beside it, which copies in one found
    // in the FDD's copybook-path.
    QDir(ws.path(QString())).mkdir(QStringLiteral("lib"));
    ws.write(QStringLiteral("rec.cpy"), "       01 REC.\n           COPY fields.\n");
    ws.write(QStringLiteral("fields.cpy"), "           05 A PIC X(3).\n           COPY MORE.\n");
    ws.write(QStringLiteral("lib/more.cpy"), "           05 B PIC 9(2).\n");
    ws.write(QStringLiteral("rec.dat"), "abc12def34");
    ws.write(QStringLiteral("rec.fdd"), "data = rec.dat\norganization = fixed\nalphabet = ascii\ncopybook = rec.cpy\n"
                                        "copybook-path = lib\n");
    ws.write(QStringLiteral("members.xml"), "<document>\n<readCobol version='3.22' fileName='rec.fdd'/>\n</document>\n");
    EXPECT_EQ(::symlink(QFile::encodeName(ws.path(QStringLiteral("cobol.xml"))).constData(),
                        QFile::encodeName(ws.path(QStringLiteral("link.xml"))).constData()),
              0);
}

} // namespace

TEST(DravikRunOutputFiles, OutputThatTheRunOpensIsRefused)
{
    const struct {
        const char* name;
        const char* document;
        const char* output;
        const char* what; // null: allowed
    } cases[] = {
        {"the document", "cobol.xml", "cobol.xml", "the document"},
        {"a link to the document", "cobol.xml", "link.xml", "the document"},
        {"the document by another name", "cobol.xml", "./sub/../cobol.xml", "the document"},
        {"the FDD file", "cobol.xml", "cobol_accounts.fdd", "the FDD file of readCobol"},
        {"the FDD's data file", "cobol.xml", "cobol_accounts.dat", "the data file of readCobol"},
        {"the FDD's copybook", "cobol.xml", "cobol_accounts.cpy", "the copybook of readCobol"},
        {"a member the copybook copies in", "members.xml", "fields.cpy",
         "a member the copybook of readCobol copies in"},
        {"a member of a member, found in copybook-path", "members.xml", "lib/more.cpy",
         "a member the copybook of readCobol copies in"},
        {"the stand-in's database file", "oracle.xml", "db.sqlite", "the database file of OracleOCI"},
        {"the input", "copy.xml", "in.csv", "the input file"},
        {"an unrelated file", "copy.xml", "other.csv", nullptr},
        {"a new file", "copy.xml", "new.csv", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace ws;
        prepare(ws);
        QDir(ws.path(QString())).mkdir(QStringLiteral("sub"));
        const QString output = QLatin1String(c.output);
        const QByteArray before = ws.read(output);
        const Result r = ws.run({QStringLiteral("-i"), QStringLiteral("in.csv"), QStringLiteral("-o"), output,
                                 QLatin1String(c.document)});
        if (c.what) {
            EXPECT_EQ(r.exitCode, 2) << r.errText().toStdString();
            EXPECT_TRUE(r.errText().contains(QStringLiteral("option --output: \"%1\" is %2").arg(output, QLatin1String(c.what))))
                << r.errText().toStdString();
            EXPECT_EQ(ws.read(output), before);
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
            EXPECT_EQ(ws.read(output), kCsv);
        }
        // Nothing the run reads changed.
        EXPECT_EQ(ws.read(QStringLiteral("cobol_accounts.dat")), dravikrun::example("cobol_accounts.dat"));
        EXPECT_EQ(ws.read(QStringLiteral("cobol_accounts.fdd")), dravikrun::example("cobol_accounts.fdd"));
        EXPECT_EQ(ws.read(QStringLiteral("db.sqlite")), QByteArray("not touched"));
        EXPECT_EQ(ws.read(QStringLiteral("fields.cpy")), QByteArray("           05 A PIC X(3).\n           COPY MORE.\n"));
        EXPECT_EQ(ws.read(QStringLiteral("lib/more.cpy")), QByteArray("           05 B PIC 9(2).\n"));
    }
}

TEST(DravikRunOutputFiles, SaveNeverReplacesASpecialFile)
{
    Workspace ws;
    prepare(ws);
    ASSERT_EQ(::mkfifo(QFile::encodeName(ws.path(QStringLiteral("fifo"))).constData(), 0600), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(ws.path(QStringLiteral("fifo"))).constData(),
                        QFile::encodeName(ws.path(QStringLiteral("fifo-link"))).constData()),
              0);
    QDir(ws.path(QString())).mkdir(QStringLiteral("folder"));
    const struct {
        const char* name;
        const char* target;
        bool refused;
    } cases[] = {
        {"a FIFO", "fifo", true},
        {"a link to a FIFO", "fifo-link", true},
        {"a folder", "folder", true},
        {"an existing regular file", "other.csv", false},
        {"a new file", "saved.xml", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = ws.run({QStringLiteral("--save"), QLatin1String(c.target), QStringLiteral("copy.xml")}, QByteArray(),
                                20000);
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(ws.path(QLatin1String(c.target))).constData(), &st), 0);
        if (c.refused) {
            EXPECT_EQ(r.exitCode, 2) << r.errText().toStdString();
            EXPECT_TRUE(r.errText().contains(QStringLiteral("is not a regular file"))) << r.errText().toStdString();
            EXPECT_FALSE(S_ISREG(st.st_mode));
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_TRUE(ws.read(QLatin1String(c.target)).startsWith("<?xml"));
        }
    }
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(ws.path(QStringLiteral("fifo-link"))).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}
