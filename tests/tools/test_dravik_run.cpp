// dravik-run as a user drives it: arguments, documents, exit status, logs and
// --save.
#include "dravik_run_process.h"

#include "common/stored_password.h"
#include "host/global_parameters.h"
#include "host/xml_node.h"

#include <QFileInfo>
#include <unistd.h>

using dravikrun::Result;
using dravikrun::Workspace;

namespace {

const QString doc = QStringLiteral("doc.xml");

QStringList args(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* a : list)
        out.append(QString::fromUtf8(a));
    return out;
}

} // namespace

TEST(DravikRun, HelpDescribesTheOptions)
{
    Workspace ws;
    Result r = ws.run(args({"--help"}));
    EXPECT_EQ(r.exitCode, 0);
    const QString text = QString::fromUtf8(r.out);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Usage: dravik-run [options] DOCUMENT")));
    for (const char* option : {"--input", "--output", "--discard", "--define", "--log-level", "--passwords-in-clear",
                               "--save", "--progress", "--no-progress"})
        EXPECT_TRUE(text.contains(QLatin1String(option))) << option;
}

// Arguments that cannot be used: exit 2, a message naming the option, no
// output and no run.
TEST(DravikRun, UnusableArgumentsExitWithTwo)
{
    struct Bad {
        QStringList arguments;
        const char* message;
    };
    const Bad cases[] = {
        {args({}), "ERROR: no DOCUMENT given"},
        {args({"doc.xml", "other.xml"}), "ERROR: more than one DOCUMENT given: 'doc.xml' and 'other.xml'"},
        {args({"--frob", "doc.xml"}), "ERROR: unknown option '--frob'"},
        {args({"-x", "doc.xml"}), "ERROR: unknown option '-x'"},
        {args({"doc.xml", "-i"}), "ERROR: option -i needs a value"},
        {args({"doc.xml", "--output"}), "ERROR: option --output needs a value"},
        {args({"--log-level", "loud", "doc.xml"}), "ERROR: option --log-level: 'loud' is not a level"},
        {args({"--log-level=9", "doc.xml"}), "ERROR: option --log-level: '9' is not a level"},
        {args({"-D", "NOVALUE", "doc.xml"}), "ERROR: option -D: 'NOVALUE' is not NAME=VALUE"},
        {args({"--define==x", "doc.xml"}), "ERROR: option --define: '=x' is not NAME=VALUE"},
        {args({"--discard=yes", "doc.xml"}), "ERROR: option --discard takes no value"},
        {args({"--discard", "-o", "out.csv", "doc.xml"}), "ERROR: options --discard and --output exclude each other"},
        {args({"-i", "missing.csv", "doc.xml"}), "ERROR: option --input: cannot open \"missing.csv\""},
        {args({"-o", "no/such/folder/out.csv", "doc.xml"}), "ERROR: option --output: cannot create"},
        {args({"--save", "no/such/folder/saved.xml", "doc.xml"}), "ERROR: option --save: cannot create"},
        {args({"-i", "in.csv", "-o", "./in.csv", "doc.xml"}), "ERROR: option --output: \"./in.csv\" is the input file"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        Workspace ws;
        ws.write(doc, dravikrun::emptyDocument());
        ws.write(QStringLiteral("in.csv"), "a\n1\n");
        Result r = ws.run(c.arguments);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.errText().contains(QString::fromUtf8(c.message))) << r.errText().toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.errText().contains(QStringLiteral("rows out"))) << "the document ran";
        EXPECT_EQ(ws.read(QStringLiteral("in.csv")), QByteArray("a\n1\n"));
    }
}

// The output may not be the input under any name: a hard link, a symbolic
// link, or the file standard input reads.
TEST(DravikRun, OutputThatIsTheInputIsRefused)
{
    Workspace ws;
    ws.write(doc, dravikrun::emptyDocument());
    const QByteArray csv("a\n1\n");
    ws.write(QStringLiteral("in.csv"), csv);
    ASSERT_EQ(::link(QFile::encodeName(ws.path(QStringLiteral("in.csv"))).constData(),
                     QFile::encodeName(ws.path(QStringLiteral("hard.csv"))).constData()),
              0);
    ASSERT_TRUE(QFile::link(ws.path(QStringLiteral("in.csv")), ws.path(QStringLiteral("soft.csv"))));
    for (const char* name : {"hard.csv", "soft.csv"}) {
        SCOPED_TRACE(name);
        Result r = ws.run(args({"-i", "in.csv", "-o", name, "doc.xml"}));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.errText().contains(QStringLiteral("is the input file"))) << r.errText().toStdString();
        EXPECT_EQ(ws.read(QStringLiteral("in.csv")), csv);
    }

    QProcess process;
    process.setWorkingDirectory(ws.path(QString()));
    process.setStandardInputFile(ws.path(QStringLiteral("in.csv")));
    process.start(dravikrun::programPath(), args({"-i", "-", "-o", "hard.csv", "doc.xml"}));
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(ws.read(QStringLiteral("in.csv")), csv);

    // Another file with the same content is no reason to refuse.
    ws.write(QStringLiteral("copy.csv"), csv);
    EXPECT_EQ(ws.run(args({"-i", "in.csv", "-o", "copy.csv", "doc.xml"})).exitCode, 0);
}

// Documents that cannot be used: exit 2 naming the file, line or element.
TEST(DravikRun, UnusableDocumentsExitWithTwo)
{
    struct Bad {
        const char* name;
        QByteArray document; // null: no file
        const char* message;
    };
    const Bad cases[] = {
        {"missing file", QByteArray(), "ERROR: Cannot open \"doc.xml\""},
        {"empty file", QByteArray(""), "ERROR: doc.xml: XML error at line 1"},
        {"malformed XML", QByteArray("<doc>\n<readCobol version='3.22'>\n</doc>\n"), "ERROR: doc.xml: XML error at line 3"},
        {"unknown action", QByteArray("<doc>\n  <readCobol version='3.22'/>\n\n  <Frobnicate a='1'/>\n</doc>\n"),
         "ERROR: doc.xml, line 4: unknown action element <Frobnicate>"},
        {"bad fileVersion", QByteArray("<doc\n fileVersion='new'/>\n"),
         "ERROR: doc.xml, line 2: the fileVersion 'new' of <doc> is not a number"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace ws;
        if (!c.document.isNull())
            ws.write(doc, c.document);
        Result r = ws.run(QStringList{doc});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.errText().contains(QString::fromUtf8(c.message))) << r.errText().toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// The unknown element's message lists the names the plug-in knows.
TEST(DravikRun, UnknownElementListsTheActions)
{
    Workspace ws;
    ws.write(doc, "<doc><Postgre/></doc>");
    Result r = ws.run(QStringList{doc});
    EXPECT_EQ(r.exitCode, 2);
    for (const char* name : {"OracleOCI", "upsertOCI", "Postgres", "upsertPostgre", "ClickHouse", "upsertClickHouse",
                             "readCobol"})
        EXPECT_TRUE(r.errText().contains(QLatin1String(name))) << name;
}

// A run that ends well: exit 0, the closing line at level 3, nothing else.
TEST(DravikRun, SuccessfulRunReportsItsCounts)
{
    Workspace ws;
    ws.write(doc, dravikrun::emptyDocument());
    ws.write(QStringLiteral("in.csv"), "a,b:integer\nx,1\ny,2\nz,3\n");

    Result r = ws.run(args({"-i", "in.csv", "-o", "out.csv", "doc.xml"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(ws.read(QStringLiteral("out.csv")), QByteArray("a,b:integer\nx,1\ny,2\nz,3\n"));
    EXPECT_TRUE(r.errText().startsWith(QStringLiteral("INFO: 3 rows in, 3 rows out in "))) << r.errText().toStdString();
    EXPECT_TRUE(r.errText().endsWith(QStringLiteral(" s\n")));
    EXPECT_EQ(r.errText().count(QLatin1Char('\n')), 1) << "no progress lines when standard error is no terminal";

    Result quiet = ws.run(args({"-i", "in.csv", "--log-level", "2", "doc.xml"}));
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_TRUE(quiet.err.isEmpty()) << quiet.errText().toStdString();
    EXPECT_EQ(quiet.out, QByteArray("a,b:integer\nx,1\ny,2\nz,3\n"));

    Result discarded = ws.run(args({"-i", "in.csv", "--discard", "doc.xml"}));
    EXPECT_EQ(discarded.exitCode, 0);
    EXPECT_TRUE(discarded.out.isEmpty());
    EXPECT_TRUE(discarded.errText().startsWith(QStringLiteral("INFO: 3 rows in, 3 rows out in ")));

    // Without input there are no rows and no columns.
    Result empty = ws.run(QStringList{doc});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_TRUE(empty.out.isEmpty());
    EXPECT_TRUE(empty.errText().startsWith(QStringLiteral("INFO: 0 rows in, 0 rows out in ")));
}

// An input error is logged at level 1 even when the information lines are
// off; --log-level 0 silences it; the exit status tells either way.
TEST(DravikRun, LogLevelFiltersButExitStatusTells)
{
    Workspace ws;
    ws.write(doc, dravikrun::emptyDocument());
    ws.write(QStringLiteral("in.csv"), "a\n\"open\n");
    Result errors = ws.run(args({"-i", "in.csv", "--log-level", "1", "doc.xml"}));
    EXPECT_EQ(errors.exitCode, 1);
    EXPECT_EQ(errors.errText(), QStringLiteral("ERROR: in.csv, line 2: a quoted field is not closed\n"));
    Result silent = ws.run(args({"-i", "in.csv", "--log-level=0", "doc.xml"}));
    EXPECT_EQ(silent.exitCode, 1);
    EXPECT_TRUE(silent.err.isEmpty());
}

// An action whose run fails makes the exit status 1; the run closes cleanly.
TEST(DravikRun, FailingActionExitsWithOne)
{
    Workspace ws;
    ws.write(doc, "<doc>\n<readCobol version='3.22' fileName='missing.fdd'/>\n</doc>\n");
    ws.write(QStringLiteral("in.csv"), "a\n1\n");
    Result r = ws.run(args({"-i", "in.csv", "doc.xml"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.crashed);
    EXPECT_TRUE(dravikrun::hasLine(r.errText(), QStringLiteral("ERROR: "), QString())) << r.errText().toStdString();
    EXPECT_TRUE(r.errText().contains(QStringLiteral("INFO: 0 rows in, 0 rows out in ")));
    EXPECT_TRUE(r.out.isEmpty());
}

// --save writes the root again with this build's fileVersion around the
// actions as they save themselves, and runs nothing.
TEST(DravikRun, SaveWritesTheDocumentBack)
{
    Workspace ws;
    ws.write(doc, "<project name='a &amp; b' fileVersion='3.5' owner=\"o'k\">\n"
                  "  <readCobol version='3.22' fileName='x.fdd' trim='0'/>\n"
                  "  <readCobol version='3.22' fileName='" + ws.path(QStringLiteral("data/y.fdd")).toUtf8() + "'/>\n"
                  "</project>\n");
    ws.write(QStringLiteral("in.csv"), "a\n1\n");
    Result r = ws.run(args({"--save", "saved.xml", "-i", "in.csv", "-o", "out.csv", "doc.xml"}));
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.errText().toStdString();
    EXPECT_EQ(ws.read(QStringLiteral("out.csv")), QByteArray("<missing file>")) << "--save ran the document";
    // A file in the document's folder is kept relative to it.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<project name='a &amp; b' fileVersion='4.11' owner='o&apos;k'>\n"
                                "<readCobol version='3.22' trim='0' fileName='x.fdd'/>\n"
                                "<readCobol version='3.22' fileName='data/y.fdd'/>\n"
                                "</project>\n";
    EXPECT_EQ(ws.read(QStringLiteral("saved.xml")), expected);

    // The saved document saves the same again; a document without fileVersion
    // gets one.
    Result again = ws.run(args({"--save", "again.xml", "saved.xml"}));
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(ws.read(QStringLiteral("again.xml")), expected);

    ws.write(QStringLiteral("bare.xml"), "<doc/>");
    EXPECT_EQ(ws.run(args({"--save", "bare-saved.xml", "bare.xml"})).exitCode, 0);
    EXPECT_EQ(ws.read(QStringLiteral("bare-saved.xml")),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc fileVersion='4.11'>\n</doc>\n"));
}

// A clear password (ep='0') becomes a protected record that reads back to
// it; --passwords-in-clear keeps it as typed. Saving in place works.
TEST(DravikRun, SaveProtectsClearPasswords)
{
    Workspace ws;
    ws.write(doc, "<doc>\n<Postgres version='4.02' login='bob' password='s3cr&amp;t' ep='0'>\n"
                  "<sql>select 1</sql>\n</Postgres>\n</doc>\n");
    Result clear = ws.run(args({"--save", "clear.xml", "--passwords-in-clear", "doc.xml"}));
    EXPECT_EQ(clear.exitCode, 0) << clear.errText().toStdString();
    EXPECT_TRUE(ws.read(QStringLiteral("clear.xml")).contains("password='s3cr&amp;t'"));

    Result r = ws.run(args({"--save", "doc.xml", "doc.xml"}));
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    const QByteArray saved = ws.read(doc);
    EXPECT_FALSE(saved.contains("s3cr")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("ep=")) << saved.toStdString();

    QString error;
    XMLNode root = XMLNode::parseString(QString::fromUtf8(saved), &error);
    ASSERT_FALSE(root.isEmpty()) << error.toStdString();
    XMLNode element = root.getChildNode("Postgres");
    ASSERT_FALSE(element.isEmpty());
    EXPECT_FALSE(element.getAttribute("password").isEmpty());
    GlobalParameters parameters;
    EXPECT_EQ(readStoredPassword(element, "password", &parameters), QStringLiteral("s3cr&t"));
}

// Saved documents hold password records: a new one is for its owner only,
// whatever the umask; one that exists keeps its mode.
TEST(DravikRun, SaveCreatesPrivateFiles)
{
    Workspace ws;
    ws.write(doc, "<doc>\n<Postgres version='4.02' password='pw' ep='0'/>\n</doc>\n");
    Result created = ws.run(args({"--save", "new.xml", "doc.xml"}));
    EXPECT_EQ(created.exitCode, 0) << created.errText().toStdString();
    EXPECT_EQ(QFileInfo(ws.path(QStringLiteral("new.xml"))).permissions() & 0x0777,
              QFile::ReadUser | QFile::WriteUser);

    ws.write(QStringLiteral("shared.xml"), "<doc/>");
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                      | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(ws.path(QStringLiteral("shared.xml")), shared));
    Result replaced = ws.run(args({"--save", "shared.xml", "doc.xml"}));
    EXPECT_EQ(replaced.exitCode, 0) << replaced.errText().toStdString();
    EXPECT_EQ(QFileInfo(ws.path(QStringLiteral("shared.xml"))).permissions(), shared);
    EXPECT_TRUE(ws.read(QStringLiteral("shared.xml")).contains("<Postgres"));
}

// The examples of the README: the copy gives its input back, and every
// example document loads and saves.
TEST(DravikRun, ExamplesLoad)
{
    Workspace ws;
    ws.write(QStringLiteral("copy.xml"), dravikrun::example("copy.xml"));
    ws.write(QStringLiteral("items.csv"), dravikrun::example("items.csv"));
    Result r = ws.run(args({"-i", "items.csv", "copy.xml"}));
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    EXPECT_EQ(r.out, dravikrun::example("items.csv"));

    const QDir examples(QStringLiteral(DRAVIK_SOURCE_DIR "/examples"));
    const QStringList documents = examples.entryList({QStringLiteral("*.xml")}, QDir::Files);
    EXPECT_GE(documents.size(), 5) << documents.join(' ').toStdString();
    for (const QString& name : documents) {
        SCOPED_TRACE(name.toStdString());
        Result saved = ws.run({QStringLiteral("--save"), QStringLiteral("saved.xml"), examples.filePath(name)});
        EXPECT_EQ(saved.exitCode, 0) << saved.errText().toStdString();
        EXPECT_TRUE(saved.err.isEmpty()) << saved.errText().toStdString();
    }
}
