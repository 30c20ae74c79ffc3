#include "host/action_item.h"
#include "host/main_ui.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTextStream>

namespace {

class PlainAction : public ActionItem {
public:
    explicit PlainAction(GlobalParameters* gp) : ActionItem(XMLNode(), gp) {}
    const char* getName() override { return "plain"; }
    void save(QTextStream& out, const QString& indent) override
    {
        saveAI(out, indent, 2.5);
        out << " a='1'/>\n";
    }
    ActionItem* createFromXML(XMLNode, GlobalParameters* gp) override { return new PlainAction(gp); }
    void setComputeFunction() override {}
};

struct Log {
    QStringList errors;
    Log()
    {
        MainUI::setLogSink([this](int level, const QString& text) {
            if (level == 1)
                errors << text;
        });
    }
    ~Log() { MainUI::setLogSink(nullptr); }
};

TEST(ExpandString, VariablesFromTheRunThenTheEnvironment)
{
    qputenv("DRAVIK_TEST_ENV", "env-value");
    qputenv("DRAVIK_TEST_BOTH", "from-env");
    GlobalParameters gp;
    gp.variables["HOST"] = "db.local";
    gp.variables["DRAVIK_TEST_BOTH"] = "from-run";
    PlainAction action(&gp);
    struct Case {
        QString in, out;
    } cases[] = {
        {"plain text", "plain text"},
        {"${HOST}:5432", "db.local:5432"},
        {">${HOST}", "db.local"},
        {">plain", "plain"},
        {"a${DRAVIK_TEST_ENV}b", "aenv-valueb"},
        {"${DRAVIK_TEST_BOTH}", "from-run"},
        {"$HOST and ${", "$HOST and ${"},
        {"", ""},
    };
    for (const Case& c : cases) {
        Log log;
        EXPECT_EQ(action.expandString(c.in), c.out) << c.in.toStdString();
        EXPECT_TRUE(log.errors.isEmpty());
    }
}

TEST(ExpandString, UnknownVariableLogsOneErrorAndExpandsToNothing)
{
    PlainAction action(nullptr);
    Log log;
    EXPECT_EQ(action.expandString("x${DRAVIK_SURELY_UNSET_VARIABLE}y"), QString("xy"));
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_TRUE(log.errors[0].contains("DRAVIK_SURELY_UNSET_VARIABLE"));
}

TEST(ExpandFile, RelativePathsResolveAgainstTheDocumentFolder)
{
    GlobalParameters gp;
    gp.documentFolder = "/data/docs";
    gp.variables["NAME"] = "in.dat";
    PlainAction action(&gp);
    EXPECT_EQ(action.expandFile("files/${NAME}"), QString("/data/docs/files/in.dat"));
    EXPECT_EQ(action.expandFile("/abs/x"), QString("/abs/x"));
    EXPECT_EQ(gp.contractFile("/data/docs/files/a.fdd"), QString("files/a.fdd"));
    EXPECT_EQ(gp.contractFile("/elsewhere/a.fdd"), QString("/elsewhere/a.fdd"));
}

TEST(SaveAI, OpensTheElementWithTheVersion)
{
    PlainAction action(nullptr);
    QString text;
    QTextStream out(&text);
    action.save(out, "  ");
    out.flush();
    EXPECT_EQ(text, QString("  <plain version='2.5' a='1'/>\n"));
}

} // namespace
