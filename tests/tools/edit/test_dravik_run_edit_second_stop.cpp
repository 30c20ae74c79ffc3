// A second Stop in the editing window ends a writer's wait for the server's
// answer, as a second Ctrl-C does on the command line: upsertClickHouse gives
// the batch on its way up with its warning and the run ends.
#include "edit_window_driver.h"

#include "clickhouse/clickhouse_test_server.h"

#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace editdriver;

TEST(DravikRunEditSecondStop, ASecondStopEndsTheWritersWait)
{
    REQUIRE_CLICKHOUSE_SERVER();
    const QString table = QStringLiteral("edit_second_stop_%1").arg(QCoreApplication::applicationPid());
    chtest::query("CREATE TABLE " + table.toUtf8() + " (id UInt32, name String) ENGINE = Memory");
    const QUrl server(chtest::serverUrl());
    // Answers after two inserts are held back: the third batch waits.
    QProcess proxy;
    proxy.start(QStringLiteral("python3"), {QStringLiteral(DRAVIK_SOURCE_DIR "/tests/tools/stalling_proxy.py"),
                                            server.host(), QString::number(server.port()), QStringLiteral("2")});
    ASSERT_TRUE(proxy.waitForStarted());
    ASSERT_TRUE(proxy.waitForReadyRead(20000));
    const QByteArray port = proxy.readLine().trimmed();
    ASSERT_FALSE(port.isEmpty());

    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("write.xml"));
    write(doc, "<document>\n<upsertClickHouse version='3.61' url='http://127.0.0.1:" + port
                   + "' login='default' bufferSize='1' retry='0' table='" + table.toUtf8()
                   + "'>\n  <updateCols></updateCols>\n</upsertClickHouse>\n</document>\n");
    // Rows through a named pipe held open: the input never ends by itself.
    const QString fifo = dir.filePath(QStringLiteral("rows.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ::fcntl(writer, F_SETFL, O_NONBLOCK);
    QByteArray input = "id:integer,name\n";
    for (int i = 1; i <= 200000; ++i)
        input += QByteArray::number(i) + ",name of row " + QByteArray::number(i) + '\n';
    {
        Opened window(doc);
        window->runPanel()->setInputPath(fifo);
        press(window.get(), Qt::Key_R, Qt::ControlModifier);
        // Feed the pipe until the proxy holds an answer back.
        QByteArray held;
        qint64 sent = 0;
        QElapsedTimer feeding;
        feeding.start();
        while (!held.contains("held") && feeding.elapsed() < 60000) {
            if (sent < input.size()) {
                const ssize_t n = ::write(writer, input.constData() + sent, size_t(input.size() - sent));
                if (n > 0)
                    sent += n;
            }
            QTest::qWait(20);
            held += proxy.readAllStandardOutput();
        }
        ASSERT_TRUE(held.contains("held")) << logText(window.get()).toStdString();
        QTest::qWait(300);

        press(window.get(), Qt::Key_Escape);
        // The writer waits for the answer of the batch on its way.
        QTest::qWait(1500);
        EXPECT_TRUE(window->runPanel()->running()) << logText(window.get()).toStdString();
        press(window.get(), Qt::Key_Escape);
        EXPECT_EQ(waitForEnd(window.get(), 20000), 130) << logText(window.get()).toStdString();
        EXPECT_TRUE(logText(window.get()).contains(
            QStringLiteral("upsertClickHouse: no answer came for the batch of input rows ")))
            << logText(window.get()).toStdString();
    }
    ::close(writer);
    proxy.kill();
    proxy.waitForFinished();
    chtest::query("DROP TABLE " + table.toUtf8());
}
