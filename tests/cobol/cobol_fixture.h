// What the readCobol tests share: a folder for FDD, copybook and data files,
// runs of the action on an FDD file, the component's count of live objects,
// and COBOL programs compiled and run with GnuCOBOL.
#pragma once

#include "cobol/cobol_component.h"
#include "cobol/cobol_reader.h"
#include "cobol/com/com_runtime.h"
#include "support/action_documents.h"
#include "support/action_harness.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace cobolfixture {

// Objects the component has made and not yet seen released.
inline long liveObjects()
{
    void* library = dlopen(QFile::encodeName(componentLibraryPath(cobolcomponent::kReaderClass)).constData(),
                           RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return -1;
    auto count = reinterpret_cast<long (*)()>(dlsym(library, "CobolAccessLiveObjects"));
    const long n = count ? count() : -1;
    dlclose(library);
    return n;
}

class CobolTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    void TearDown() override { EXPECT_EQ(liveObjects(), 0) << "objects of the component were not released"; }

    QString path(const QString& name) const { return folder.filePath(name); }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // An FDD file "t.fdd" for data.dat and rec.cpy, with more lines after.
    void writeFdd(const QByteArray& organization = "fixed", const QByteArray& alphabet = "ascii",
                  const QByteArray& more = QByteArray())
    {
        write("t.fdd", "data = data.dat\norganization = " + organization + "\nalphabet = " + alphabet +
                           "\ncopybook = rec.cpy\n" + more);
    }

    harness::RunResult runFdd(const QString& fdd = QStringLiteral("t.fdd"), bool trim = true)
    {
        CobolReader action(XMLNode::emptyNode(), &h.params);
        action.fileName = path(fdd);
        action.trim = trim;
        return h.run(&action);
    }

    QTemporaryDir folder;
    harness::ActionHarness h;
};

// Compiles source (a main program) with cobc in dir and runs it there; its
// standard output, or a test failure.
inline QByteArray compileAndRun(const QString& dir, const QByteArray& source, const QStringList& flags = {})
{
    QFile f(dir + "/prog.cob");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(source);
    f.close();
    QProcess cobc;
    cobc.setWorkingDirectory(dir);
    cobc.setProcessChannelMode(QProcess::MergedChannels);
    cobc.start("cobc", QStringList{"-x", "-o", "prog"} + flags + QStringList{"prog.cob"});
    if (!cobc.waitForFinished(120000) || cobc.exitCode() != 0) {
        ADD_FAILURE() << "cobc failed: " << cobc.readAll().toStdString();
        return QByteArray();
    }
    QProcess prog;
    prog.setWorkingDirectory(dir);
    prog.start(dir + "/prog", QStringList());
    if (!prog.waitForFinished(60000) || prog.exitCode() != 0) {
        ADD_FAILURE() << "the COBOL program failed: " << prog.readAllStandardError().toStdString();
        return QByteArray();
    }
    return prog.readAllStandardOutput();
}

} // namespace cobolfixture
