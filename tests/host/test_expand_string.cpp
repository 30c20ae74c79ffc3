/*
 * Exercises the expansion of ${name} in an action's texts through a minimal ActionItem. Names are
 * looked up in the variables of the run's GlobalParameters and then in the environment; an unknown
 * one leaves the text as written, logs one error and, during a run, marks both the action and the
 * run as failed. expandString, expandFile and expandSecret differ in what they do with the result
 * or reveal in the message. Log catches the errors and has to exist before the call under test.
 */
#include "host/action_item.h"
#include "host/main_ui.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTextStream>

namespace {

// The least an ActionItem needs to be constructed; its name 'plain' turns up in the error messages
// and as the element name.
class PlainAction : public ActionItem {
public:
    explicit PlainAction(GlobalParameters* gp) : ActionItem(XMLNode(), gp) {}
    const char* getName() override { return "plain"; }
    void save(QTextStream& out, const QString& indent) override
    {
        // saveAI leaves the start tag open, so the attributes and the closing /> are added here.
        saveAI(out, indent, 2.5);
        out << " a='1'/>\n";
    }
    ActionItem* createFromXML(XMLNode, GlobalParameters* gp) override { return new PlainAction(gp); }
    void setComputeFunction() override {}
};

// Collects messages of level 1 while it lives. The sink is global and captures this, so it is
// removed on destruction; use one Log at a time.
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
    // Set in both places, so the result shows that the run's value wins over the environment.
    gp.variables["DRAVIK_TEST_BOTH"] = "from-run";
    PlainAction action(&gp);
    // A leading > is dropped whether or not a variable follows, and a $ without braces or an
    // unclosed ${ is ordinary text.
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

// An unknown variable fails the run and stays as written, so a statement or
// name never runs with a hole in it.
TEST(ExpandString, UnknownVariableFailsTheRun)
{
    GlobalParameters gp;
    gp.runStatus = GlobalParameters::Running;
    PlainAction action(&gp);
    Log log;
    // The message lists each missing name once, in order of first appearance, although one occurs
    // twice here.
    EXPECT_EQ(action.expandString("SELECT ${DRAVIK_SURELY_UNSET} 1 ${NOPE} ${DRAVIK_SURELY_UNSET}"),
              QString("SELECT ${DRAVIK_SURELY_UNSET} 1 ${NOPE} ${DRAVIK_SURELY_UNSET}"));
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_EQ(log.errors[0], QString("Unknown variable 'DRAVIK_SURELY_UNSET', 'NOPE' in 'plain'; "
                                     "write ${$} for a literal '$'."));
    EXPECT_EQ(gp.runStatus, GlobalParameters::Failed);
    EXPECT_TRUE(action.hasError);

    // An empty name is unknown too.
    PlainAction other(nullptr);
    // Without GlobalParameters there is no run status to set, but the action is still marked.
    EXPECT_EQ(other.expandString("a${}b"), QString("a${}b"));
    EXPECT_TRUE(other.hasError);
}

// Outside a run (an editor expanding a file name) nothing is marked failed.
TEST(ExpandString, UnknownVariableOutsideARunOnlyLogs)
{
    GlobalParameters gp;
    PlainAction action(&gp);
    Log log;
    action.expandFile("${DRAVIK_SURELY_UNSET}/x");
    EXPECT_EQ(log.errors.size(), 1);
    EXPECT_EQ(gp.runStatus, GlobalParameters::Idle);
    EXPECT_FALSE(action.hasError);
}

// ${$} is a literal "$": any text, "${" included, can be written.
TEST(ExpandString, DollarEscape)
{
    GlobalParameters gp;
    gp.runStatus = GlobalParameters::Running;
    gp.variables["X"] = "v";
    PlainAction action(&gp);
    // The text is expanded in one pass: ${$}{X} becomes $ followed by {X}, and the result is not
    // looked up again.
    struct Case {
        QString in, out;
    } cases[] = {
        {"${$}", "$"},
        {"${$}{X}", "${X}"},
        {"$${X}", "$v"},
        {"${$}${X}", "$v"},
        {"a$$b", "a$$b"},
        {"p${$}{w${$}rd}", "p${w$rd}"},
        {">${$}{X}", "${X}"},
    };
    for (const Case& c : cases) {
        Log log;
        EXPECT_EQ(action.expandSecret(c.in), c.out) << c.in.toStdString();
        EXPECT_EQ(action.expandString(c.in), c.out) << c.in.toStdString();
        EXPECT_TRUE(log.errors.isEmpty());
    }
    EXPECT_EQ(gp.runStatus, GlobalParameters::Running);
}

// A password's text never shows in a message, not even the part that looks
// like a variable.
TEST(ExpandSecret, MessageNamesNoPartOfThePassword)
{
    GlobalParameters gp;
    gp.runStatus = GlobalParameters::Running;
    PlainAction action(&gp);
    Log log;
    EXPECT_EQ(action.expandSecret("hunter${2sEcReT}x"), QString("hunter${2sEcReT}x"));
    ASSERT_EQ(log.errors.size(), 1);
    EXPECT_EQ(log.errors[0], QString("Unknown variable in the password of 'plain'; write ${$} for a literal '$'."));
    EXPECT_FALSE(log.errors[0].contains("sEcReT"));
    EXPECT_FALSE(log.errors[0].contains("hunter"));
    EXPECT_EQ(gp.runStatus, GlobalParameters::Failed);
}

TEST(ExpandFile, RelativePathsResolveAgainstTheDocumentFolder)
{
    GlobalParameters gp;
    gp.documentFolder = "/data/docs";
    gp.variables["NAME"] = "in.dat";
    PlainAction action(&gp);
    // A relative result is put under documentFolder; contractFile reverses this for paths inside
    // the folder and returns others unchanged.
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
