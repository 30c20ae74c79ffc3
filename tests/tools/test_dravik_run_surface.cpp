// What a user meets first: --version, --edit without a display, and log
// lines that all start with their level.
#include "dravik_run_process.h"

#include <QRegularExpression>

using dravikrun::Result;
using dravikrun::Workspace;

TEST(DravikRunSurface, VersionIsPrintedAndExitsZero)
{
    Workspace ws;
    const Result r = ws.run({QStringLiteral("--version")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^dravik-run \\d+\\.\\d+\\.\\d+\\n$")).match(QString::fromUtf8(r.out)).hasMatch())
        << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.errText().toStdString();
}

TEST(DravikRunSurface, EditWithoutADisplayIsAUsageError)
{
    const struct {
        const char* name;
        const char* display; // null: unset
        QStringList arguments;
        const char* message;
    } cases[] = {
        {"no display", nullptr, {"--edit", "doc.xml"}, "ERROR: option --edit: a display is needed"},
        {"no display, with --save", nullptr, {"--edit", "--save", "x.xml", "doc.xml"},
         "ERROR: options --edit and --save exclude each other"},
        {"a display that cannot be opened", ":97", {"--edit", "doc.xml"}, "ERROR: option --edit: a display is needed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace ws;
        ws.write(QStringLiteral("doc.xml"), dravikrun::emptyDocument());
        ws.environment.remove(QStringLiteral("DISPLAY"));
        ws.environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        ws.environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (c.display)
            ws.environment.insert(QStringLiteral("DISPLAY"), QLatin1String(c.display));
        const Result r = ws.run(c.arguments);
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, 2) << r.errText().toStdString();
        EXPECT_TRUE(r.errText().contains(QLatin1String(c.message))) << r.errText().toStdString();
        EXPECT_FALSE(QFile::exists(ws.path(QStringLiteral("x.xml"))));
    }
}

// A message of several lines has its level on every line.
TEST(DravikRunSurface, EveryLogLineStartsWithItsLevel)
{
    Workspace ws;
    ws.write(QStringLiteral("doc.xml"), "<document>\n<upsertPostgre version='2.46' host='127.0.0.1' port='1' table=''>\n"
                                        "  <keyCols></keyCols>\n  <updateCols></updateCols>\n</upsertPostgre>\n"
                                        "</document>\n");
    ws.write(QStringLiteral("in.csv"), "a\nx\n");
    const Result r = ws.run({QStringLiteral("-i"), QStringLiteral("in.csv"), QStringLiteral("doc.xml")});
    EXPECT_EQ(r.exitCode, 1);
    const QStringList lines = r.errText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.contains(QStringLiteral("ERROR: The TableName is empty."))) << r.errText().toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^(ERROR|WARNING|INFO|DEBUG): ")).match(line).hasMatch())
            << line.toStdString();
}
