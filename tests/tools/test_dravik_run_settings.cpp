// Where dravik-run keeps the user settings of the plug-in: under the
// organisation and application names the README gives, never under Qt's
// "Unknown Organization".
#include "dravik_run_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

using namespace dravikrun;

// Opening an editor with an SQL text writes the highlighter's colours and word
// lists back; they land in Dravik/sql.syntax.conf of the configuration folder.
TEST(DravikRunSettings, SqlEditorSettingsLandAtTheDocumentedPath)
{
    Workspace w;
    const QString config = w.path("config");
    ASSERT_TRUE(QDir().mkpath(config));
    w.environment.insert("HOME", w.path("home"));
    w.environment.insert("XDG_CONFIG_HOME", config);
    w.environment.insert("QT_QPA_PLATFORM", "offscreen");
    w.write("doc.xml", "<document><Postgres version='2.46'><sql>select 1</sql></Postgres></document>\n");

    QProcess editor;
    editor.setWorkingDirectory(w.path(""));
    editor.setProcessEnvironment(w.environment);
    editor.start(programPath(), {"--edit", "doc.xml"});
    ASSERT_TRUE(editor.waitForStarted());
    const QString documented = config + "/Dravik/sql.syntax.conf";
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(documented) && waited.elapsed() < 30000 && editor.state() == QProcess::Running)
        QThread::msleep(50);
    // Settings are written as the editor opens: the window is no longer needed.
    editor.kill();
    editor.waitForFinished();

    EXPECT_TRUE(QFileInfo::exists(documented)) << "files under the configuration folder: "
                                               << QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                                                      .join(", ")
                                                      .toStdString();
    QFile f(documented);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("keyword")) << "no highlighter setting in " << documented.toStdString();
    EXPECT_FALSE(QFileInfo::exists(config + "/Unknown Organization"));
}
