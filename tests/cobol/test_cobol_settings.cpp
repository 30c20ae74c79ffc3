// readCobol settings: documents load into the fields with their defaults and
// save back exactly; a saved element loads and saves to the same text.
#include "cobol/cobol_reader.h"
#include "support/action_documents.h"
#include "support/action_harness.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Case {
    const char* document;
    QString fileName;
    bool trim;
    QString savedText;
};

TEST(CobolSettings, DocumentsLoadAndSaveExactly)
{
    const Case cases[] = {
        {"<readCobol/>", "", true, "<readCobol version='3.22' fileName=''/>\n"},
        {"<readCobol version='3.22' fileName='data/acct.fdd'/>", "data/acct.fdd", true,
         "<readCobol version='3.22' fileName='data/acct.fdd'/>\n"},
        {"<readCobol version='3.22' trim='0' fileName='/srv/cobol/acct.fdd'/>", "/srv/cobol/acct.fdd", false,
         "<readCobol version='3.22' trim='0' fileName='/srv/cobol/acct.fdd'/>\n"},
        {"<readCobol trim='false' fileName='x.fdd'/>", "x.fdd", false,
         "<readCobol version='3.22' trim='0' fileName='x.fdd'/>\n"},
        {"<readCobol trim='1' fileName='x.fdd'/>", "x.fdd", true, "<readCobol version='3.22' fileName='x.fdd'/>\n"},
        {"<readCobol trim='no'/>", "", false, "<readCobol version='3.22' trim='0' fileName=''/>\n"},
        // An unreadable flag keeps the default.
        {"<readCobol trim='maybe'/>", "", true, "<readCobol version='3.22' fileName=''/>\n"},
        {"<readCobol fileName='C:\\a&amp;b&apos;s &lt;old&gt; &quot;q&quot;.fdd'/>", "C:\\a&b's <old> \"q\".fdd", true,
         "<readCobol version='3.22' fileName='C:\\a&amp;b&apos;s &lt;old&gt; &quot;q&quot;.fdd'/>\n"},
        {"<readCobol fileName='tab&#x9;name.fdd'/>", "tab\tname.fdd", true,
         "<readCobol version='3.22' fileName='tab&#x9;name.fdd'/>\n"},
        {"<readCobol fileName='donn\xC3\xA9" "es/\xE6\x97\xA5\xE6\x9C\xAC.fdd'/>",
         QString::fromUtf8("donn\xC3\xA9" "es/\xE6\x97\xA5\xE6\x9C\xAC.fdd"), true,
         QString::fromUtf8("<readCobol version='3.22' fileName='donn\xC3\xA9" "es/\xE6\x97\xA5\xE6\x9C\xAC.fdd'/>\n")},
        {"<readCobol fileName='${DATA}/acct.fdd'/>", "${DATA}/acct.fdd", true,
         "<readCobol version='3.22' fileName='${DATA}/acct.fdd'/>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        CobolReader action(parseDocument(QString::fromUtf8(c.document)), nullptr);
        EXPECT_EQ(action.fileName, c.fileName);
        EXPECT_EQ(action.trim, c.trim);
        const QString first = savedText(action);
        EXPECT_EQ(first, c.savedText);
        EXPECT_EQ(first.toUtf8(), c.savedText.toUtf8());

        CobolReader again(parseDocument(first), nullptr);
        EXPECT_EQ(again.fileName, c.fileName);
        EXPECT_EQ(again.trim, c.trim);
        EXPECT_EQ(savedText(again), first);
    }
}

TEST(CobolSettings, EmptyNodeGivesDefaultsAndPinLayout)
{
    CobolReader action(XMLNode::emptyNode(), nullptr);
    EXPECT_TRUE(action.fileName.isEmpty());
    EXPECT_TRUE(action.trim);
    EXPECT_EQ(action.pinLayoutA, 1);
    EXPECT_EQ(action.inputPinCount, 0);
    EXPECT_EQ(action.pinLayoutB, 0);
    EXPECT_EQ(savedText(action, "    "), "    <readCobol version='3.22' fileName=''/>\n");
}

TEST(CobolSettings, FieldsWrittenByAnEditorAreSaved)
{
    CobolReader action(XMLNode::emptyNode(), nullptr);
    action.fileName = "in/records.fdd";
    action.trim = false;
    EXPECT_EQ(savedText(action, "\t"), "\t<readCobol version='3.22' trim='0' fileName='in/records.fdd'/>\n");
}

TEST(CobolSettings, SaveKeepsTheContractedFileName)
{
    struct PathCase {
        QString fileName;
        QString stored;
    };
    const PathCase cases[] = {
        {"/data/docs/in/acct.fdd", "in/acct.fdd"},
        {"/data/docs/acct.fdd", "acct.fdd"},
        {"/elsewhere/acct.fdd", "/elsewhere/acct.fdd"},
        {"in/acct.fdd", "in/acct.fdd"},
        {"", ""},
    };
    GlobalParameters params;
    params.documentFolder = "/data/docs";
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        CobolReader action(XMLNode::emptyNode(), &params);
        action.fileName = c.fileName;
        EXPECT_EQ(savedText(action), "<readCobol version='3.22' fileName='" + c.stored + "'/>\n");
        // The action keeps the stored form, as the document does.
        EXPECT_EQ(action.fileName, c.stored);
        EXPECT_EQ(savedText(action), "<readCobol version='3.22' fileName='" + c.stored + "'/>\n");
    }

    // Without global parameters nothing is contracted.
    CobolReader plain(XMLNode::emptyNode(), nullptr);
    plain.fileName = "/data/docs/in/acct.fdd";
    EXPECT_EQ(savedText(plain), "<readCobol version='3.22' fileName='/data/docs/in/acct.fdd'/>\n");
    EXPECT_EQ(plain.fileName, "/data/docs/in/acct.fdd");
}

TEST(CobolSettings, CreateFromXMLAndCloneKeepTheSettings)
{
    GlobalParameters params;
    CobolReader prototype(XMLNode::emptyNode(), nullptr);
    std::unique_ptr<ActionItem> made(
        prototype.createFromXML(parseDocument("<readCobol version='3.22' trim='0' fileName='a.fdd'/>"), &params));
    auto* reader = dynamic_cast<CobolReader*>(made.get());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->fileName, "a.fdd");
    EXPECT_FALSE(reader->trim);
    EXPECT_EQ(reader->globalParameters, &params);

    std::unique_ptr<ActionItem> copy(reader->clone());
    auto* copied = dynamic_cast<CobolReader*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->fileName, "a.fdd");
    EXPECT_FALSE(copied->trim);
    EXPECT_EQ(copied->globalParameters, &params);
}

TEST(CobolSettings, RunWithoutFileNameFailsAtInit)
{
    harness::ActionHarness h;
    CobolReader action(parseDocument("<readCobol/>"), &h.params);
    harness::RunResult r = h.run(&action);
    EXPECT_EQ(r.initResult, 1);
    EXPECT_EQ(r.logTexts(1), QStringList("No filename?"));
    EXPECT_EQ(r.log.size(), 1);
    EXPECT_EQ(r.runStatus, GlobalParameters::Failed);
    EXPECT_TRUE(r.hasError);
    EXPECT_TRUE(r.rows.isEmpty());
}

} // namespace
