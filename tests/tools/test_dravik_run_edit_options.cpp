// dravik-run --edit on the command line: the options it cannot go with and
// input it cannot use end the program before any window opens.
#include "dravik_run_process.h"

using dravikrun::Result;
using dravikrun::Workspace;

TEST(DravikRunEditOptions, HelpNamesTheEditor)
{
    Workspace ws;
    Result r = ws.run({QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("--edit"))) << r.out.toStdString();
}

TEST(DravikRunEditOptions, UnusableCombinationsExitWithTwo)
{
    struct Bad {
        QStringList arguments;
        const char* message;
    };
    const Bad cases[] = {
        {{"--edit", "--save", "copy.xml", "doc.xml"}, "ERROR: options --edit and --save exclude each other"},
        {{"--edit", "-o", "out.csv", "doc.xml"}, "ERROR: options --edit and --output exclude each other"},
        {{"--edit", "--discard", "doc.xml"}, "ERROR: options --edit and --discard exclude each other"},
        {{"--edit=yes", "doc.xml"}, "ERROR: option --edit takes no value"},
        {{"--edit"}, "ERROR: no DOCUMENT given"},
        {{"--edit", "-i", "-", "doc.xml"}, "ERROR: option --input: standard input cannot give the columns"},
        {{"--edit", "-i", "missing.csv", "doc.xml"}, "ERROR: option --input: cannot open \"missing.csv\""},
        // A missing file opens a new document; one in a missing folder could never be saved.
        {{"--edit", "nofolder/missing.xml"}, "ERROR: nofolder/missing.xml: the folder"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        Workspace ws;
        ws.write(QStringLiteral("doc.xml"), dravikrun::emptyDocument());
        ws.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Result r = ws.run(c.arguments, QByteArray(), 30000);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.errText().contains(QString::fromUtf8(c.message))) << r.errText().toStdString();
        EXPECT_FALSE(QFile::exists(ws.path(QStringLiteral("copy.xml"))));
        EXPECT_FALSE(QFile::exists(ws.path(QStringLiteral("out.csv"))));
    }
}
