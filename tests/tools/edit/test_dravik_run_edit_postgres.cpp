// Runs from dravik-run's editing window against the private PostgreSQL
// server: an action added through the menu and filled in its editor, its
// rows in the table, Stop of a long write whose statuses match the table
// written, and a run of millions of rows that keeps the window free.
#include "edit_window_driver.h"

#include "postgres/pg_test_server.h"
#include "support/editor_probe.h"

#include "host/update_class_widget.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>

using namespace editdriver;

namespace {

QString tableName(const char* suffix)
{
    return QStringLiteral("edit_window_%1_%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(suffix));
}

void typeInto(QWidget* editor, const char* name, const QString& text)
{
    QWidget* field = editor->findChild<QWidget*>(QLatin1String(name));
    ASSERT_NE(field, nullptr) << name;
    editorprobe::showTabOf(field);
    field->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(field))
        text->selectAll();
    QTest::keyClicks(field, text);
}

// The connection fields of a PostgreSQL editor filled as a user types them.
void typeConnection(QWidget* editor)
{
    const pgtest::Server& s = pgtest::server();
    typeInto(editor, "leHost", s.host());
    typeInto(editor, "lePort", s.port());
    typeInto(editor, "leDBName", s.db());
    typeInto(editor, "leLogin", s.user());
    typeInto(editor, "lePassword", s.password());
}

QByteArray connection()
{
    const pgtest::Server& s = pgtest::server();
    return QStringLiteral(" host='%1' port='%2' db='%3' login='%4' password='%5' ep='0'")
        .arg(s.host(), s.port(), s.db(), s.user(), s.password())
        .toUtf8();
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace

TEST(DravikRunEditPostgres, AQueryAddedThroughTheMenuShowsItsRows)
{
    ASSERT_TRUE(pgtest::server().error.isEmpty()) << pgtest::server().error.toStdString();
    QTemporaryDir dir;
    Opened window(dir.filePath(QStringLiteral("new.xml")));
    addThroughMenu(window.get(), QStringLiteral("Postgres"));
    QWidget* editor = window->editor(0);
    typeConnection(editor);
    typeInto(editor, "pteQuery", QStringLiteral("SELECT g AS n, 'row ' || g AS label FROM generate_series(1, 3) g"));
    EXPECT_EQ(runWithKeys(window.get()), 0) << logText(window.get()).toStdString();
    EXPECT_EQ(columns(window.get()), (QStringList{"n", "label"}));
    ASSERT_EQ(rows(window.get())->rowCount(), 3);
    EXPECT_EQ(row(window.get(), 0), (QStringList{"1", "row 1"}));
    EXPECT_EQ(row(window.get(), 2), (QStringList{"3", "row 3"}));
    EXPECT_TRUE(progressText(window.get()).startsWith(QStringLiteral("Done: exit status 0; 0 rows in, 3 rows out")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.xml")))); // run, not saved

    // A wrong query fails the run with the server's message in the log.
    typeInto(editor, "pteQuery", QStringLiteral("SELECT no_such_column FROM generate_series(1, 3) g"));
    EXPECT_EQ(runWithKeys(window.get()), 1);
    EXPECT_TRUE(logText(window.get()).contains(QStringLiteral("no_such_column"))) << logText(window.get()).toStdString();
    EXPECT_TRUE(progressText(window.get()).startsWith(QStringLiteral("Failed: exit status 1")));
}

// Stop in the middle of a write: every row the table shows as written is in
// the server's table, and no other row is.
TEST(DravikRunEditPostgres, StopALongWriteAndTheStatusesMatchTheTable)
{
    const pgtest::Server& s = pgtest::server();
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    const QString table = tableName("stop");
    s.psqlAs(s.user(), s.password(), s.db(),
             QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1 (n integer PRIMARY KEY)").arg(table));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    // Rows come slowly from the reader, so that the stop lands in the middle.
    write(path, "<document fileVersion='4.11'>\n<Postgres version='4.02' operation='1'" + connection()
                    + ">\n<sql>SELECT g AS n FROM generate_series(1, 1000000) g WHERE pg_sleep(0.002) IS NOT NULL</sql>\n"
                      "</Postgres>\n<upsertPostgre version='2.46' operation='0'"
                    + connection() + " table='" + table.toUtf8()
                    + "'>\n<keyCols></keyCols>\n<updateCols></updateCols>\n</upsertPostgre>\n</document>\n");
    Opened window(path);
    child<QSpinBox>(window.get(), QStringLiteral("sbRowsShown"))->setValue(100000); // every row passed on
    press(window.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(window.get())->rowCount() >= 20; }, 60000))
        << logText(window.get()).toStdString();
    press(window.get(), Qt::Key_Escape);
    EXPECT_EQ(waitForEnd(window.get(), 60000), 130) << logText(window.get()).toStdString();

    EXPECT_EQ(columns(window.get()), (QStringList{"n", "Postgre_Status_1"}));
    QSet<QString> written;
    for (int r = 0; r < rows(window.get())->rowCount(); ++r) {
        const QStringList cells = row(window.get(), r);
        if (cells.value(1) == QLatin1String("OK"))
            written.insert(cells.value(0));
    }
    EXPECT_GE(written.size(), 1);
    const QStringList stored = s.psqlAs(s.user(), s.password(), s.db(),
                                        QStringLiteral("SELECT n FROM %1 ORDER BY n").arg(table))
                                   .split('\n', Qt::SkipEmptyParts);
    const QSet<QString> storedSet(stored.begin(), stored.end());
    EXPECT_TRUE(storedSet == written) << "stored, not shown as written: "
                                      << QStringList((storedSet - written).values()).join(' ').toStdString()
                                      << "; shown as written, not stored: "
                                      << QStringList((written - storedSet).values()).join(' ').toStdString() << "\n"
                                      << logText(window.get()).toStdString();
    EXPECT_LT(stored.size(), 1000000);
    s.psqlAs(s.user(), s.password(), s.db(), QStringLiteral("DROP TABLE %1").arg(table));
}

// Millions of rows: the window goes on drawing the progress while they come,
// holds only the rows it shows and counts the others.
TEST(DravikRunEditPostgres, MillionsOfRowsKeepTheWindowFreeAndTheTableBounded)
{
    ASSERT_TRUE(pgtest::server().error.isEmpty()) << pgtest::server().error.toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    write(path, "<document fileVersion='4.11'>\n<Postgres version='4.02' operation='1'" + connection()
                    + ">\n<sql>SELECT g AS n, md5(g::text) AS h FROM generate_series(1, 3000000) g</sql>\n"
                      "</Postgres>\n</document>\n");
    Opened window(path);
    const long before = residentKiB();
    long peak = before;
    QSet<QString> progressShown;
    press(window.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            progressShown.insert(progressText(window.get()));
            peak = std::max(peak, residentKiB());
            return !window->runPanel()->running();
        },
        300000));
    EXPECT_EQ(window->runPanel()->lastExitStatus(), 0) << logText(window.get()).toStdString();
    EXPECT_GE(progressShown.size(), 3); // the progress moved while the rows came
    EXPECT_EQ(rows(window.get())->rowCount(), 1000);
    EXPECT_EQ(row(window.get(), 999).value(0), QStringLiteral("1000"));
    EXPECT_EQ(child<QLabel>(window.get(), QStringLiteral("lblRows"))->text(),
              QStringLiteral("The first 1,000 of 3,000,000 rows"));
    EXPECT_TRUE(progressText(window.get()).contains(QStringLiteral("3,000,000 rows out")));
#if !defined(__SANITIZE_ADDRESS__)
    // Holding every row as text would take well over a gigabyte.
    EXPECT_LT(peak - before, 400L * 1024) << "KiB";
#endif
}

// After a query, the writer's key columns: before any run nothing is known
// and the key is typed in; after the run the query's columns are offered,
// and OK keeps the key.
TEST(DravikRunEditPostgres, KeyColumnsAfterAQueryAreTypedThenOfferedFromTheRun)
{
    const pgtest::Server& s = pgtest::server();
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    const QString table = tableName("keys");
    s.psqlAs(s.user(), s.password(), s.db(),
             QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1 (id integer PRIMARY KEY, name text);"
                            "INSERT INTO %1 VALUES (1, 'old')")
                 .arg(table));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    write(path, "<document fileVersion='4.11'>\n<Postgres version='4.02'" + connection()
                    + ">\n<sql>SELECT 1 AS id, 'new' AS name</sql>\n</Postgres>\n"
                      "<upsertPostgre version='2.46' operation='5'"
                    + connection() + " table='" + table.toUtf8()
                    + "'>\n<keyCols></keyCols>\n<updateCols></updateCols>\n</upsertPostgre>\n</document>\n");
    Opened window(path);
    window->tabs()->setCurrentIndex(1);
    auto* keys = child<QPushButton>(window->editor(1), QStringLiteral("pbPrimaryKeys"));
    editorprobe::showTabOf(keys);
    QStringList offered;
    whenModal<QDialog>([&offered](QDialog* dialog) {
        auto* list = child<QListWidget>(dialog, QStringLiteral("lwColumns"));
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        auto* edit = child<QLineEdit>(dialog, QStringLiteral("leColumnName"));
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("id"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Return); // the second Return is OK's
    });
    QTest::mouseClick(keys, Qt::LeftButton);
    EXPECT_EQ(offered, QStringList());
    EXPECT_EQ(keys->text(), QStringLiteral("id"));

    EXPECT_EQ(runWithKeys(window.get()), 0) << logText(window.get()).toStdString();
    EXPECT_EQ(s.psqlAs(s.user(), s.password(), s.db(), QStringLiteral("SELECT name FROM %1").arg(table)).trimmed(),
              QStringLiteral("new"));

    QString origin;
    QStringList checked;
    offered.clear();
    whenModal<QDialog>([&](QDialog* dialog) {
        auto* list = child<QListWidget>(dialog, QStringLiteral("lwColumns"));
        for (int i = 0; i < list->count(); ++i) {
            offered << list->item(i)->text();
            if (list->item(i)->checkState() == Qt::Checked)
                checked << list->item(i)->text();
        }
        origin = child<QLabel>(dialog, QStringLiteral("lblColumnsOrigin"))->text();
        QTest::mouseClick(child<QDialogButtonBox>(dialog, QStringLiteral("buttons"))->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    QTest::mouseClick(keys, Qt::LeftButton);
    EXPECT_EQ(offered, (QStringList{"id", "name"}));
    EXPECT_EQ(checked, QStringList{"id"});
    EXPECT_TRUE(origin.contains(QLatin1String("1: Postgres")) && origin.contains(QLatin1String("last run")))
        << origin.toStdString();
    EXPECT_EQ(keys->text(), QStringLiteral("id"));
    s.psqlAs(s.user(), s.password(), s.db(), QStringLiteral("DROP TABLE %1").arg(table));
}

// The guide's pictures of the window: a real document (its connection from
// host variables, as the examples have it), during a real run and after it.
TEST(DravikRunEditPostgres, TheGuidesPicturesOfARun)
{
    const pgtest::Server& s = pgtest::server();
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    // A plain name, as a user's table has (the server's tests run one at a
    // time).
    const QString table = QStringLiteral("orders");
    s.psqlAs(s.user(), s.password(), s.db(),
             QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1 (id integer PRIMARY KEY, customer text, "
                            "amount numeric, ordered date)")
                 .arg(table));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orders.xml"));
    const QByteArray connection =
        " host='${PGHOST}' port='${PGPORT}' db='${PGDATABASE}' login='${PGUSER}' password='${PGPASSWORD}' ep='0'";
    write(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<document fileVersion='4.11'>\n"
                "<Postgres version='4.02' operation='1'" + connection + ">\n<sql>SELECT g AS id, 'customer ' || (g % 97) AS "
                "customer,\n       (g * 7 % 100) + 0.99 AS amount,\n       date '2024-01-01' + g % 365 AS ordered\n"
                "FROM generate_series(1, 3000) g\nWHERE pg_sleep(0.001) IS NOT NULL</sql>\n</Postgres>\n"
                "<upsertPostgre version='2.46' rowSetBufferSize='500' operation='0'" + connection
                + " table='${TABLE}'>\n<keyCols></keyCols>\n<updateCols></updateCols>\n</upsertPostgre>\n"
                  "</document>\n");
    Opened window(path);
    window.parameters.variables = {{"PGHOST", s.host()},         {"PGPORT", s.port()},
                                   {"PGDATABASE", s.db()},       {"PGUSER", s.user()},
                                   {"PGPASSWORD", s.password()}, {"TABLE", table}};
    // A window on a usual desktop screen, the editors at their own height.
    window->resize(1150, 960);
    QApplication::processEvents();
    auto* split = child<QSplitter>(window.get(), QStringLiteral("windowSplit"));
    const int editorHeight = window->editor(1)->sizeHint().height() + window->tabs()->tabBar()->height() + 12;
    split->setSizes({editorHeight, split->height() - editorHeight});
    QApplication::processEvents();

    press(window.get(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(window.get())->rowCount() >= 300; }, 60000))
        << logText(window.get()).toStdString();
    ASSERT_TRUE(window->runPanel()->running());
    screenshot(window.get(), "during_run");
    EXPECT_EQ(waitForEnd(window.get(), 120000), 0) << logText(window.get()).toStdString();
    window->tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    screenshot(window.get(), "after_run");
    EXPECT_TRUE(progressText(window.get()).startsWith(QStringLiteral("Done: exit status 0; 0 rows in, 3,000 rows out")))
        << progressText(window.get()).toStdString();
    EXPECT_EQ(columns(window.get()), (QStringList{"id", "customer", "amount", "ordered", "Postgre_Status_1"}));
    EXPECT_EQ(s.psqlAs(s.user(), s.password(), s.db(), QStringLiteral("SELECT count(*) FROM %1").arg(table)).trimmed(),
              QStringLiteral("3000"));
    EXPECT_FALSE(window->hasUnsavedChanges());
    s.psqlAs(s.user(), s.password(), s.db(), QStringLiteral("DROP TABLE %1").arg(table));
}
