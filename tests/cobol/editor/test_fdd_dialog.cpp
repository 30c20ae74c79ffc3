// The FDD dialog end to end: files a GnuCOBOL program wrote are read back by
// readCobol through the FDD file the dialog made from the program's copybook
// or from the program itself; broken record descriptions are refused with
// their line and nothing is written.
#include "cobol/cobol_fixture.h"
#include "support/editor_probe.h"
#include "prompt_recorder.h"

#include "support/qt_printers.h"

#include "cobol/editor/interface_gen_fdd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>

using namespace cobolfixture;
using namespace editorprobe;

namespace {

// Fills the dialog and presses "Go".
struct Dialog {
    // The dialog has no parent and is shown without its own event loop, so go() returns to the
    // test and the widget can still be asked for its result and visibility.
    Interface_GenFDD widget{nullptr};
    // Only the two names and the copybook box are set here. Go is left to the test, which can
    // change other options first or press Go more than once.
    explicit Dialog(const QString& input, const QString& output, bool copybook = true)
    {
        widget.show();
        QApplication::processEvents();
        widget.findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(input);
        widget.findChild<QLineEdit*>(QStringLiteral("lineEdit_2"))->setText(output);
        auto* isCopybook = widget.findChild<QCheckBox*>(QStringLiteral("cbInputIsCopybook"));
        // A click flips the box, so it is made only when the state differs from the one wanted.
        // Clicking rather than setting the state takes the path a user takes.
        if (isCopybook->isChecked() != copybook)
            click(isCopybook);
    }
    template <typename T>
    T* get(const char* name) { return child<T>(&widget, name); }
    void go() { click(get<QPushButton>("pbGo")); }
};

// The asterisk stands in column 7, which marks a comment line in fixed format. With binary items
// of 2, 4 or 8 bytes the record takes 6 + 12 + 5 + 2 + 2 + 3 + 2 = 32 bytes. ACC-BALANCE needs 5
// because its nine digits and the sign take ten half bytes. FILLER is the seventh item but gives
// no column.
const QByteArray kCopybook =
    "      * one account a record\n"
    "       01 ACCOUNT-REC.\n"
    "          05 ACC-ID       PIC 9(6).\n"
    "          05 ACC-NAME     PIC X(12).\n"
    "          05 ACC-BALANCE  PIC S9(7)V99 COMP-3.\n"
    "          05 ACC-VISITS   PIC 9(4) COMP.\n"
    "          05 ACC-SMALL    PIC S9(2) COMP.\n"
    "          05 ACC-DELTA    PIC S9(3).\n"
    "          05 FILLER       PIC X(2).\n";

// Builds a fixed-format program that writes two account records. Both arguments are pasted in as
// whole lines, so each must end in a line break unless it is empty. To compile, they have to
// declare a file ACCOUNTS with the record ACCOUNT-REC and the items of kCopybook.
QByteArray writerProgram(const QByteArray& select, const QByteArray& fd)
{
    // MOVE SPACES before each record gives FILLER known bytes. The values try both signs, a
    // fraction below one and the largest values that ACC-VISITS and ACC-SMALL can hold. kRows
    // repeats them as read back, so the two must change together.
    return "       IDENTIFICATION DIVISION.\n"
           "       PROGRAM-ID. WRITER.\n"
           "       ENVIRONMENT DIVISION.\n"
           "       INPUT-OUTPUT SECTION.\n"
           "       FILE-CONTROL.\n" +
           select +
           "       DATA DIVISION.\n"
           "       FILE SECTION.\n" +
           fd +
           "       WORKING-STORAGE SECTION.\n"
           "       01 WS-UNUSED PIC X.\n"
           "       PROCEDURE DIVISION.\n"
           "           OPEN OUTPUT ACCOUNTS\n"
           "           MOVE SPACES TO ACCOUNT-REC\n"
           "           MOVE 101 TO ACC-ID\n"
           "           MOVE \"ANN\" TO ACC-NAME\n"
           "           MOVE -1234.5 TO ACC-BALANCE\n"
           "           MOVE 77 TO ACC-VISITS\n"
           "           MOVE -12 TO ACC-SMALL\n"
           "           MOVE -7 TO ACC-DELTA\n"
           "           WRITE ACCOUNT-REC\n"
           "           MOVE SPACES TO ACCOUNT-REC\n"
           "           MOVE 202 TO ACC-ID\n"
           "           MOVE \"BOB SMITH\" TO ACC-NAME\n"
           "           MOVE 0.05 TO ACC-BALANCE\n"
           "           MOVE 9999 TO ACC-VISITS\n"
           "           MOVE 99 TO ACC-SMALL\n"
           "           MOVE 345 TO ACC-DELTA\n"
           "           WRITE ACCOUNT-REC\n"
           "           CLOSE ACCOUNTS\n"
           "           STOP RUN.\n";
}

// The quoted name is the file the program creates in its folder, and the one the FDD has to name
// as its data.
const QByteArray kSelect = "           SELECT ACCOUNTS ASSIGN TO \"accounts.dat\"\n"
                           "               ORGANIZATION IS SEQUENTIAL.\n";

// The columns follow the order of the copybook, without FILLER.
const QStringList kColumns{"ACC-ID", "ACC-NAME", "ACC-BALANCE", "ACC-VISITS", "ACC-SMALL", "ACC-DELTA"};
// Values come back as the picture defines them, not as the program wrote them: -1234.5 moved to
// S9(7)V99 reads as -1234.50, 101 in six digits loses its leading zeros, and ANN loses the blanks
// that fill its twelve characters.
const QVector<QStringList> kRows{{"101", "ANN", "-1234.50", "77", "-12", "-7"},
                                 {"202", "BOB SMITH", "0.05", "9999", "99", "345"}};

// Joins the working folder and compiler helpers of CobolTest with a recorder that answers the
// dialog's messages, so that Go can run to its end without a user.
class FddDialogTest : public CobolTest {
protected:
    // A file that is missing or cannot be opened gives empty bytes, so a contains() check on it
    // simply fails. Tests that must tell missing from empty ask QFileInfo::exists instead.
    QByteArray read(const QString& name)
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Runs readCobol over the FDD and compares all names and values with kColumns and kRows. The
    // ASSERT macros leave this helper only, so the calling test goes on after a failure here.
    void expectAccounts(const QString& fdd)
    {
        const harness::RunResult r = runFdd(fdd);
        // An empty log is the sign of a clean run. The streamed message is evaluated only on
        // failure, so log[0] is not touched when the log is empty.
        ASSERT_TRUE(r.log.isEmpty()) << r.log[0].text.toStdString();
        EXPECT_EQ(r.columnNames, kColumns);
        // The row count is settled first because the loop indexes r.rows by the length of kRows.
        ASSERT_EQ(r.rows.size(), kRows.size());
        for (int i = 0; i < kRows.size(); ++i) {
            const QStringList values = harness::texts(r.rows[i]);
            EXPECT_EQ(values, kRows[i]) << i;
        }
    }
    // Prompts pile up over the whole test, so a test that presses Go repeatedly either counts them
    // on or clears them in between.
    PromptRecorder answers;
};

} // namespace

// The usual case: the data file of a program that copies its record, the FDD
// made from that copybook (binary items of 2, 4 or 8 bytes, as the dialect
// chosen stores them).
TEST_F(FddDialogTest, FromTheCopybookOfAProgramReadCobolReadsItsFile)
{
    write("accounts.cpy", kCopybook);
    // The option makes the program store ACC-SMALL, only two digits long, in 2 bytes. It has to
    // agree with the binary-size line expected in the FDD below, or the items after it would be
    // read from the wrong place.
    compileAndRun(folder.path(), writerProgram(kSelect, "       FD ACCOUNTS.\n       COPY \"accounts.cpy\".\n"),
                  {"-fbinary-size=2-4-8"});
    // Stops here if the program wrote no data, so that a compiler problem is not taken for a fault
    // of the dialog.
    ASSERT_TRUE(QFileInfo::exists(path("accounts.dat")));
    Dialog d(path("accounts.cpy"), path("accounts.fdd"));
    d.go();
    ASSERT_EQ(answers.prompts.size(), 1);
    EXPECT_EQ(answers.prompts[0].kind, PromptKind::Information) << answers.prompts[0].text.toStdString();
    EXPECT_TRUE(answers.prompts[0].text.contains(QStringLiteral("6 columns")));
    EXPECT_FALSE(d.widget.isVisible());
    EXPECT_EQ(d.widget.result(), QDialog::Accepted);
    EXPECT_EQ(d.widget.createdFdd(), QFileInfo(path("accounts.fdd")).absoluteFilePath());
    const QByteArray fdd = read("accounts.fdd");
    // The line breaks around the text make it match a whole line, not part of a longer one. The
    // copybook itself names no data file, yet the FDD has to name accounts.dat, relative to its
    // own folder.
    EXPECT_TRUE(fdd.contains("\ndata = accounts.dat\n")) << fdd.constData();
    EXPECT_TRUE(fdd.contains("\ncopybook = accounts.cpy\n"));
    EXPECT_TRUE(fdd.contains("\norganization = fixed\n"));
    EXPECT_TRUE(fdd.contains("\nalphabet = ascii\n"));
    EXPECT_TRUE(fdd.contains("\nbinary-size = 2-4-8\n"));
    expectAccounts("accounts.fdd");
}

// A whole program: the data file, organisation and record come from it, the
// record description becoming a copybook beside the FDD file.
TEST_F(FddDialogTest, FromAWholeProgramWithItsRecordInline)
{
    QByteArray fd = "       FD ACCOUNTS.\n" + kCopybook;
    const QByteArray select = "           SELECT ACCOUNTS ASSIGN TO \"accounts.txt\"\n"
                              "               ORGANIZATION IS LINE SEQUENTIAL.\n";
    // Line sequential files hold characters only.
    fd.replace("PIC S9(7)V99 COMP-3", "PIC S9(7)V99 SIGN LEADING SEPARATE");
    // Each replacement matches a single item. Without COMP the picture takes one character a
    // digit, so ACC-VISITS grows from 2 bytes to 4 and ACC-BALANCE, with its separate sign, from 5
    // to 10.
    fd.replace("PIC 9(4) COMP", "PIC 9(4)");
    fd.replace("PIC S9(2) COMP", "PIC S9(2) SIGN TRAILING SEPARATE");
    const QByteArray program = writerProgram(select, fd);
    // This also leaves the source as prog.cob in the folder, which the dialog reads next.
    compileAndRun(folder.path(), program);
    Dialog d(path("prog.cob"), path("out.fdd"), false);
    d.go();
    ASSERT_EQ(answers.prompts.size(), 1);
    EXPECT_EQ(answers.prompts[0].kind, PromptKind::Information) << answers.prompts[0].text.toStdString();
    const QByteArray fdd = read("out.fdd");
    EXPECT_TRUE(fdd.contains("\ndata = accounts.txt\n")) << fdd.constData();
    EXPECT_TRUE(fdd.contains("\norganization = line-sequential\n"));
    // The record file takes the base name of the output: out.fdd gives out.cpy.
    EXPECT_TRUE(fdd.contains("\ncopybook = out.cpy\n"));
    EXPECT_TRUE(read("out.cpy").contains("05 ACC-BALANCE  PIC S9(7)V99 SIGN LEADING SEPARATE."));
    expectAccounts("out.fdd");
}

TEST_F(FddDialogTest, FromAProgramThatCopiesItsRecord)
{
    write("accounts.cpy", kCopybook);
    // The program holds only a COPY statement for its record, so the dialog has to follow it to
    // accounts.cpy.
    compileAndRun(folder.path(), writerProgram(kSelect, "       FD ACCOUNTS.\n       COPY \"accounts.cpy\".\n"),
                  {"-fbinary-size=2-4-8"});
    Dialog d(path("prog.cob"), path("p.fdd"), false);
    d.go();
    ASSERT_EQ(answers.prompts.size(), 1);
    EXPECT_EQ(answers.prompts[0].kind, PromptKind::Information) << answers.prompts[0].text.toStdString();
    EXPECT_TRUE(read("p.fdd").contains("\ncopybook = accounts.cpy\n"));
    // The record already has a file of its own, so the FDD names that one and no second copy is
    // made.
    EXPECT_FALSE(QFileInfo::exists(path("p.cpy")));
    expectAccounts("p.fdd");
}

TEST_F(FddDialogTest, ABrokenCopybookIsRefusedWithItsLineAndNothingIsWritten)
{
    // The unknown usage stands on the third line, which is the number the message must give.
    write("bad.cpy", "       01 R.\n          05 A PIC X(4).\n          05 B PIC 9(4) USAGE WHATEVER.\n");
    Dialog d(path("bad.cpy"), path("bad.fdd"));
    d.go();
    ASSERT_EQ(answers.prompts.size(), 1);
    EXPECT_EQ(answers.prompts[0].kind, PromptKind::Error);
    const QString text = answers.prompts[0].text;
    EXPECT_TRUE(text.contains(QFileInfo(path("bad.cpy")).absoluteFilePath() + QStringLiteral(", line 3: ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("No FDD file was written."))) << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("bad.fdd")));
    // After a refusal the dialog stays open for another try, and createdFdd() stays empty so that
    // a caller finds no file to take over.
    EXPECT_TRUE(d.widget.isVisible());
    EXPECT_TRUE(d.widget.createdFdd().isEmpty());
}

TEST_F(FddDialogTest, ABrokenRecordInAProgramIsNamedByTheProgramsLine)
{
    QByteArray fd = "       FD ACCOUNTS.\n" + kCopybook;
    // COMP-1 is a floating-point usage and takes no picture, so this item is broken. The full stop
    // in the search text is part of the match, and only ACC-VISITS fits it.
    fd.replace("PIC 9(4) COMP.", "PIC 9(4) COMP-1.");
    const QByteArray program = writerProgram(kSelect, fd);
    write("prog.cob", program);
    const int line = program.left(program.indexOf("COMP-1")).count('\n') + 1;
    Dialog d(path("prog.cob"), path("p.fdd"), false);
    d.go();
    ASSERT_EQ(answers.prompts.size(), 1);
    EXPECT_EQ(answers.prompts[0].kind, PromptKind::Error);
    EXPECT_TRUE(answers.prompts[0].text.contains(QStringLiteral("prog.cob, line %1: ").arg(line)))
        << answers.prompts[0].text.toStdString();
    // The error is found before either output is written: no FDD and no record file may be left.
    EXPECT_FALSE(QFileInfo::exists(path("p.fdd")));
    EXPECT_FALSE(QFileInfo::exists(path("p.cpy")));
}

TEST_F(FddDialogTest, ProgramsTheFddCannotDescribe)
{
    struct Case {
        const char* name;
        QByteArray program;
        const char* message;
    };
    // Each program fails for one reason: an indexed organisation, no FILE SECTION at all, or an FD
    // whose file has no SELECT because the text passed for it is empty.
    const Case cases[] = {
        {"indexed", writerProgram("           SELECT ACCOUNTS ASSIGN TO \"a.dat\"\n"
                                  "               ORGANIZATION IS INDEXED RECORD KEY IS ACC-ID.\n",
                                  "       FD ACCOUNTS.\n" + kCopybook),
         "only sequential files can be read"},
        {"no file section", "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. X.\n       PROCEDURE DIVISION.\n",
         "the program has no FILE SECTION"},
        {"no select", writerProgram("", "       FD ACCOUNTS.\n" + kCopybook), "no SELECT names the file ACCOUNTS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every pass expects exactly one prompt, so those of the pass before have to go.
        answers.prompts.clear();
        write("prog.cob", c.program);
        Dialog d(path("prog.cob"), path("p.fdd"), false);
        d.go();
        ASSERT_EQ(answers.prompts.size(), 1);
        EXPECT_EQ(answers.prompts[0].kind, PromptKind::Error);
        EXPECT_TRUE(answers.prompts[0].text.contains(QLatin1String(c.message))) << answers.prompts[0].text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("p.fdd")));
    }
}

TEST_F(FddDialogTest, AnExistingFddIsReplacedOnlyWhenTheUserSaysSo)
{
    write("accounts.cpy", kCopybook);
    write("accounts.fdd", "# mine\n");
    // The first Go asks and is told no, so the old content must survive and the dialog must stay
    // open. The second Go on the same dialog is told yes.
    answers.answerYes = false;
    Dialog d(path("accounts.cpy"), path("accounts.fdd"));
    d.go();
    ASSERT_EQ(answers.prompts.size(), 1);
    EXPECT_EQ(answers.prompts[0].kind, PromptKind::Question);
    EXPECT_EQ(read("accounts.fdd"), QByteArray("# mine\n"));
    EXPECT_TRUE(d.widget.isVisible());
    answers.answerYes = true;
    d.go();
    EXPECT_TRUE(read("accounts.fdd").contains("copybook = accounts.cpy"));
}

TEST_F(FddDialogTest, MissingFieldsAreAskedFor)
{
    // The checks run in a fixed order: input name, output name, then reading the input. Each
    // dialog here gets one step further than the one before, and the prompt count runs on from 1
    // to 4.
    Dialog d(QString(), path("x.fdd"));
    d.go();
    ASSERT_EQ(answers.prompts.size(), 1);
    EXPECT_EQ(answers.prompts[0].text, QStringLiteral("Please choose the COBOL input file."));
    Dialog e(path("x.cpy"), QString());
    e.go();
    ASSERT_EQ(answers.prompts.size(), 2);
    EXPECT_EQ(answers.prompts[1].text, QStringLiteral("Please choose the FDD output file."));
    Dialog f(path("missing.cpy"), path("x.fdd"));
    f.go();
    ASSERT_EQ(answers.prompts.size(), 3);
    EXPECT_TRUE(answers.prompts[2].text.startsWith(QStringLiteral("Cannot read '"))) << answers.prompts[2].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("x.fdd")));
    // A name the FDD format cannot hold.
    write("two\nlines.cpy", "       01 R.\n          05 A PIC X.\n");
    // The FDD holds one setting a line, so a copybook name with a line break would spill into a
    // second line. It is refused before anything is written.
    Dialog g(path("two\nlines.cpy"), path("x.fdd"));
    g.go();
    ASSERT_EQ(answers.prompts.size(), 4);
    EXPECT_TRUE(answers.prompts[3].text.contains(QStringLiteral("holds a line break"))) << answers.prompts[3].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("x.fdd")));
}

TEST_F(FddDialogTest, OptionsReachTheFdd)
{
    // The 01 level starts in column 1, which fixed format does not allow, so this copybook depends
    // on the free format chosen below.
    write("r.cpy", "01 R.\n   05 A PIC S9(3).\n");
    Dialog d(path("r.cpy"), path("r.fdd"));
    click(d.get<QRadioButton>("rbFormatFree"));
    // The data stays ASCII while the signs are EBCDIC, a mix that needs an overpunch line of its
    // own in the FDD.
    click(d.get<QCheckBox>("cbSignEbcdic"));
    d.go();
    QByteArray fdd = read("r.fdd");
    EXPECT_TRUE(fdd.contains("\nsource-format = free\n")) << fdd.constData();
    EXPECT_TRUE(fdd.contains("\noverpunch = ebcdic-letters\n"));
    EXPECT_TRUE(fdd.contains("\nalphabet = ascii\n"));
    write("e.cpy", "       01 R.\n          05 A PIC S9(3).\n");
    Dialog e(path("e.cpy"), path("e.fdd"));
    click(e.get<QRadioButton>("rbEbcdic"));
    // Once the alphabet is EBCDIC the separate sign option has no use: the box is disabled and the
    // FDD carries no overpunch line.
    EXPECT_FALSE(e.get<QCheckBox>("cbSignEbcdic")->isEnabled());
    e.go();
    fdd = read("e.fdd");
    EXPECT_TRUE(fdd.contains("\nalphabet = ebcdic\n")) << fdd.constData();
    EXPECT_TRUE(fdd.contains("\nsource-format = fixed\n"));
    EXPECT_FALSE(fdd.contains("overpunch"));
}

TEST_F(FddDialogTest, InitialStateOfTheControls)
{
    Dialog d{QString(), QString()};
    EXPECT_EQ(d.widget.objectName(), QStringLiteral("Interface_GenFDD"));
    EXPECT_EQ(d.widget.windowTitle(), QStringLiteral("Create new FDD file"));
    struct State {
        const char* name;
        const char* text;
        bool checked, enabled;
    };
    const State states[] = {
        {"rbRyanMcFarlan", "Ryan-McFarlan", false, true}, {"rbFujitsu", "Fujitsu", true, true},
        {"rbAcuCobol", "ACUCobol", false, false}, {"rbMicrofocus", "Microfocus", false, false},
        {"rbICobol", "ICobol", false, false}, {"rbAlignDefault", "Dialect Default", true, true},
        {"rbAlignByte", "Byte", false, true}, {"rbAlignWord", "Word", false, false},
        {"rbAlignFujitsu", "Fujistu", false, false}, {"rbSignAuto", "Trailing Separate (Auto detect)", true, true},
        {"rbSignForce", "Trailing Separate (Force)", false, false}, {"rbSignNormal", "Normal", false, true},
        {"cbSignEbcdic", "Sign is EBCDIC", false, true}, {"rbAlphabetSource", "From Program Source", false, false},
        {"rbAscii", "ASCII", true, true}, {"rbEbcdic", "EBCDIC", false, true},
        {"cbAllItems", "Applied to all items", false, false}, {"rbComma", "Comma", false, false},
        {"rbPeriod", "Period", true, false}, {"rbFormatDefault", "Dialect default", true, true},
        {"rbFormatFreeFsc", "Free(FSC)", false, false}, {"rbFormatFixed", "Fixed", false, true},
        {"rbFormatVariable", "Variable", false, false}, {"rbFormatFree", "Free", false, true},
        {"cbInputIsCopybook", "Input file is Copybook", true, true},
        {"cbKeepStub", "Do not delete main stub program", false, false}, {"pbGo", "Go", false, true},
        {"pbClose", "Close", false, true}, {"pushButton", "Browse", false, true}, {"pushButton_2", "Browse", false, true},
        {"cbSegmentOtherSkip", "Leave out records of no listed type", false, true}, {"pbSegmentAdd", "Add", false, true},
        {"pbSegmentRemove", "Remove", false, true}};
    for (const State& s : states) {
        auto* b = d.get<QAbstractButton>(s.name);
        ASSERT_NE(b, nullptr) << s.name;
        EXPECT_EQ(b->text(), QString::fromUtf8(s.text)) << s.name;
        EXPECT_EQ(b->isChecked(), s.checked) << s.name;
        EXPECT_EQ(b->isEnabled(), s.enabled) << s.name;
    }
    // The data file's options: a copybook's fixed records, the alphabet's
    // code page, bad data failing the run, one type of record.
    EXPECT_EQ(d.get<QComboBox>("cbOrganization")->currentText(), QStringLiteral("Fixed"));
    EXPECT_EQ(d.get<QComboBox>("cbCodePage")->currentText(), QString());
    EXPECT_EQ(d.get<QComboBox>("cbBadData")->currentText(), QStringLiteral("Fail the run"));
    EXPECT_FALSE(d.get<QComboBox>("cbProgramFile")->isEnabled());
    EXPECT_TRUE(d.get<QLineEdit>("leSegmentField")->text().isEmpty());
    EXPECT_EQ(d.get<QTableWidget>("twSegments")->rowCount(), 1);
}

TEST_F(FddDialogTest, BrowseButtonsFillTheirFields)
{
    Dialog d{QString(), QString()};
    // The two names are used up in this order, one for each dialog. The second has no suffix, and
    // the field must show it as made.fdd.
    answers.nextFiles << path("in.cpy") << path("made");
    click(d.get<QPushButton>("pushButton"));
    // The input has to be chosen first, since the folder of this dialog is taken from it.
    click(d.get<QPushButton>("pushButton_2"));
    ASSERT_EQ(answers.choices.size(), 2);
    EXPECT_FALSE(answers.choices[0].forSaving);
    EXPECT_TRUE(answers.choices[1].forSaving);
    EXPECT_EQ(answers.choices[1].filter, QStringLiteral("FDD Files (*.fdd);; All files (*.*)"));
    // The output dialog opens where the input is.
    EXPECT_EQ(answers.choices[1].folder, QFileInfo(path("in.cpy")).absolutePath());
    EXPECT_EQ(d.get<QLineEdit>("lineEdit")->text(), path("in.cpy"));
    EXPECT_EQ(d.get<QLineEdit>("lineEdit_2")->text(), path("made.fdd"));
    // Cancelled: the field stays.
    click(d.get<QPushButton>("pushButton"));
    EXPECT_EQ(d.get<QLineEdit>("lineEdit")->text(), path("in.cpy"));
}

TEST_F(FddDialogTest, CloseWritesNothing)
{
    write("accounts.cpy", kCopybook);
    Dialog d(path("accounts.cpy"), path("accounts.fdd"));
    // Both names are filled in and valid, so only the choice of Close keeps the FDD from being
    // written.
    click(d.get<QPushButton>("pbClose"));
    EXPECT_FALSE(d.widget.isVisible());
    EXPECT_EQ(d.widget.result(), QDialog::Rejected);
    EXPECT_FALSE(QFileInfo::exists(path("accounts.fdd")));
    EXPECT_TRUE(answers.prompts.isEmpty());
}

namespace {

// A folder of its own for one case, on a small RAM disk filled to the last
// byte when the case wants the disk full.
struct CaseFolder {
    QString root;
    bool mounted = false;
    // Blanks in the case name become underscores, so "copybook onto a full disk" gives the folder
    // copybook_onto_a_full_disk.
    CaseFolder(const QString& parent, const char* name, bool full)
        : root(parent + QLatin1Char('/') + QString::fromLatin1(name).replace(QLatin1Char(' '), QLatin1Char('_')))
    {
        // The folder is made before the mount because it serves as the mount point. mounted turns
        // true only when the mount command ends with 0, and the caller has to check it.
        QDir().mkpath(root);
        if (full)
            mounted = QProcess::execute(QStringLiteral("mount"),
                                        {"-t", "tmpfs", "-o", "size=64k", "tmpfs", root}) == 0;
    }
    // The RAM disk has to go before the folder above it is removed, which holds because this
    // object lives for one pass of the loop only.
    ~CaseFolder()
    {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {root});
    }
    QString path(const QString& name) const { return root + QLatin1Char('/') + name; }
    // Call this after the files of the case are written, since it leaves no room for them.
    void fill() const
    {
        QFile filler(path(QStringLiteral("filler")));
        // Unbuffered, each write goes straight to the file system, so a full disk shows at once as
        // a short or failed write and ends the loop. On 64 KB that takes at most 128 blocks of 512
        // bytes.
        filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        const QByteArray block(512, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
};

// Maps each file name to its content, so that two states of a folder can be compared. The filler
// is left out because it belongs to the test. QDir::System also lists links whose target is gone.
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(root).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (info.fileName() == QLatin1String("filler"))
            continue;
        QFile f(info.absoluteFilePath());
        // A link is recorded by its target and not by the content behind it, so a link replaced by
        // a plain file counts as a change.
        files[info.fileName()] = info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget())
                                 : f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
    }
    return files;
}

} // namespace

// The dialog never writes the file it reads, asks before it replaces any
// other, and a write that fails leaves every file as it was and says so.
TEST_F(FddDialogTest, TheInputAndEveryOldFileSurvive)
{
    const QByteArray program = writerProgram(kSelect, "       FD ACCOUNTS.\n" + kCopybook);
    // One folder, one press of Go and what must come of it. Where no copybook is expected the
    // folder must look as before; otherwise the FDD must name that copybook.
    struct Case {
        const char* name;
        const char* input;
        bool inputIsCopybook;
        QMap<QString, QByteArray> before;  // files in the folder, the input among them
        const char* output;
        const char* outputLinksTo;         // the output is a link to this file
        bool diskFull;
        const char* expectedCopybook;      // named by the FDD written; none: no FDD may be written
        bool expectedQuestion;
    };
    // In the first case acc.fdd would give the record file the name acc.cpy, which is the input
    // itself, so acc_record.cpy is expected. In the second that name belongs to another file, and
    // the user declines. The link must be refused without a question, since writing through it
    // would replace the program.
    const Case cases[] = {
        {"program named like the record file", "acc.cpy", false, {{"acc.cpy", program}}, "acc.fdd", nullptr,
         false, "acc_record.cpy", false},
        {"record file exists already", "acc.cbl", false, {{"acc.cbl", program}, {"acc.cpy", "* mine\n"}}, "acc.fdd",
         nullptr, false, nullptr, true},
        {"copybook", "acc.cpy", true, {{"acc.cpy", kCopybook}}, "acc.fdd", nullptr, false, "acc.cpy", false},
        {"output a link to the input", "prog.cob", false, {{"prog.cob", program}}, "link.fdd", "prog.cob", false,
         nullptr, false},
        {"copybook onto a full disk", "acc.cpy", true, {{"acc.cpy", kCopybook}, {"acc.fdd", "# old fdd\n"}},
         "acc.fdd", nullptr, true, nullptr, true},
        {"program onto a full disk", "acc.cbl", false,
         {{"acc.cbl", program}, {"acc.cpy", "* old record\n"}, {"acc.fdd", "# old fdd\n"}}, "acc.fdd", nullptr,
         true, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.prompts.clear();
        // Asked, the user says yes: only a failed write may keep the old files.
        answers.answerYes = c.diskFull;
        CaseFolder dir(folder.path(), c.name, c.diskFull);
        // The skip leaves the whole test, not just this pass. The cases for a full disk stand
        // last, so the others have already run by then.
        if (c.diskFull && !dir.mounted)
            GTEST_SKIP() << "a RAM disk cannot be mounted here (needs root)";
        for (auto it = c.before.begin(); it != c.before.end(); ++it) {
            QFile f(dir.path(it.key()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(it.value());
        }
        // The target is a bare name, which a symbolic link resolves against its own folder.
        if (c.outputLinksTo)
            ASSERT_TRUE(QFile::link(QLatin1String(c.outputLinksTo), dir.path(c.output)));
        if (c.diskFull)
            dir.fill();
        // Taken after the disk is filled and just before Go, so any difference seen later comes
        // from the dialog.
        const QMap<QString, QByteArray> old = snapshot(dir.root);
        Dialog d(dir.path(c.input), dir.path(c.output), c.inputIsCopybook);
        d.go();
        const QMap<QString, QByteArray> now = snapshot(dir.root);
        QStringList shown;
        for (const auto& p : answers.prompts)
            shown << p.text;
        // The checks below use the first and the last prompt, so there has to be at least one.
        ASSERT_FALSE(answers.prompts.isEmpty());
        EXPECT_EQ(answers.prompts[0].kind == PromptKind::Question, c.expectedQuestion) << shown.join("\n|").toStdString();
        // This holds for the successful cases too, since what they write are new files. A deleted
        // file is caught as well: value() gives empty bytes for a missing name, and no file here
        // starts empty.
        for (auto it = old.begin(); it != old.end(); ++it)
            EXPECT_EQ(now.value(it.key()), it.value()) << it.key().toStdString() << " was changed";
        const PromptRecorder::Prompt& last = answers.prompts.last();
        if (!c.expectedCopybook) {
            // The loop above covers the old files only. Comparing the names finds anything added,
            // such as a half-written output.
            EXPECT_EQ(now.keys(), old.keys()) << "a file was added";
            EXPECT_NE(last.kind, PromptKind::Information) << "success shown: " << shown.join("\n|").toStdString();
            if (c.diskFull)
                EXPECT_TRUE(last.text.contains(QStringLiteral("No file was changed."))) << last.text.toStdString();
            continue;
        }
        EXPECT_EQ(last.kind, PromptKind::Information) << last.text.toStdString();
        const QByteArray fdd = now.value(c.output);
        EXPECT_TRUE(fdd.contains("\ncopybook = " + QByteArray(c.expectedCopybook) + "\n")) << fdd.constData();
        // The named copybook must really hold the record, whether it is the input itself or a file
        // made from the program.
        EXPECT_TRUE(now.value(c.expectedCopybook).contains("05 ACC-BALANCE  PIC S9(7)V99 COMP-3."));
    }
}

TEST_F(FddDialogTest, TablesOfVaryingSizeNationalAndFloatingPointItemsAreDescribed)
{
    struct Case {
        const char* name;
        QByteArray copybook;
        const char* columns;
    };
    // A table of varying size counts with its largest number of entries: N and three times T make
    // 4 columns.
    const Case cases[] = {
        {"OCCURS DEPENDING ON", "       01  R.\n           05  N  PIC 9.\n"
                                "           05  T  PIC X OCCURS 1 TO 3 DEPENDING ON N.\n",
         "4 columns"},
        {"national", "       01  R.\n           05  A  PIC N(4).\n           05  B  PIC N(2) USAGE NATIONAL.\n",
         "2 columns"},
        {"COMP-1 and COMP-2", "       01  R.\n           05  F  COMP-1.\n           05  D  USAGE COMP-2.\n"
                              "           05  E  PIC X.\n",
         "3 columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.prompts.clear();
        write("r.cpy", c.copybook);
        // An FDD from the pass before would bring up the question about replacing it and break the
        // count of one prompt. Its removal also proves that this pass wrote the file checked
        // below.
        QFile::remove(path("r.fdd"));
        Dialog d(path("r.cpy"), path("r.fdd"));
        d.go();
        ASSERT_EQ(answers.prompts.size(), 1);
        EXPECT_EQ(answers.prompts[0].kind, PromptKind::Information) << answers.prompts[0].text.toStdString();
        EXPECT_TRUE(answers.prompts[0].text.contains(QLatin1String(c.columns))) << answers.prompts[0].text.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path("r.fdd")));
    }
}

// A program whose file holds records of varying length gets an FDD that
// reads them behind their descriptor words.
TEST_F(FddDialogTest, AProgramWithRecordsOfVaryingLengthGivesAVariableFdd)
{
    // The first line of the FD has no full stop because the RECORD clause continues it. The SELECT
    // is the one that gives organization = fixed in the copybook test, so the expected "variable"
    // has to come from this clause. The program is only read here, not compiled.
    write("prog.cob", writerProgram(kSelect, "       FD ACCOUNTS\n           RECORD VARYING FROM 10 TO 40.\n" + kCopybook));
    Dialog d(path("prog.cob"), path("out.fdd"), false);
    d.go();
    // Only the last prompt is checked, so others may come before the success message.
    ASSERT_FALSE(answers.prompts.isEmpty());
    EXPECT_EQ(answers.prompts.last().kind, PromptKind::Information) << answers.prompts.last().text.toStdString();
    const QByteArray fdd = read("out.fdd");
    EXPECT_TRUE(fdd.contains("\norganization = variable\n")) << fdd.constData();
}

// Every output name the dialog may be given: which are refused, and which
// files change when it is not.
TEST_F(FddDialogTest, OutputNamesThatAreRefusedAndTheFilesThatChange)
{
    const QByteArray program = writerProgram("           SELECT ACCOUNTS ASSIGN TO \"acc.dat\"\n"
                                             "               ORGANIZATION IS SEQUENTIAL.\n",
                                             "       FD ACCOUNTS.\n" + kCopybook);
    const QByteArray data = "the records\n";
    struct Case {
        const char* name;
        const char* input; // acc.cpy: the copybook; prog.cob: the program (its record inline, data acc.dat)
        const char* output;
        const char* outputLinksTo;  // the output is made a link to this file first
        const char* refusal;        // set: refused with this text, nothing changes
        QStringList changed;        // otherwise: the files written (added or changed)
        const char* fddCopybook;    // the copybook the FDD names
    };
    const Case cases[] = {
        {"copybook: the input", "acc.cpy", "acc.cpy", nullptr, "would replace its own input", {}, nullptr},
        {"copybook: a link to the input", "acc.cpy", "link.fdd", "acc.cpy", "would replace its own input", {},
         nullptr},
        {"copybook: the data file it names", "acc.cpy", "acc.dat", nullptr,
         "would replace the data file '%1/acc.dat' it names", {}, nullptr},
        {"copybook: a link to the data file it names", "acc.cpy", "acc.fdd", "acc.dat",
         "would replace the data file '%1/acc.dat' it names", {}, nullptr},
        {"copybook: an unrelated existing file", "acc.cpy", "other.txt", nullptr, nullptr, {"other.txt"}, "acc.cpy"},
        {"program: the input", "prog.cob", "prog.cob", nullptr, "would replace its own input", {}, nullptr},
        {"program: the data file it assigns", "prog.cob", "acc.dat", nullptr,
         "would replace the data file '%1/acc.dat' it names", {}, nullptr},
        {"program: a link to the data file", "prog.cob", "p.fdd", "acc.dat",
         "would replace the data file '%1/acc.dat' it names", {}, nullptr},
        {"program: the name of the extracted copybook", "prog.cob", "rec.cpy", nullptr, nullptr,
         {"rec.cpy", "rec_record.cpy"}, "rec_record.cpy"},
        {"program: an unrelated existing file", "prog.cob", "other.txt", nullptr, nullptr,
         {"other.cpy", "other.txt"}, "other.cpy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.prompts.clear();
        answers.answerYes = true;
        CaseFolder dir(folder.path(), c.name, false);
        const QMap<QString, QByteArray> start{{"acc.cpy", kCopybook}, {"prog.cob", program}, {"acc.dat", data},
                                              {"other.txt", "keep?\n"}};
        for (auto it = start.begin(); it != start.end(); ++it) {
            QFile f(dir.path(it.key()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(it.value());
        }
        if (c.outputLinksTo)
            ASSERT_TRUE(QFile::link(QLatin1String(c.outputLinksTo), dir.path(c.output)));
        const QMap<QString, QByteArray> old = snapshot(dir.root);
        Dialog d(dir.path(c.input), dir.path(c.output), QByteArray(c.input) == "acc.cpy");
        d.go();
        const QMap<QString, QByteArray> now = snapshot(dir.root);
        ASSERT_FALSE(answers.prompts.isEmpty());
        const PromptRecorder::Prompt& last = answers.prompts.last();
        QStringList changed;
        for (auto it = now.begin(); it != now.end(); ++it)
            if (!old.contains(it.key()) || old.value(it.key()) != it.value())
                changed << it.key();
        if (c.refusal) {
            EXPECT_EQ(answers.prompts.size(), 1) << "asked before refusing";
            EXPECT_EQ(last.kind, PromptKind::Error);
            QString expected = QString::fromUtf8(c.refusal);
            if (expected.contains(QLatin1String("%1")))
                expected = expected.arg(QFileInfo(dir.root).absoluteFilePath());
            EXPECT_TRUE(last.text.contains(expected)) << last.text.toStdString();
            EXPECT_TRUE(changed.isEmpty()) << changed.join(", ").toStdString();
            EXPECT_EQ(now.keys(), old.keys());
            continue;
        }
        EXPECT_EQ(last.kind, PromptKind::Information) << last.text.toStdString();
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(now.value("acc.dat"), data);
        const QByteArray fdd = now.value(c.output);
        EXPECT_TRUE(fdd.contains("\ncopybook = " + QByteArray(c.fddCopybook) + "\n")) << fdd.constData();
        EXPECT_TRUE(now.value(c.fddCopybook).contains("05 ACC-BALANCE  PIC S9(7)V99 COMP-3."));
    }
}

namespace {

// Picks an item of a combo box as a user does: from the keyboard.
void choose(QComboBox* box, int index)
{
    box->setFocus();
    while (box->currentIndex() < index)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index)
        QTest::keyClick(box, Qt::Key_Up);
}

} // namespace

// Organisation, code page, bad data and record types reach the FDD, which
// reads a line-sequential file GnuCOBOL wrote with two record types.
TEST_F(FddDialogTest, FileOptionsReachTheFddAndTheFileIsRead)
{
    const QByteArray copybook = "       01 REC.\n"
                                "          05 REC-TYPE  PIC X.\n"
                                "          05 COMPANY.\n"
                                "             10 NAME   PIC X(6).\n"
                                "          05 PERSON REDEFINES COMPANY.\n"
                                "             10 NAME   PIC X(3).\n"
                                "             10 AGE    PIC 9(3).\n";
    write("rec.cpy", copybook);
    compileAndRun(folder.path(),
                  "       IDENTIFICATION DIVISION.\n"
                  "       PROGRAM-ID. WRITER.\n"
                  "       ENVIRONMENT DIVISION.\n"
                  "       INPUT-OUTPUT SECTION.\n"
                  "       FILE-CONTROL.\n"
                  "           SELECT PEOPLE ASSIGN TO \"rec.dat\"\n"
                  "               ORGANIZATION IS LINE SEQUENTIAL.\n"
                  "       DATA DIVISION.\n"
                  "       FILE SECTION.\n"
                  "       FD PEOPLE.\n"
                  "       COPY \"rec.cpy\".\n"
                  "       PROCEDURE DIVISION.\n"
                  "           OPEN OUTPUT PEOPLE\n"
                  "           MOVE \"CAcme  \" TO REC WRITE REC\n"
                  "           MOVE \"PBob04x\" TO REC WRITE REC\n"
                  "           MOVE \"PAda036\" TO REC WRITE REC\n"
                  "           CLOSE PEOPLE\n"
                  "           STOP RUN.\n");
    Dialog d(path("rec.cpy"), path("rec.fdd"));
    auto* organization = d.get<QComboBox>("cbOrganization");
    EXPECT_EQ(organization->currentText(), QStringLiteral("Fixed"));
    choose(organization, 1);
    d.get<QComboBox>("cbCodePage")->setEditText(QStringLiteral("WINDOWS-1252"));
    choose(d.get<QComboBox>("cbBadData"), 1);
    type(d.get<QLineEdit>("leSegmentField"), QStringLiteral("rec-type"));
    auto* types = d.get<QTableWidget>("twSegments");
    click(d.get<QPushButton>("pbSegmentAdd"));
    ASSERT_EQ(types->rowCount(), 2);
    types->setItem(0, 0, new QTableWidgetItem(QStringLiteral("C")));
    types->setItem(0, 1, new QTableWidgetItem(QStringLiteral("COMPANY")));
    types->setItem(1, 0, new QTableWidgetItem(QStringLiteral("P")));
    types->setItem(1, 1, new QTableWidgetItem(QStringLiteral("person")));
    d.go();
    ASSERT_EQ(answers.prompts.size(), 1);
    EXPECT_EQ(answers.prompts[0].kind, PromptKind::Information) << answers.prompts[0].text.toStdString();
    const QByteArray fdd = read("rec.fdd");
    for (const char* line : {"\ndata = rec.dat\n", "\norganization = line-sequential\n", "\ncode-page = WINDOWS-1252\n",
                             "\nbinary-size = 2-4-8\n", "\nbad-data = null\n", "\nsegment-field = rec-type\n",
                             "\nsegment = C : COMPANY\n", "\nsegment = P : person\n"})
        EXPECT_TRUE(fdd.contains(line)) << line << " not in\n" << fdd.constData();
    const harness::RunResult r = runFdd("rec.fdd");
    EXPECT_EQ(r.columnNames, QStringList({"REC-TYPE", "COMPANY-NAME", "PERSON-NAME", "AGE"}));
    ASSERT_EQ(r.rows.size(), 3);
    EXPECT_EQ(harness::texts(r.rows[0]), QStringList({"C", "Acme", "<NULL>", "<NULL>"}));
    EXPECT_EQ(harness::texts(r.rows[1]), QStringList({"P", "<NULL>", "Bob", "<NULL>"}));
    EXPECT_EQ(harness::texts(r.rows[2]), QStringList({"P", "<NULL>", "Ada", "36"}));
    ASSERT_EQ(r.log.size(), 2);
    EXPECT_TRUE(r.log[0].text.contains("record 2, column 4, field AGE")) << r.log[0].text.toStdString();

    // Half a record type, or types without a segment field, are asked for.
    answers.prompts.clear();
    types->setItem(1, 1, new QTableWidgetItem(QString()));
    d.go();
    ASSERT_EQ(answers.prompts.size(), 1);
    EXPECT_EQ(answers.prompts[0].text,
              QStringLiteral("Record type 2 needs a segment value and the name of its group (without ':')."));
    d.get<QLineEdit>("leSegmentField")->clear();
    click(d.get<QPushButton>("pbSegmentRemove"));
    d.go();
    ASSERT_EQ(answers.prompts.size(), 2);
    EXPECT_EQ(answers.prompts[1].text, QStringLiteral("Name the segment field whose value tells the record types apart."));
}

// A program whose first files are indexed: its files are listed, the indexed
// ones shown and not to be chosen, the first sequential one chosen; another
// chosen by the user gives its own data file and organisation.
TEST_F(FddDialogTest, AProgramsFilesToChooseFromIndexedOnesLeftOut)
{
    const QByteArray program = "       IDENTIFICATION DIVISION.\n"
                               "       PROGRAM-ID. UNLOAD.\n"
                               "       ENVIRONMENT DIVISION.\n"
                               "       INPUT-OUTPUT SECTION.\n"
                               "       FILE-CONTROL.\n"
                               "           SELECT MASTER ASSIGN TO \"master.idx\"\n"
                               "               ORGANIZATION IS INDEXED RECORD KEY IS M-ID.\n"
                               "           SELECT UNLOADED ASSIGN TO \"master.seq\"\n"
                               "               ORGANIZATION IS SEQUENTIAL.\n"
                               "           SELECT REPORT-FILE ASSIGN TO \"report.txt\"\n"
                               "               ORGANIZATION IS LINE SEQUENTIAL.\n"
                               "       DATA DIVISION.\n"
                               "       FILE SECTION.\n"
                               "       FD MASTER.\n"
                               "       01 M-REC.\n"
                               "          05 M-ID    PIC 9(4).\n"
                               "          05 M-NAME  PIC X(10).\n"
                               "       FD UNLOADED.\n"
                               "       01 U-REC.\n"
                               "          05 U-ID    PIC 9(4).\n"
                               "          05 U-NAME  PIC X(10).\n"
                               "          05 U-BAL   PIC S9(5) COMP-3.\n"
                               "       FD REPORT-FILE.\n"
                               "       01 R-LINE.\n"
                               "          05 R-TEXT  PIC X(20).\n"
                               "       PROCEDURE DIVISION.\n"
                               "           STOP RUN.\n";
    write("unload.cbl", program);
    Dialog d(path("unload.cbl"), path("u.fdd"), false);
    auto* files = d.get<QComboBox>("cbProgramFile");
    ASSERT_TRUE(files->isEnabled());
    ASSERT_EQ(files->count(), 3);
    EXPECT_EQ(files->itemText(0), QStringLiteral("MASTER (INDEXED)"));
    EXPECT_FALSE(qobject_cast<QStandardItemModel*>(files->model())->item(0)->isEnabled());
    EXPECT_EQ(files->currentText(), QStringLiteral("UNLOADED"));
    EXPECT_EQ(d.get<QLabel>("lbProgramFileNote")->text(),
              QStringLiteral("MASTER: indexed and relative files cannot be read; unload them as sequential files first."));
    d.go();
    ASSERT_EQ(answers.prompts.size(), 1);
    EXPECT_EQ(answers.prompts[0].kind, PromptKind::Information) << answers.prompts[0].text.toStdString();
    EXPECT_TRUE(answers.prompts[0].text.contains(QStringLiteral("3 columns, data file 'master.seq'")))
        << answers.prompts[0].text.toStdString();
    QByteArray fdd = read("u.fdd");
    EXPECT_TRUE(fdd.contains("\norganization = fixed\n")) << fdd.constData();
    EXPECT_TRUE(read("u.cpy").contains("05 U-BAL   PIC S9(5) COMP-3."));

    answers.prompts.clear();
    Dialog e(path("unload.cbl"), path("r.fdd"), false);
    files = e.get<QComboBox>("cbProgramFile");
    choose(files, 2);
    EXPECT_EQ(files->currentText(), QStringLiteral("REPORT-FILE"));
    EXPECT_EQ(e.get<QComboBox>("cbOrganization")->currentText(), QStringLiteral("Line sequential"));
    e.go();
    ASSERT_EQ(answers.prompts.size(), 1);
    EXPECT_TRUE(answers.prompts[0].text.contains(QStringLiteral("1 columns, data file 'report.txt'")))
        << answers.prompts[0].text.toStdString();
    fdd = read("r.fdd");
    EXPECT_TRUE(fdd.contains("\norganization = line-sequential\n")) << fdd.constData();
    EXPECT_TRUE(read("r.cpy").contains("05 R-TEXT  PIC X(20)."));
}
