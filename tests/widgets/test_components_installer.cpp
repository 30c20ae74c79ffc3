// The client-components installer against a loopback download server:
// folders before and after, the messages the user gets, and the invitation.
#include "widgets/components_installer.h"
#include "widgets/installer_messages.h"

#include "download_server.h"
#include "support/qt_printers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <utility>
#include <vector>

namespace {

const QString kOracleArchivePath = QStringLiteral("/ODBC/ODBC_drivers_Oracle/OCI/oracle_oci_x64.zip");
const QString kPostgresArchivePath = QStringLiteral("/ODBC/ODBC_drivers_PostgreSQL/libpq/PostgreSQL_x64.zip");

using Files = QMap<QString, QByteArray>; // relative path -> content ("->target" for a link)

// Everything under a folder: files with their contents, folders as "name/".
Files snapshot(const QString& root)
{
    Files out;
    const QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = base.relativeFilePath(info.filePath());
        if (info.isSymLink()) {
            out.insert(name, "->" + QFile::encodeName(info.symLinkTarget()));
        } else if (info.isDir()) {
            out.insert(name + QLatin1Char('/'), QByteArray());
        } else {
            QFile f(info.filePath());
            f.open(QIODevice::ReadOnly);
            out.insert(name, f.readAll());
        }
    }
    return out;
}

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Makes an archive with Debian's zip from files (relative path -> content)
// written into a staging folder; zipArguments are the names to store, as zip
// is asked for them from the staging folder (all by default).
QByteArray makeZip(const Files& files, QStringList zipArguments = {}, const QStringList& options = {})
{
    QTemporaryDir stage;
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = stage.filePath(it.key());
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (it.value().startsWith("->")) {
            QFile::link(QString::fromUtf8(it.value().mid(2)), path);
            continue;
        }
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(it.value());
    }
    if (zipArguments.isEmpty())
        zipArguments = QStringList{QStringLiteral(".")};
    QProcess zip;
    zip.setWorkingDirectory(stage.filePath(QStringLiteral("work")));
    QDir().mkpath(zip.workingDirectory());
    zip.start(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-r")}
                                         + options + QStringList{stage.filePath("out.zip")} + zipArguments);
    EXPECT_TRUE(zip.waitForFinished(30000));
    EXPECT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
    return readFile(stage.filePath("out.zip"));
}

// Files staged under "work/", as makeZip stores names relative to it.
Files work(const Files& files)
{
    Files out;
    for (auto it = files.begin(); it != files.end(); ++it)
        out.insert(QStringLiteral("work/") + it.key(), it.value());
    return out;
}

const Files kOracleClient{{"libclntsh.so", "client 2"},
                          {"libclntshcore.so", "core 2"},
                          {"libociei.so", "data 2"},
                          {"network/admin/README", "tns files go here"}};

struct Message {
    QString title;
    QString text;
    bool operator==(const Message& o) const { return title == o.title && text == o.text; }
};

void PrintTo(const Message& m, std::ostream* os)
{
    *os << "{";
    PrintTo(m.title, os);
    *os << ", ";
    PrintTo(m.text, os);
    *os << "}";
}

class ComponentsInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("oracle"));
        QDir(root.path()).mkpath(QStringLiteral("app"));
        setInstallerMessageHook([this](QWidget* parent, const QString& title, const QString& text) {
            EXPECT_EQ(parent, &editor);
            messages.push_back({title, text});
        });
        QSettings("Dravik", "DravikOracle").clear();
    }
    void TearDown() override { setInstallerMessageHook(nullptr); }

    QString oracleFolder() const { return root.filePath(QStringLiteral("oracle")); }
    QString appFolder() const { return root.filePath(QStringLiteral("app")); }

    ComponentsPlan oraclePlan()
    {
        ComponentsPlan plan = oracleComponentsPlan();
        plan.folder = oracleFolder();
        plan.server = server.url();
        return plan;
    }
    ComponentsPlan postgresPlan()
    {
        ComponentsPlan plan = postgresComponentsPlan();
        plan.folder = appFolder();
        plan.server = server.url();
        return plan;
    }

    // Serves the archive and its published checksum.
    void publish(const QString& path, const QByteArray& archive)
    {
        server.serve(path, archive);
        server.serve(path + ".sha256", (sha256(archive) + "  " + path.section('/', -1) + "\n").toLatin1());
    }

    void writeFile(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QString manualText(const ComponentsPlan& plan) const
    {
        return QStringLiteral("ERROR: %1 Components are not installed.\n\nPlease unzip manually the zip file "
                              "downloaded from:\n  %2%3\ninside the directory:\n  %4")
            .arg(plan.product, server.url(), plan.downloadPath, plan.folder);
    }

    QTemporaryDir root;
    QWidget editor;
    DownloadServer server;
    std::vector<Message> messages;
};

TEST_F(ComponentsInstallerTest, OracleInstallationReplacesTheClientAndRemovesTheArchive)
{
    writeFile(oracleFolder() + "/libclntsh.so", "client 1");
    writeFile(oracleFolder() + "/tnsnames.ora", "kept");
    publish(kOracleArchivePath, makeZip(work(kOracleClient)));
    ASSERT_TRUE(server.start());

    installComponents(oraclePlan(), &editor);

    Files expected = kOracleClient;
    expected.insert("network/", QByteArray());
    expected.insert("network/admin/", QByteArray());
    expected.insert("tnsnames.ora", "kept");
    EXPECT_EQ(snapshot(oracleFolder()), expected);
    EXPECT_EQ(snapshot(root.path()).keys().filter(QRegExp("^[^/]*/?$")),
              QStringList({"app/", "oracle/"})) << "no unpack folder is left beside";
    EXPECT_EQ(messages, std::vector<Message>({
                            {"Downloading OCI Components", "OCI Components are now downloaded.\nUnzipping..."},
                            {"Installing OCI Components", "Success!\nOCI Components are installed."},
                        }));
    EXPECT_EQ(server.requests(), QStringList({kOracleArchivePath, kOracleArchivePath + ".sha256"}));
}

TEST_F(ComponentsInstallerTest, PostgresInstallationPutsTheLibraryInTheApplicationFolder)
{
    writeFile(appFolder() + "/dravik-run", "the host");
    publish(kPostgresArchivePath, makeZip(work({{"libpq.so.5", "libpq"}, {"libssl.so.3", "ssl"}})));
    ASSERT_TRUE(server.start());

    installComponents(postgresPlan(), &editor);

    EXPECT_EQ(snapshot(appFolder()),
              Files({{"dravik-run", "the host"}, {"libpq.so.5", "libpq"}, {"libssl.so.3", "ssl"}}));
    EXPECT_EQ(messages,
              std::vector<Message>({
                  {"Downloading PostgreSQL Components", "PostgreSQL Components are now downloaded.\nUnzipping..."},
                  {"Installing PostgreSQL Components", "SUCCESS: PostgreSQL Components are now installed..."},
              }));
}

TEST_F(ComponentsInstallerTest, MissingOracleFolderIsCreated)
{
    QDir(oracleFolder()).removeRecursively();
    publish(kOracleArchivePath, makeZip(work(kOracleClient)));
    ASSERT_TRUE(server.start());
    installComponents(oraclePlan(), &editor);
    EXPECT_TRUE(componentsPresent(oraclePlan()));
}

// Each way an installation can fail: its one message, and nothing changed.
TEST_F(ComponentsInstallerTest, FailuresLeaveTheFolderAsItWas)
{
    writeFile(oracleFolder() + "/libclntsh.so", "client 1");
    const QByteArray good = makeZip(work(kOracleClient));
    // Absolute names: zip stores none, so one is made by changing the first
    // byte of a stored name.
    QByteArray absolute = makeZip(work({{"Xtmp/evil.so", "x"}, {"libclntsh.so", "c"}}));
    absolute.replace("Xtmp/evil.so", "/tmp/evil.so");
    QByteArray backslashes = makeZip(work({{"xx/evil.so", "x"}}));
    backslashes.replace("xx/evil.so", "..\\evil.so");
    const QByteArray dotdot = makeZip(Files({{"work/libclntsh.so", "c"}, {"evil.so", "x"}}),
                                      {"libclntsh.so", "../evil.so"});
    const QByteArray link = makeZip(work({{"libclntsh.so", "->/etc/passwd"}}), {}, {"-y"});

    const QString title = "Downloading OCI Components";
    const QString unzipTitle = "Unzipping OCI Components";
    const QString notInstalled = "ERROR: OCI Components are not installed.\n\n";
    const QString refused = "\nThe archive was not unpacked.";

    server.serve("/missing-checksum/a.zip", good);
    server.serve("/wrong-checksum/a.zip", good);
    server.serve("/wrong-checksum/a.zip.sha256", QByteArray(64, 'a') + "  a.zip\n");
    server.serve("/empty-checksum/a.zip", good);
    server.serve("/empty-checksum/a.zip.sha256", "\n");
    publish("/pinned/a.zip", good);
    publish("/absolute/a.zip", absolute);
    publish("/backslashes/a.zip", backslashes);
    publish("/dotdot/a.zip", dotdot);
    publish("/link/a.zip", link);
    publish("/not-a-zip/a.zip", "just some bytes, no archive");
    server.serve("/stall/a.zip", good, 100);
    ASSERT_TRUE(server.start());
    const QString host = server.url();

    struct Case {
        const char* name;
        QString path;
        std::function<void(ComponentsPlan&)> change;
        Message message;
    };
    const auto manual = [&](const QString& path) {
        return Message{title, notInstalled + "Please unzip manually the zip file downloaded from:\n  " + host + path
                                  + "\ninside the directory:\n  " + oracleFolder()};
    };
    const QString outside = "The downloaded archive holds an entry that would be written outside the directory\n  "
        + oracleFolder() + ":\n  ";
    const Case cases[] = {
        {"failed download", "/no/such/archive.zip", nullptr, manual("/no/such/archive.zip")},
        {"curl that does not start", "/pinned/a.zip",
         [](ComponentsPlan& p) { p.curlProgram = "/nonexistent/curl"; }, manual("/pinned/a.zip")},
        {"download that stalls", "/stall/a.zip", [](ComponentsPlan& p) { p.downloadTimeoutMs = 1500; },
         manual("/stall/a.zip")},
        {"missing checksum", "/missing-checksum/a.zip", nullptr,
         {title, notInstalled + "No checksum for the archive could be downloaded from:\n  " + host
                     + "/missing-checksum/a.zip.sha256" + refused}},
        {"empty checksum file", "/empty-checksum/a.zip", nullptr,
         {title, notInstalled + "No checksum for the archive could be downloaded from:\n  " + host
                     + "/empty-checksum/a.zip.sha256" + refused}},
        {"wrong checksum", "/wrong-checksum/a.zip", nullptr,
         {title, notInstalled + "The downloaded archive does not match the checksum published with it:\n  expected "
                     + QString(64, 'a') + "\n  found    " + sha256(good) + refused}},
        {"pinned checksum differs", "/pinned/a.zip",
         [](ComponentsPlan& p) { p.pinnedSha256 = QString(64, 'B'); },
         {title, notInstalled + "The downloaded archive does not match the checksum set in 'oracleComponentsSha256' in:\n  "
                     + oraclePlan().settingsFile + "\n  expected " + QString(64, 'b') + "\n  found    "
                     + sha256(good) + refused}},
        {"absolute entry", "/absolute/a.zip", nullptr, {unzipTitle, notInstalled + outside + "/tmp/evil.so" + refused}},
        {"backslash entry", "/backslashes/a.zip", nullptr,
         {unzipTitle, notInstalled + outside + "..\\evil.so" + refused}},
        {"dot-dot entry", "/dotdot/a.zip", nullptr, {unzipTitle, notInstalled + outside + "../evil.so" + refused}},
        {"symbolic link", "/link/a.zip", nullptr, {unzipTitle, notInstalled + outside + "libclntsh.so" + refused}},
        {"not an archive", "/not-a-zip/a.zip", nullptr,
         {unzipTitle, notInstalled + "The downloaded file is not a usable zip archive: it is not a zip archive."
                          + refused}},
    };
    for (const Case& c : cases) {
        const Files before = snapshot(root.path());
        ComponentsPlan plan = oraclePlan();
        plan.downloadPath = c.path;
        if (c.change)
            c.change(plan);
        messages.clear();
        installComponents(plan, &editor);
        EXPECT_EQ(messages, std::vector<Message>({c.message})) << c.name;
        EXPECT_EQ(snapshot(root.path()), before) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists("/tmp/evil.so"));
}

TEST_F(ComponentsInstallerTest, PostgresCurlThatDoesNotStartHasItsOwnMessage)
{
    ASSERT_TRUE(server.start());
    ComponentsPlan plan = postgresPlan();
    plan.curlProgram = appFolder() + "/no-curl-here";
    const Files before = snapshot(root.path());
    installComponents(plan, &editor);
    EXPECT_EQ(messages, std::vector<Message>({{"Download PostgreSQL Components",
                                               "ERROR: cannot download PostgreSQL Components using curl.\n"}}));
    EXPECT_EQ(snapshot(root.path()), before);
}

TEST_F(ComponentsInstallerTest, ArchiveWithoutTheClientStaysForAManualInstallation)
{
    const QByteArray archive = makeZip(work({{"readme.txt", "wrong archive"}}));
    publish(kOracleArchivePath, archive);
    ASSERT_TRUE(server.start());
    const ComponentsPlan plan = oraclePlan();
    installComponents(plan, &editor);
    EXPECT_EQ(messages, std::vector<Message>({
                            {"Downloading OCI Components", "OCI Components are now downloaded.\nUnzipping..."},
                            {"Downloading OCI Components", manualText(plan)},
                        }));
    EXPECT_EQ(snapshot(oracleFolder()), Files({{"oci.zip", archive}}));
}

TEST_F(ComponentsInstallerTest, UnzipThatFailsHalfwayChangesNoLibrary)
{
    writeFile(oracleFolder() + "/libclntsh.so", "client 1");
    const QByteArray archive = makeZip(work(kOracleClient));
    publish(kOracleArchivePath, archive);
    ASSERT_TRUE(server.start());
    // Writes the client's files, cut short, and fails (as on a full disk).
    const QString unzip = root.filePath("unzip");
    writeFile(unzip, "#!/bin/sh\nfor f in libclntsh.so libclntshcore.so libociei.so; do printf cut > \"$5/$f\"; done\n"
                     "exit 50\n");
    QFile::setPermissions(unzip, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ComponentsPlan plan = oraclePlan();
    plan.unzipProgram = unzip;
    installComponents(plan, &editor);
    EXPECT_EQ(messages, std::vector<Message>({
                            {"Downloading OCI Components", "OCI Components are now downloaded.\nUnzipping..."},
                            {"Downloading OCI Components", manualText(plan)},
                        }));
    EXPECT_EQ(snapshot(oracleFolder()), Files({{"libclntsh.so", "client 1"}, {"oci.zip", archive}}));
    EXPECT_EQ(snapshot(root.path()).keys().filter(QRegExp("^[^/]*/?$")), QStringList({"app/", "oracle/", "unzip"}));
}

TEST_F(ComponentsInstallerTest, FileInTheWayOfAFolderStopsBeforeAnythingMoves)
{
    writeFile(oracleFolder() + "/libclntsh.so", "client 1");
    writeFile(oracleFolder() + "/network", "a file, not a folder");
    const QByteArray archive = makeZip(work(kOracleClient));
    publish(kOracleArchivePath, archive);
    ASSERT_TRUE(server.start());
    const ComponentsPlan plan = oraclePlan();
    installComponents(plan, &editor);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], (Message{"Downloading OCI Components",
                                    manualText(plan) + "\n\nThe unpacked files could not be put in place: '"
                                        + oracleFolder() + "/network' is in the way of a folder."}));
    EXPECT_EQ(snapshot(oracleFolder()), Files({{"libclntsh.so", "client 1"},
                                               {"network", "a file, not a folder"},
                                               {"oci.zip", archive}}));
}

TEST_F(ComponentsInstallerTest, ServerComesFromTheSettingsAndMustBeAPlainAddress)
{
    ComponentsPlan plan = oracleComponentsPlan();
    EXPECT_TRUE(plan.server.isEmpty()) << "no built-in download server";
    plan.folder = oracleFolder();
    installComponents(plan, &editor);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, QStringLiteral("Downloading OCI Components"));
    EXPECT_TRUE(messages[0].text.startsWith("ERROR: OCI Components are not installed.\n\nNo download server is set."))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.endsWith(plan.settingsFile));

    for (const char* bad : {"-o/tmp/x", "file:///etc", "https://host/path", "https://user@host", "ftp://host"}) {
        QSettings("Dravik", "DravikOracle").setValue("componentsServer", bad);
        messages.clear();
        installComponents(oracleComponentsPlan(), &editor);
        ASSERT_EQ(messages.size(), 1u) << bad;
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("The download server '%1' is not a plain address").arg(bad)))
            << messages[0].text.toStdString();
    }
    QSettings settings("Dravik", "DravikOracle");
    settings.setValue("componentsServer", "https://downloads.example.com/");
    settings.setValue("postgresComponentsSha256", "ABC");
    EXPECT_EQ(postgresComponentsPlan().url(),
              QStringLiteral("https://downloads.example.com/ODBC/ODBC_drivers_PostgreSQL/libpq/PostgreSQL_x64.zip"));
    EXPECT_EQ(postgresComponentsPlan().pinnedSha256, QStringLiteral("ABC"));
    EXPECT_TRUE(oracleComponentsPlan().pinnedSha256.isEmpty());
}

TEST_F(ComponentsInstallerTest, InvitationOffersUpdateOnlyWhenEveryProbeFileIsThere)
{
    const QString head = "<html><b>Please, <a href=\"download\"><span style=\"text-decoration: underline; "
                         "color:#0000ff;\">click here</span></a> to download &amp; ";
    const QString oracleTail = " the Additional Components<br/>required to run the Oracle OCI connection.</b>";
    const QString postgresTail = " the Additional<br/>Components required to run the PostgreSQL connection.</b><br/>";

    EXPECT_EQ(invitationText(oraclePlan()), head + "install" + oracleTail);
    writeFile(oracleFolder() + "/libclntsh.so", "c");
    writeFile(oracleFolder() + "/libclntshcore.so", "c");
    EXPECT_EQ(invitationText(oraclePlan()), head + "install" + oracleTail);
    writeFile(oracleFolder() + "/libociei.so", "c");
    EXPECT_EQ(invitationText(oraclePlan()), head + "update" + oracleTail);
    QFile::remove(oracleFolder() + "/libclntsh.so");
    EXPECT_EQ(invitationText(oraclePlan()), head + "install" + oracleTail);

    EXPECT_EQ(invitationText(postgresPlan()), head + "install" + postgresTail);
    writeFile(appFolder() + "/libpq.so.5", "pq");
    EXPECT_EQ(invitationText(postgresPlan()), head + "update" + postgresTail);
}

} // namespace
