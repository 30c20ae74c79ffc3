// A failed server attach makes OCI unusable for the rest of the process:
// every later run of either Oracle action fails at init and asks for the
// message box, which is queued to the GUI thread. The flag never clears, so
// this program holds only these tests, in this order.
#include "oci_test_db.h"

#include "oracle/oci_library.h"
#include "oracle/oci_message.h"

#include "support/qt_printers.h"

#include <QCoreApplication>

using namespace harness;

namespace {

struct Box {
    QString title;
    QString text;
};

QVector<Box>& boxes()
{
    static QVector<Box> list;
    return list;
}

} // namespace

TEST(OciUnstable, AWrongConnectStringMakesOciUnstable)
{
    setOciMessageBoxHook([](const QString& title, const QString& text) { boxes().append({title, text}); });
    ocitest::Database db;
    ActionHarness h;
    auto r = ocitest::reader(&h.params, db, "SELECT 1 FROM dual");
    r->connection.connString = db.dir.filePath("no such database.db");
    const RunResult result = h.run(r.get());
    EXPECT_EQ(result.initResult, 0);
    EXPECT_TRUE(result.hasError);
    EXPECT_EQ(result.runStatus, int(GlobalParameters::Failed));
    const QStringList errors = result.logTexts(1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("OCI FAILED: OCIServerAttach(): Wrong connection string: ORA-12154"))
        << errors[0].toStdString();
    EXPECT_TRUE(result.logTexts(3).contains("The OCI connection is now instable. Please close Dravik and restart-it "
                                            "again to restore OCI connectivity."));
    EXPECT_TRUE(ociUnstable());
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes().isEmpty());
}

TEST(OciUnstable, EveryLaterRunFailsAtInitAndAsksForTheBox)
{
    ASSERT_TRUE(ociUnstable());
    ocitest::Database db("CREATE TABLE t (k NUMBER(3));\n");
    ActionHarness h;
    h.setInput({textColumn("k")}, {{text("1")}});
    std::unique_ptr<ActionItem> actions[] = {ocitest::reader(&h.params, db, "SELECT k FROM t"),
                                             ocitest::writer(&h.params, db, "t")};
    for (auto& action : actions) {
        SCOPED_TRACE(action->getName());
        boxes().clear();
        const RunResult result = h.run(action.get());
        EXPECT_EQ(result.initResult, 1);
        EXPECT_TRUE(result.hasError);
        EXPECT_EQ(result.runStatus, int(GlobalParameters::Failed));
        EXPECT_TRUE(result.logTexts(1).isEmpty()) << ocitest::levelTexts(result).toStdString();
        // The box is not shown while the action runs: it waits for the GUI
        // thread's event loop.
        EXPECT_TRUE(boxes().isEmpty());
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_EQ(boxes()[0].title, "OCI Initialization Error");
        EXPECT_EQ(boxes()[0].text,
                  "ERROR: OCI connection is instable.\nPlease re-start Dravik before connecting again to Oracle");
    }
    EXPECT_EQ(db.run("SELECT count(*) FROM t;"), "0\n");
    setOciMessageBoxHook(nullptr);
}
