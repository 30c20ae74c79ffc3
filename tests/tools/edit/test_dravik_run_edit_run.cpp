// Runs from dravik-run's editing window without a server: the rows of the
// input in the table, the bound on rows held, exit statuses as the command
// line gives them, errors in the log, and Stop while the run waits.
#include "edit_window_driver.h"

#include "host/main_ui.h"
#include "host/update_class_widget.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QFontMetrics>
#include <QSpinBox>
#include <QTextBlock>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace editdriver;

namespace {

const QByteArray kEmpty = "<document fileVersion='4.11'/>\n";

struct Folder {
    Folder() { EXPECT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

// A named pipe holding the bytes; held open for writing, it never ends by
// itself, so a run reading it waits for more.
struct Pipe {
    Pipe(const QString& path, const QByteArray& bytes) : path(path)
    {
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(writer, 0);
        EXPECT_EQ(::write(writer, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    }
    ~Pipe() { ::close(writer); }
    QString path;
    int writer = -1;
};

} // namespace

TEST(DravikRunEditRun, WithoutActionsTheTableShowsTheInputRows)
{
    Folder folder;
    write(folder.path("doc.xml"), kEmpty);
    write(folder.path("in.csv"), "id:number,name\n1,a\n2,\n3,\"x,y\"\n,\"\"\n");
    Opened window(folder.path("doc.xml"), folder.path("in.csv"));
    EXPECT_EQ(runWithKeys(window.get()), 0);
    EXPECT_EQ(columns(window.get()), (QStringList{"id", "name"}));
    ASSERT_EQ(rows(window.get())->rowCount(), 4);
    EXPECT_EQ(row(window.get(), 0), (QStringList{"1", "a"}));
    EXPECT_EQ(row(window.get(), 1), (QStringList{"2", "NULL"}));
    EXPECT_EQ(row(window.get(), 2), (QStringList{"3", "x,y"}));
    EXPECT_EQ(row(window.get(), 3), (QStringList{"NULL", ""}));
    // NULL is told apart from a text that reads NULL, and from the empty text.
    QAbstractItemModel* model = rows(window.get());
    EXPECT_TRUE(model->index(1, 1).data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(model->index(1, 1).data(Qt::UserRole).toBool());
    EXPECT_TRUE(model->index(3, 0).data(Qt::UserRole).toBool());
    EXPECT_FALSE(model->index(3, 1).data(Qt::UserRole).toBool());
    EXPECT_FALSE(model->index(0, 1).data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(progressText(window.get()).startsWith(QStringLiteral("Done: exit status 0; 4 rows in, 4 rows out")))
        << progressText(window.get()).toStdString();
    EXPECT_TRUE(logText(window.get()).contains(QStringLiteral("4 rows in, 4 rows out"))) << logText(window.get()).toStdString();
    EXPECT_EQ(read(folder.path("doc.xml")), kEmpty); // a run saves nothing
}

TEST(DravikRunEditRun, TheTableHoldsTheFirstRowsAndCountsTheRest)
{
    Folder folder;
    write(folder.path("doc.xml"), kEmpty);
    QByteArray csv = "n:integer\n";
    for (int i = 1; i <= 5000; ++i)
        csv += QByteArray::number(i) + '\n';
    write(folder.path("in.csv"), csv);
    Opened window(folder.path("doc.xml"), folder.path("in.csv"));
    struct Case {
        int shown;
        const char* label;
    };
    const Case cases[] = {{1000, "The first 1,000 of 5,000 rows"}, {10, "The first 10 of 5,000 rows"}};
    EXPECT_EQ(child<QSpinBox>(window.get(), QStringLiteral("sbRowsShown"))->value(), 1000); // by default
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        child<QSpinBox>(window.get(), QStringLiteral("sbRowsShown"))->setValue(c.shown);
        EXPECT_EQ(runWithKeys(window.get()), 0);
        ASSERT_EQ(rows(window.get())->rowCount(), c.shown);
        EXPECT_EQ(row(window.get(), c.shown - 1), QStringList{QString::number(c.shown)});
        EXPECT_EQ(child<QLabel>(window.get(), QStringLiteral("lblRows"))->text(), QLatin1String(c.label));
        EXPECT_TRUE(progressText(window.get()).contains(QStringLiteral("5,000 rows out")));
    }
}

// The exit status shown is the one the command line gives for the same run;
// an error is in the log, marked as one.
TEST(DravikRunEditRun, ExitStatusAndErrorsAsTheCommandLineGivesThem)
{
    struct Case {
        const char* guards;
        QByteArray input; // empty: no input file
        bool inputExists;
        const char* host;  // typed into a new reader's host field; null: no action
        int status;
        const char* error;
        const char* screenshot;
    };
    const Case cases[] = {
        {"an input that cannot be opened is not run", "", false, nullptr, 2, "ERROR: input: cannot open", nullptr},
        {"a bare CR in the input fails the run", "a\n1\r2\n", true, nullptr, 1, "ERROR: ", nullptr},
        {"an unknown variable in the editor fails the run", "", false, "${NO_SUCH_HOST_VARIABLE}", 1,
         "NO_SUCH_HOST_VARIABLE", "failed_run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        Folder folder;
        write(folder.path("doc.xml"), kEmpty);
        if (c.inputExists)
            write(folder.path("in.csv"), c.input);
        Opened window(folder.path("doc.xml"));
        if (c.inputExists || c.status == 2)
            window->runPanel()->setInputPath(folder.path("in.csv"));
        if (c.host) {
            addThroughMenu(window.get(), QStringLiteral("Postgres"));
            auto* host = child<QLineEdit>(window->editor(0), QStringLiteral("leHost"));
            host->setFocus();
            host->selectAll();
            QTest::keyClicks(host, QLatin1String(c.host));
        }
        EXPECT_EQ(runWithKeys(window.get()), c.status);
        const QString shown = progressText(window.get());
        EXPECT_TRUE(shown.contains(QStringLiteral("exit status %1").arg(c.status))) << shown.toStdString();
        const QString log = logText(window.get());
        EXPECT_TRUE(log.contains(QLatin1String(c.error))) << log.toStdString();
        // The error line stands out from the others.
        QTextBlock block = child<QPlainTextEdit>(window.get(), QStringLiteral("pteLog"))->document()->firstBlock();
        while (block.isValid() && !block.text().startsWith(QStringLiteral("ERROR: ")))
            block = block.next();
        ASSERT_TRUE(block.isValid()) << log.toStdString();
        const QTextCharFormat format = block.begin().fragment().charFormat();
        EXPECT_EQ(format.fontWeight(), QFont::Bold);
        EXPECT_NE(format.foreground().color(), window->palette().color(QPalette::Text));
        if (c.screenshot)
            screenshot(window.get(), c.screenshot);
        EXPECT_EQ(read(folder.path("doc.xml")), kEmpty); // the editors' document ran, nothing was saved
    }
}

// Stop while the run waits for input rows ends it as SIGINT does on the
// command line; the rows that came stay in the table.
TEST(DravikRunEditRun, StopEndsARunThatWaitsForInput)
{
    Folder folder;
    write(folder.path("doc.xml"), kEmpty);
    const Pipe pipe(folder.path("rows.fifo"), "id,name\n1,a\n2,b\n3,c\n");
    {
        Opened window(folder.path("doc.xml"));
        window->runPanel()->setInputPath(pipe.path);
        press(window.get(), Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows(window.get())->rowCount() == 3; }, 30000));
        EXPECT_TRUE(window->runPanel()->running());
        EXPECT_TRUE(progressText(window.get()).startsWith(QStringLiteral("Running: 3 rows in, 3 rows out")))
            << progressText(window.get()).toStdString();
        EXPECT_FALSE(window->command("actionRun")->isEnabled());
        screenshot(window.get(), "waiting_for_input");
        press(window.get(), Qt::Key_Escape);
        EXPECT_EQ(waitForEnd(window.get(), 30000), 130);
        EXPECT_TRUE(progressText(window.get()).startsWith(QStringLiteral("Stopped: exit status 130")));
        EXPECT_TRUE(logText(window.get()).contains(QStringLiteral("Stopping the run as asked.")));
        EXPECT_EQ(rows(window.get())->rowCount(), 3);
        EXPECT_EQ(row(window.get(), 2), (QStringList{"3", "c"}));
        EXPECT_TRUE(window->command("actionRun")->isEnabled());
    }
}

// Closing the window during a run asks first; Yes stops the run and closes.
TEST(DravikRunEditRun, ClosingDuringARunAsksAndStopsIt)
{
    Folder folder;
    write(folder.path("doc.xml"), kEmpty);
    const Pipe pipe(folder.path("rows.fifo"), "id\n1\n");
    {
        Opened window(folder.path("doc.xml"));
        window->runPanel()->setInputPath(pipe.path);
        press(window.get(), Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows(window.get())->rowCount() == 1; }, 30000));
        struct Answer {
            const char* guards;
            QMessageBox::StandardButton button;
            bool stillOpen;
        };
        const Answer answers[] = {
            {"Cancel keeps the window and the run", QMessageBox::Cancel, true},
            {"Yes stops the run and closes", QMessageBox::Yes, false},
        };
        for (const Answer& a : answers) {
            SCOPED_TRACE(a.guards);
            QString asked;
            const QMessageBox::StandardButton button = a.button;
            whenModal<QMessageBox>([&asked, button](QMessageBox* box) {
                asked = box->text();
                QTest::mouseClick(box->button(button), Qt::LeftButton);
            });
            press(window.get(), Qt::Key_W, Qt::ControlModifier);
            EXPECT_EQ(asked, QStringLiteral("A run is in progress. Stop it and close?"));
            EXPECT_EQ(window->isVisible(), a.stillOpen);
        }
        EXPECT_EQ(waitForEnd(window.get(), 30000), 130);
    }
}

// Closing during a run with unsaved changes asks both questions before it
// does anything: Cancel at the second leaves the run going.
TEST(DravikRunEditRun, ClosingAsksBothQuestionsBeforeStoppingTheRun)
{
    Folder folder;
    write(folder.path("doc.xml"), kEmpty);
    const Pipe pipe(folder.path("rows.fifo"), "id\n1\n");
    Opened window(folder.path("doc.xml"));
    window->runPanel()->setInputPath(pipe.path);
    press(window.get(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(window.get())->rowCount() == 1; }, 30000));
    // Editing goes on during the run: an action added is an unsaved change.
    addThroughMenu(window.get(), QStringLiteral("readCobol"));
    ASSERT_TRUE(window->hasUnsavedChanges());

    struct Step {
        const char* guards;
        QMessageBox::StandardButton atRun, atChanges;
        bool stillOpen;
    };
    const Step steps[] = {
        {"Cancel at the changes keeps the window and the run", QMessageBox::Yes, QMessageBox::Cancel, true},
        {"Discard at the changes stops the run and closes", QMessageBox::Yes, QMessageBox::Discard, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.guards);
        QStringList asked;
        bool runningAtSecond = false;
        const auto atRun = step.atRun;
        const auto atChanges = step.atChanges;
        EditWindow* w = window.get();
        whenModal<QMessageBox>([&asked, &runningAtSecond, atRun, atChanges, w](QMessageBox* box) {
            asked << box->text();
            QTest::mouseClick(box->button(atRun), Qt::LeftButton);
            whenModal<QMessageBox>([&asked, &runningAtSecond, atChanges, w](QMessageBox* second) {
                asked << second->text();
                runningAtSecond = w->runPanel()->running();
                QTest::mouseClick(second->button(atChanges), Qt::LeftButton);
            });
        });
        press(window.get(), Qt::Key_W, Qt::ControlModifier);
        QTest::qWait(300); // a run stopped would end by now
        ASSERT_EQ(asked.size(), 2);
        EXPECT_EQ(asked[0], QStringLiteral("A run is in progress. Stop it and close?"));
        EXPECT_TRUE(asked[1].contains(QStringLiteral("unsaved changes")));
        EXPECT_TRUE(runningAtSecond) << "the run is not stopped before the second answer";
        EXPECT_EQ(window->isVisible(), step.stillOpen);
        EXPECT_EQ(window->runPanel()->running(), step.stillOpen);
    }
    EXPECT_EQ(waitForEnd(window.get(), 30000), 130);
    EXPECT_EQ(read(folder.path("doc.xml")), kEmpty);
}

// The run's words: one row is "1 row"; a text that carries its level's
// word already has it once; the row table's columns fit their content
// within a bound.
TEST(DravikRunEditRun, RowCountsLogWordsAndColumnWidths)
{
    Folder folder;
    write(folder.path("doc.xml"), kEmpty);
    const QString longValue(400, QLatin1Char('x'));
    const Pipe pipe(folder.path("rows.fifo"),
                    "Postgre_Status_1,stamp,long\nOK,2024-01-01 12:34:56.789,"  + longValue.toLatin1() + "\n");
    Opened window(folder.path("doc.xml"));
    window->runPanel()->setInputPath(pipe.path);
    press(window.get(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(window.get())->rowCount() == 1; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return progressText(window.get()).startsWith(QStringLiteral("Running: 1 row in, 1 row out,")); }, 5000))
        << progressText(window.get()).toStdString();
    MainUI::addLog(1, QStringLiteral("Error: the disk is full"));
    MainUI::addLog(2, QStringLiteral("warning: a warning"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return logText(window.get()).contains(QStringLiteral("a warning")); }, 5000));
    EXPECT_TRUE(logText(window.get()).contains(QStringLiteral("ERROR: the disk is full\nWARNING: a warning")))
        << logText(window.get()).toStdString();

    auto* table = child<QTableView>(window.get(), QStringLiteral("tvRows"));
    const QFontMetrics metrics(table->font());
    for (int c = 0; c < 2; ++c) {
        const QString text = row(window.get(), 0).value(c);
        EXPECT_GE(table->columnWidth(c), metrics.horizontalAdvance(text)) << text.toStdString();
    }
    EXPECT_GE(table->columnWidth(0), metrics.horizontalAdvance(QStringLiteral("Postgre_Status_1")));
    EXPECT_LE(table->columnWidth(2), 320) << "a long value does not take the whole table";
    EXPECT_GE(table->columnWidth(2), 200);

    press(window.get(), Qt::Key_Escape);
    EXPECT_EQ(waitForEnd(window.get(), 30000), 130);
    EXPECT_TRUE(progressText(window.get()).startsWith(QStringLiteral("Stopped: exit status 130; 1 row in, 1 row out")))
        << progressText(window.get()).toStdString();
    EXPECT_TRUE(logText(window.get()).contains(QStringLiteral("1 row in, 1 row out in "))) << logText(window.get()).toStdString();
}
