// The client-components installer against a loopback download server:
// folders before and after, the messages the user gets, and the invitation.
#include "widgets/components_installer.h"
#include "widgets/installer_messages.h"

#include "download_server.h"
#include "support/qt_printers.h"
#include "zip_bytes.h"
#include "oracle/oci_client_probe.h"
#include "postgres/libpq_client_probe.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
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

// The archive paths on the download server, without host or port. The tests publish under these
// names, while a plan brings its own download path, so the two must agree: a difference would end
// in a 404. The checksum is asked for at the same path with ".sha256" added.
const QString kOracleArchivePath = QStringLiteral("/ODBC/ODBC_drivers_Oracle/OCI/oracle_oci_x64.zip");
const QString kPostgresArchivePath = QStringLiteral("/ODBC/ODBC_drivers_PostgreSQL/libpq/PostgreSQL_x64.zip");

using Files = QMap<QString, QByteArray>; // relative path -> content ("->target" for a link)

// Everything under a folder: files with their contents, folders as "name/".
Files snapshot(const QString& root)
{
    // A QMap keeps its keys sorted, so two snapshots compare equal whatever order the file system
    // lists its entries in, and keys() can be compared with a sorted list.
    Files out;
    const QDir base(root);
    // Hidden and System are needed to see dot files and links whose target is gone; without them
    // leftovers of that kind would not show. FollowSymlinks is not given, so the walk does not
    // enter a folder through a link.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = base.relativeFilePath(info.filePath());
        // The link test has to come first: isDir() and open() follow a link, so a link to a folder
        // would be recorded as a folder and a link to a file as a copy of its target.
        if (info.isSymLink()) {
            out.insert(name, "->" + QFile::encodeName(info.symLinkTarget()));
        } else if (info.isDir()) {
            // The slash tells an empty folder from an empty file, as both have empty content. The
            // tests that list only the top level rely on it too: they expect "app/" and "oracle/".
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
    // Lower-case hex, 64 characters. The expected messages compare against this form, so the
    // installer has to report the digest it found in lower case as well.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A file that cannot be opened gives an empty array, not a test failure, so a missing library
// shows up later as a mismatch or as a client that is refused.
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
    // The stage holds "work/", which zip runs in, and out.zip beside it. Since the output lies
    // outside "work/", zipping "." does not pick up the archive itself. Files keyed outside
    // "work/" are left out unless an argument names them: "evil.so" is reached as "../evil.so" and
    // stored under that name. The folder goes away on return, so the bytes are read before that.
    QTemporaryDir stage;
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = stage.filePath(it.key());
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Content such as "->/etc/passwd" makes a link to the text after the arrow, the same
        // notation snapshot() gives back. zip stores the link itself only with "-y"; otherwise it
        // follows it and stores the target's content.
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
    // The folder must exist before the start, because a process cannot be started in a missing
    // working directory. It is missing when no key begins with "work/".
    QDir().mkpath(zip.workingDirectory());
    // -r makes zip descend into folders, which the default argument "." needs, and -X leaves out
    // extra file attributes such as owner ids. The extra options must stand before the archive
    // name and the names to store after it.
    zip.start(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-r")}
                                         + options + QStringList{stage.filePath("out.zip")} + zipArguments);
    // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so
    // compiles only in a void function. After a failure here the caller still gets whatever bytes
    // were written, possibly none.
    EXPECT_TRUE(zip.waitForFinished(30000));
    EXPECT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
    return readFile(stage.filePath("out.zip"));
}

// Files staged under "work/", as makeZip stores names relative to it.
Files work(const Files& files)
{
    // Only the keys change: "libclntsh.so" becomes "work/libclntsh.so", which zip then stores as
    // "libclntsh.so" again. Link contents pass through untouched.
    Files out;
    for (auto it = files.begin(); it != files.end(); ++it)
        out.insert(QStringLiteral("work/") + it.key(), it.value());
    return out;
}

// The OCI stand-in's library (the loader's test passes on it), and what a
// client brings beside it.
QByteArray ociLibrary(const char* folder = DRAVIK_APP_DIR "/../oracle")
{
    // The default folder holds a library the probe accepts. Tests pass DRAVIK_PARTIAL_OCI_DIR to
    // get one that lacks an entry point and must be refused.
    return readFile(QString::fromUtf8(folder) + QStringLiteral("/libclntsh.so"));
}

const Files& oracleClient()
{
    // Read once, on the first call, and shared by the tests afterwards. Only libclntsh.so has to
    // be a real library, since the probe decides on success; the other files are short texts that
    // show whether they arrived. The README two folders deep makes the installer create folders.
    static const Files files{{"libclntsh.so", ociLibrary()},
                             {"libclntshcore.so", "core 2"},
                             {"libociei.so", "data 2"},
                             {"network/admin/README", "tns files go here"}};
    return files;
}

struct Message {
    QString title;
    QString text;
    bool error = false; // shown with the error icon
    bool operator==(const Message& o) const { return title == o.title && text == o.text && error == o.error; }
};

void PrintTo(const Message& m, std::ostream* os)
{
    *os << (m.error ? "error {" : "{");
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
        setInstallerMessageHook(
            [this](QWidget* parent, InstallerMessageKind kind, const QString& title, const QString& text) {
                EXPECT_EQ(parent, &editor);
                messages.push_back({title, text, kind == InstallerMessageKind::Error});
            });
        QSettings("Dravik", "DravikOracle").clear();
    }
    void TearDown() override { setInstallerMessageHook(nullptr); }

    QString oracleFolder() const { return root.filePath(QStringLiteral("oracle")); }
    QString appFolder() const { return root.filePath(QStringLiteral("app")); }

    // Takes the real plan with the real probe and redirects only folder and server, so paths,
    // texts and settings handling stay those of the product. The tests that install call it after
    // server.start(), so that the plan holds the address of the running server.
    ComponentsPlan oraclePlan()
    {
        ComponentsPlan plan = oracleComponentsPlan(ociClientUsable);
        plan.folder = oracleFolder();
        plan.server = server.url();
        return plan;
    }
    ComponentsPlan postgresPlan()
    {
        ComponentsPlan plan = postgresComponentsPlan(libpqClientUsable);
        plan.folder = appFolder();
        plan.server = server.url();
        return plan;
    }

    // Serves the archive and its published checksum.
    void publish(const QString& path, const QByteArray& archive)
    {
        // The checksum is made from the very bytes being served, so an archive that is damaged or
        // malicious in form still passes that check and reaches the later ones. The second file
        // has the layout of sha256sum: digest, two spaces, then the last part of the path, "a.zip"
        // for "/pinned/a.zip".
        server.serve(path, archive);
        server.serve(path + ".sha256", (sha256(archive) + "  " + path.section('/', -1) + "\n").toLatin1());
    }

    void writeFile(const QString& path, const QByteArray& content)
    {
        // Replaces existing content, and needs the parent folder to exist. A failed open ends only
        // this helper; the calling test goes on.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // A failure's message: the reason, and that the folder is as it was.
    static Message failure(const ComponentsPlan& plan, const QString& title, const QString& why)
    {
        return {title,
                QStringLiteral("ERROR: %1 Components are not installed.\n\n%2\n\nNothing was changed in:\n  %3")
                    .arg(plan.product, why, plan.folder),
                true};
    }

    QTemporaryDir root;
    QWidget editor;
    DownloadServer server;
    std::vector<Message> messages;
};

TEST_F(ComponentsInstallerTest, OracleInstallationReplacesTheClientAndRemovesTheArchive)
{
    // One file the archive replaces and one it does not hold. The second must survive, as a user's
    // own configuration lies in the same folder as the client.
    writeFile(oracleFolder() + "/libclntsh.so", "client 1");
    writeFile(oracleFolder() + "/tnsnames.ora", "kept");
    publish(kOracleArchivePath, makeZip(work(oracleClient())));
    ASSERT_TRUE(server.start());

    installComponents(oraclePlan(), &editor);

    // The snapshot lists folders as entries of their own, so the two that hold the README are
    // added by hand. oci.zip is not expected: after success the archive has to be gone.
    Files expected = oracleClient();
    expected.insert("network/", QByteArray());
    expected.insert("network/admin/", QByteArray());
    expected.insert("tnsnames.ora", "kept");
    EXPECT_EQ(snapshot(oracleFolder()), expected);
    // The pattern keeps names with no slash except a final one: "oracle/" passes,
    // "oracle/libclntsh.so" does not. What remains is the top level of the root.
    EXPECT_EQ(snapshot(root.path()).keys().filter(QRegExp("^[^/]*/?$")),
              QStringList({"app/", "oracle/"})) << "no unpack folder is left beside";
    EXPECT_EQ(messages, std::vector<Message>({
                            {"Downloading OCI Components", "OCI Components are now downloaded.\nUnzipping..."},
                            {"Installing OCI Components", "Success!\nOCI Components are installed."},
                        }));
    // The archive is fetched first and its checksum second, once each; a retry or an additional
    // request would show here.
    EXPECT_EQ(server.requests(), QStringList({kOracleArchivePath, kOracleArchivePath + ".sha256"}));
}

TEST_F(ComponentsInstallerTest, PostgresInstallationPutsTheLibraryInTheApplicationFolder)
{
    // The target is the application's own folder here, so the files already in it must come
    // through unchanged.
    writeFile(appFolder() + "/dravik-run", "the host");
    const QByteArray libpq = readFile(DRAVIK_APP_DIR "/libpq.so.5");
    publish(kPostgresArchivePath, makeZip(work({{"libpq.so.5", libpq}, {"libssl.so.3", "ssl"}})));
    ASSERT_TRUE(server.start());

    installComponents(postgresPlan(), &editor);

    EXPECT_EQ(snapshot(appFolder()),
              Files({{"dravik-run", "the host"}, {"libpq.so.5", libpq}, {"libssl.so.3", "ssl"}}));
    EXPECT_EQ(messages,
              std::vector<Message>({
                  {"Downloading PostgreSQL Components", "PostgreSQL Components are now downloaded.\nUnzipping..."},
                  {"Installing PostgreSQL Components", "SUCCESS: PostgreSQL Components are now installed..."},
              }));
}

TEST_F(ComponentsInstallerTest, MissingOracleFolderIsCreated)
{
    // A downloaded client goes where the loader looks first, beside the
    // stand-in's folder, never into it.
    EXPECT_EQ(oracleComponentsPlan(ociClientUsable).folder,
              QDir(QCoreApplication::applicationDirPath() + "/../oracle-client").absolutePath());
    QDir(oracleFolder()).removeRecursively();
    publish(kOracleArchivePath, makeZip(work(oracleClient())));
    ASSERT_TRUE(server.start());
    installComponents(oraclePlan(), &editor);
    EXPECT_TRUE(componentsPresent(oraclePlan()));
}

// Each way an installation can fail: its one message, and nothing changed.
TEST_F(ComponentsInstallerTest, FailuresLeaveTheFolderAsItWas)
{
    writeFile(oracleFolder() + "/libclntsh.so", "client 1");
    const QByteArray good = makeZip(work(oracleClient()));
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
    const ComponentsPlan base = oraclePlan();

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
    server.serveCut("/cut/a.zip", good, 100);
    server.redirect("/to-ftp/a.zip", "ftp://127.0.0.1/a.zip");
    publish("/unicode/a.zip", buildZip({{"libclntsh.so", {}, {}, ociLibrary(), 0100755},
                                        {"safe.txt", {}, "../../unicode_escape.txt", "escaped"}}));
    // The later entry of a name would win over the one a reader looked at.
    publish("/twice/a.zip", buildZip({{"libclntsh.so", {}, {}, ociLibrary(), 0100755},
                                      {"libclntsh.so", {}, {}, "the one that would win", 0100755}}));
    publish("/twice-dir/a.zip", buildZip({{"network/", {}, {}, {}, 040755}, {"network", {}, {}, "a file", 0100644}}));
    ASSERT_TRUE(server.start());
    DownloadServer dead;
    ASSERT_TRUE(dead.start());
    const QString deadServer = dead.url();
    dead.stop();
    const QString host = server.url();

    struct Case {
        const char* name;
        QString path;
        std::function<void(ComponentsPlan&)> change;
        Message message;
        bool messageStartsSo = false; // curl's text ends with a time
    };
    const auto notDownloaded = [&](const QString& path, const QString& why) {
        return failure(base, title, "The archive could not be downloaded from:\n  " + host + path + "\n" + why);
    };
    const auto fail = [&](const QString& t, const QString& why) { return failure(base, t, why); };
    const QString outside = "The downloaded archive holds an entry that would be written outside the directory\n  "
        + oracleFolder() + ":\n  ";
    Message serverDown = failure(base, title, "The archive could not be downloaded from:\n  " + deadServer
                                                  + "/pinned/a.zip\ncurl: (7) Failed to connect to 127.0.0.1 port "
                                                  + deadServer.section(':', -1) + " after ");
    serverDown.text = serverDown.text.section("\n\nNothing was changed", 0, 0);
    const Case cases[] = {
        {"failed download", "/no/such/archive.zip", nullptr,
         notDownloaded("/no/such/archive.zip", "curl: (22) The requested URL returned error: 404 (HTTP status 404).")},
        {"curl that does not start", "/pinned/a.zip",
         [](ComponentsPlan& p) { p.curlProgram = "/nonexistent/curl"; },
         notDownloaded("/pinned/a.zip", "The curl program '/nonexistent/curl' could not be started.")},
        {"download that stalls", "/stall/a.zip", [](ComponentsPlan& p) { p.downloadTimeoutMs = 1500; },
         notDownloaded("/stall/a.zip", "The download did not finish within 1.5 seconds.")},
        {"download cut short", "/cut/a.zip", nullptr,
         notDownloaded("/cut/a.zip", "curl: (18) transfer closed with " + QString::number(good.size() - 100)
                                         + " bytes remaining to read (HTTP status 200).")},
        {"server down", "/pinned/a.zip", [&](ComponentsPlan& p) { p.server = deadServer; }, serverDown, true},
        {"redirect to another scheme", "/to-ftp/a.zip", nullptr,
         notDownloaded("/to-ftp/a.zip", "curl: (1) Protocol \"ftp\" not supported or disabled in libcurl (HTTP status "
                                        "302) to 'ftp://127.0.0.1/a.zip', which is not followed.")},
        {"missing checksum", "/missing-checksum/a.zip", nullptr,
         fail(title, "No checksum for the archive could be downloaded from:\n  " + host
                         + "/missing-checksum/a.zip.sha256\ncurl: (22) The requested URL returned error: 404 (HTTP "
                           "status 404).")},
        {"empty checksum file", "/empty-checksum/a.zip", nullptr,
         fail(title, "No checksum for the archive could be downloaded from:\n  " + host + "/empty-checksum/a.zip.sha256")},
        {"wrong checksum", "/wrong-checksum/a.zip", nullptr,
         fail(title, "The downloaded archive does not match the checksum published with it:\n  expected "
                         + QString(64, 'a') + "\n  found    " + sha256(good))},
        {"pinned checksum differs", "/pinned/a.zip", [](ComponentsPlan& p) { p.pinnedSha256 = QString(64, 'B'); },
         fail(title, "The downloaded archive does not match the checksum set in 'oracleComponentsSha256' in:\n  "
                         + base.settingsFile + "\n  expected " + QString(64, 'b') + "\n  found    " + sha256(good))},
        {"absolute entry", "/absolute/a.zip", nullptr, fail(unzipTitle, outside + "/tmp/evil.so")},
        {"backslash entry", "/backslashes/a.zip", nullptr, fail(unzipTitle, outside + "../evil.so")},
        {"name in a Unicode path field", "/unicode/a.zip", nullptr, fail(unzipTitle, outside + "../../unicode_escape.txt")},
        {"dot-dot entry", "/dotdot/a.zip", nullptr, fail(unzipTitle, outside + "../evil.so")},
        {"symbolic link", "/link/a.zip", nullptr, fail(unzipTitle, outside + "libclntsh.so")},
        {"two entries of one name", "/twice/a.zip", nullptr,
         fail(unzipTitle, "The downloaded archive holds two entries named 'libclntsh.so'.")},
        {"a folder and a file of one name", "/twice-dir/a.zip", nullptr,
         fail(unzipTitle, "The downloaded archive holds two entries named 'network'.")},
        {"not an archive", "/not-a-zip/a.zip", nullptr,
         fail(unzipTitle, "The downloaded file is not a usable zip archive: it is not a zip archive.")},
    };
    // An archive of the user's under the name the installer once used stays
    // as it is.
    writeFile(oracleFolder() + "/oci.zip", "the user's own file");
    for (const Case& c : cases) {
        const Files before = snapshot(root.path());
        ComponentsPlan plan = oraclePlan();
        plan.downloadPath = c.path;
        if (c.change)
            c.change(plan);
        messages.clear();
        installComponents(plan, &editor);
        if (c.messageStartsSo) {
            ASSERT_EQ(messages.size(), 1u) << c.name;
            EXPECT_EQ(messages[0].title, c.message.title) << c.name;
            EXPECT_TRUE(messages[0].error) << c.name;
            EXPECT_TRUE(messages[0].text.startsWith(c.message.text)) << c.name << messages[0].text.toStdString();
        } else {
            EXPECT_EQ(messages, std::vector<Message>({c.message})) << c.name;
        }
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
                                               "ERROR: cannot download PostgreSQL Components using curl.\n", true}}));
    EXPECT_EQ(snapshot(root.path()), before);
}

TEST_F(ComponentsInstallerTest, ArchiveWithoutTheClientIsNotKept)
{
    const QByteArray archive = makeZip(work({{"readme.txt", "wrong archive"}}));
    publish(kOracleArchivePath, archive);
    ASSERT_TRUE(server.start());
    const ComponentsPlan plan = oraclePlan();
    installComponents(plan, &editor);
    EXPECT_EQ(messages, std::vector<Message>({
                            {"Downloading OCI Components", "OCI Components are now downloaded.\nUnzipping..."},
                            failure(plan, "Unzipping OCI Components",
                                    "The archive holds no OCI client library that loads."),
                        }));
    EXPECT_EQ(snapshot(oracleFolder()), Files());
}

TEST_F(ComponentsInstallerTest, ArchiveThatFailsHalfwayChangesNoLibrary)
{
    writeFile(oracleFolder() + "/libclntsh.so", "client 1");
    // The last entry's data fails its checksum, as in a damaged download
    // whose published checksum was made from the same damaged file.
    const QByteArray archive = buildZip({{"libclntsh.so", {}, {}, ociLibrary(), 0100755},
                                         {"libclntshcore.so", {}, {}, "core 2"},
                                         {"libociei.so", {}, {}, "data 2", 0100644, true}});
    publish(kOracleArchivePath, archive);
    ASSERT_TRUE(server.start());
    const ComponentsPlan plan = oraclePlan();
    installComponents(plan, &editor);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], (Message{"Downloading OCI Components", "OCI Components are now downloaded.\nUnzipping..."}));
    EXPECT_TRUE(messages[1].error);
    EXPECT_TRUE(messages[1].text.startsWith("ERROR: OCI Components are not installed.\n\nThe archive could not be "
                                            "unpacked: 'libociei.so' cannot be unpacked: "))
        << messages[1].text.toStdString();
    EXPECT_TRUE(messages[1].text.endsWith("\n\nNothing was changed in:\n  " + plan.folder));
    EXPECT_EQ(snapshot(oracleFolder()), Files({{"libclntsh.so", "client 1"}}));
    EXPECT_EQ(snapshot(root.path()).keys().filter(QRegExp("^[^/]*/?$")), QStringList({"app/", "oracle/"}));
}

TEST_F(ComponentsInstallerTest, FileInTheWayOfAFolderStopsBeforeAnythingMoves)
{
    writeFile(oracleFolder() + "/libclntsh.so", "client 1");
    writeFile(oracleFolder() + "/network", "a file, not a folder");
    const QByteArray archive = makeZip(work(oracleClient()));
    publish(kOracleArchivePath, archive);
    ASSERT_TRUE(server.start());
    const ComponentsPlan plan = oraclePlan();
    installComponents(plan, &editor);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], failure(plan, "Installing OCI Components",
                                   "The unpacked files could not be put in place: '" + oracleFolder()
                                       + "/network' is in the way of a folder."));
    EXPECT_EQ(snapshot(oracleFolder()), Files({{"libclntsh.so", "client 1"}, {"network", "a file, not a folder"}}));
}

// Sets the immutable flag, as a library in use cannot be replaced on
// Windows; cleared again when the case ends.
struct Immutable {
    QString path;
    bool set = false;
    explicit Immutable(const QString& p) : path(p)
    {
        // execute() returns the exit code, or a negative value when the program cannot be started,
        // so a missing chattr also leaves set false and the test can skip.
        set = QProcess::execute("chattr", {"+i", path}) == 0;
    }
    ~Immutable()
    {
        // Without clearing the flag, the next case and the temporary folder's own cleanup could
        // not delete the file.
        if (set)
            QProcess::execute("chattr", {"-i", path});
    }
};

// A rename that fails anywhere in the move into place leaves the old
// installation exactly as it was: replaced files put back, added ones gone.
TEST_F(ComponentsInstallerTest, AFailedMoveIntoPlacePutsEveryOldFileBack)
{
    const Files client{{"bin/genezi", "genezi 2"},          {"libclntsh.so", ociLibrary()},
                       {"libclntshcore.so", "core 2"},      {"libociei.so", "data 2"},
                       {"network/admin/README", "tns 2"},   {"new/added.txt", "added"},
                       {"sdk/ott", "ott 2"}};
    const QByteArray archive = makeZip(work(client));
    publish(kOracleArchivePath, archive);
    ASSERT_TRUE(server.start());
    struct Case {
        const char* name;
        const char* immutable; // the file or folder whose rename fails
        const char* notInOld;  // a file the old installation lacks
    } const cases[] = {
        {"first file", "bin/genezi", nullptr},          {"middle file", "libociei.so", nullptr},
        {"last file", "sdk/ott", nullptr},              {"first folder", "bin", "bin/genezi"},
        {"middle folder", "network/admin", "network/admin/README"}, {"last folder", "sdk", "sdk/ott"},
    };
    const ComponentsPlan plan = oraclePlan();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(oracleFolder()).removeRecursively();
        QDir().mkpath(oracleFolder());
        for (const char* file : {"bin/genezi", "libclntsh.so", "libclntshcore.so", "libociei.so",
                                 "network/admin/README", "sdk/ott", "tnsnames.ora"}) {
            const QString path = oracleFolder() + "/" + file;
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (!c.notInOld || qstrcmp(file, c.notInOld) != 0)
                writeFile(path, QByteArray("old ") + file);
        }
        const Immutable fault(oracleFolder() + "/" + c.immutable);
        if (!fault.set)
            GTEST_SKIP() << "chattr +i is not possible here (it needs root and a file system that has the flag)";
        const Files expected = snapshot(oracleFolder());
        messages.clear();
        installComponents(plan, &editor);
        EXPECT_EQ(snapshot(oracleFolder()), expected);
        ASSERT_EQ(messages.size(), 2u);
        const QString text = messages[1].text;
        EXPECT_TRUE(messages[1].error);
        EXPECT_TRUE(text.startsWith("ERROR: OCI Components are not installed.\n\nThe unpacked files could not be put "
                                    "in place: cannot "))
            << text.toStdString();
        EXPECT_TRUE(text.contains(": Operation not permitted; every file was put back as it was.")) << text.toStdString();
        EXPECT_EQ(snapshot(root.path()).keys().filter(QRegExp("^[^/]*/?$")), QStringList({"app/", "oracle/"}))
            << "nothing is left beside";
    }
}

// The download runs while the window goes on: a progress dialog tells what
// has arrived, and its Cancel ends the download with nothing changed and no
// further question.
TEST_F(ComponentsInstallerTest, DownloadKeepsTheWindowResponsiveAndCancelChangesNothing)
{
    const QByteArray archive = makeZip(work(oracleClient()));
    ASSERT_GT(archive.size(), 10000);
    server.serve(kOracleArchivePath, archive, 10000);
    ASSERT_TRUE(server.start());
    // With a client in place, and with no folder yet (the one made for the
    // download goes again).
    for (bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "no folder yet" : "a client in place");
        QDir(oracleFolder()).removeRecursively();
        if (!fresh) {
            QDir().mkpath(oracleFolder());
            writeFile(oracleFolder() + "/libclntsh.so", "client 1");
        }
        messages.clear();
        const Files before = snapshot(root.path());
        int ticks = 0;
        QTimer other;
        QObject::connect(&other, &QTimer::timeout, [&ticks] { ++ticks; });
        other.start(50);
        QString label;
        bool cancelled = false;
        // A timer of the test's own (it goes with the test) looks for the dialog.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* progress = editor.findChild<QProgressDialog*>("installerProgress");
            if (cancelled || !progress || !progress->isVisible())
                return;
            label = progress->labelText();
            // Cancelled while the download waits for the rest, the other timer
            // of the window going on meanwhile (what has arrived shows as curl
            // writes it out, in blocks).
            if (label.endsWith(QLatin1String(" KB received")) && ticks >= 10) {
                cancelled = true;
                QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            }
        });
        watch.start(20);
        QElapsedTimer clock;
        clock.start();
        ComponentsPlan plan = oraclePlan();
        plan.downloadTimeoutMs = 30000; // a test that fails does not wait ten minutes
        installComponents(plan, &editor);
        EXPECT_TRUE(cancelled) << label.toStdString();
        EXPECT_LT(clock.elapsed(), 20000) << "Cancel ends the download at once";
        EXPECT_GE(ticks, 10) << "the event loop ran during the download";
        EXPECT_TRUE(QRegExp(QRegExp::escape("Downloading OCI Components from:\n  " + server.url() + kOracleArchivePath)
                            + "\n[0-9]+\\.[0-9] KB received")
                        .exactMatch(label))
            << label.toStdString();
        EXPECT_EQ(messages, std::vector<Message>());
        EXPECT_EQ(snapshot(root.path()), before);
        EXPECT_EQ(QFileInfo::exists(oracleFolder()), !fresh);
    }
}

// A folder this user cannot write is said first, as an error with what to
// do instead, and nothing is downloaded.
TEST_F(ComponentsInstallerTest, AFolderThatCannotBeWrittenIsSaidFirst)
{
    writeFile(appFolder() + "/dravik-run", "the host");
    publish(kPostgresArchivePath, makeZip(work({{"libpq.so.5", readFile(DRAVIK_APP_DIR "/libpq.so.5")}})));
    ASSERT_TRUE(server.start());
    const Immutable rootOwned(appFolder());
    if (!rootOwned.set)
        GTEST_SKIP() << "chattr +i is not possible here (it needs root and a file system that has the flag)";
    const Files before = snapshot(root.path());
    const ComponentsPlan plan = postgresPlan();
    installComponents(plan, &editor);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].error);
    EXPECT_EQ(messages[0].title, QStringLiteral("Downloading PostgreSQL Components"));
    EXPECT_EQ(messages[0].text,
              "ERROR: PostgreSQL Components are not installed.\n\nThe directory\n  " + appFolder()
                  + "\ncannot be written by this user, so the components cannot be put there.\nInstall the client "
                    "with the system's packages instead (see the guide's page \"Installing\"), or run the "
                    "installation as the owner of the directory.");
    EXPECT_EQ(server.requests(), QStringList());
    EXPECT_EQ(snapshot(root.path()), before);
}

// Without the hook the boxes are real: failures carry the error icon,
// progress and success the information icon.
TEST_F(ComponentsInstallerTest, FailuresShowTheErrorIcon)
{
    setInstallerMessageHook(nullptr);
    publish(kOracleArchivePath, makeZip(work(oracleClient())));
    ASSERT_TRUE(server.start());
    struct Seen {
        QMessageBox::Icon icon;
        QString text;
    };
    std::vector<Seen> seen;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen.push_back({box->icon(), box->text()});
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }
    });
    answer.start(20);
    ComponentsPlan plan = oraclePlan();
    plan.downloadPath = "/no/such.zip";
    installComponents(plan, &editor);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(seen[0].text.contains("manually")) << seen[0].text.toStdString();
    seen.clear();
    installComponents(oraclePlan(), &editor);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(seen[1].icon, QMessageBox::Information);
    EXPECT_EQ(seen[1].text, QStringLiteral("Success!\nOCI Components are installed."));
}

// What the loader would refuse is no installation, whatever names it has.
TEST_F(ComponentsInstallerTest, AClientTheLoaderRefusesIsNoSuccess)
{
    const QByteArray folderArchive = makeZip(work({{"libclntsh.so/lib.so", "x"}, {"libclntshcore.so", "c"},
                                                   {"libociei.so", "d"}}));
    publish("/folder/a.zip", folderArchive);
    publish("/partial/a.zip", makeZip(work({{"libclntsh.so", ociLibrary(DRAVIK_PARTIAL_OCI_DIR)}})));
    ASSERT_TRUE(server.start());
    for (const char* path : {"/folder/a.zip", "/partial/a.zip"}) {
        SCOPED_TRACE(path);
        QDir(oracleFolder()).removeRecursively();
        QDir().mkpath(oracleFolder());
        messages.clear();
        ComponentsPlan plan = oraclePlan();
        plan.downloadPath = path;
        installComponents(plan, &editor);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1],
                  failure(plan, "Unzipping OCI Components", "The archive holds no OCI client library that loads."));
        EXPECT_EQ(snapshot(oracleFolder()).keys(), QStringList());
    }
}

TEST_F(ComponentsInstallerTest, RedirectsAreFollowed)
{
    const QByteArray archive = makeZip(work(oracleClient()));
    // Only the archive moves to the mirror. Its checksum is served at the original path and
    // nowhere else, so the installer has to build the checksum address from the plan and not from
    // where the redirect led.
    server.redirect(kOracleArchivePath, "/mirror/oci.zip");
    server.serve("/mirror/oci.zip", archive);
    server.serve(kOracleArchivePath + ".sha256", sha256(archive).toLatin1() + "  oci.zip\n");
    ASSERT_TRUE(server.start());
    installComponents(oraclePlan(), &editor);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], (Message{"Installing OCI Components", "Success!\nOCI Components are installed."}));
    EXPECT_EQ(readFile(oracleFolder() + "/libclntsh.so"), ociLibrary());
}

TEST_F(ComponentsInstallerTest, ServerComesFromTheSettingsAndMustBeAPlainAddress)
{
    // SetUp has cleared the settings, so this shows the defaults. The local server plays no part
    // in this test and is not started.
    ComponentsPlan plan = oracleComponentsPlan(ociClientUsable);
    EXPECT_TRUE(plan.server.isEmpty()) << "no built-in download server";
    plan.folder = oracleFolder();
    installComponents(plan, &editor);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, QStringLiteral("Downloading OCI Components"));
    EXPECT_TRUE(messages[0].text.startsWith("ERROR: OCI Components are not installed.\n\nNo download server is set."))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.endsWith(plan.settingsFile));

    // In turn: a value curl would read as an option, a local file, an address with a path, one
    // with a user name, and a scheme other than http or https. Each must be refused by name with a
    // single message.
    for (const char* bad : {"-o/tmp/x", "file:///etc", "https://host/path", "https://user@host", "ftp://host"}) {
        // Has to come before the plan is built, because the plan reads the server from the
        // settings at that moment.
        QSettings("Dravik", "DravikOracle").setValue("componentsServer", bad);
        messages.clear();
        installComponents(oracleComponentsPlan(ociClientUsable), &editor);
        ASSERT_EQ(messages.size(), 1u) << bad;
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("The download server '%1' is not a plain address").arg(bad)))
            << messages[0].text.toStdString();
    }
    QSettings settings("Dravik", "DravikOracle");
    // The final slash must be dropped when the address is joined with the download path, which
    // begins with a slash itself. Other QSettings objects in the process see these values at once,
    // without a sync.
    settings.setValue("componentsServer", "https://downloads.example.com/");
    settings.setValue("postgresComponentsSha256", "ABC");
    EXPECT_EQ(postgresComponentsPlan(libpqClientUsable).url(),
              QStringLiteral("https://downloads.example.com/ODBC/ODBC_drivers_PostgreSQL/libpq/PostgreSQL_x64.zip"));
    // The plan keeps the pin as written, in upper case; it is brought to lower case only later, as
    // the pinned case among the failures shows. The Oracle plan stays without a pin, so the
    // products have separate keys.
    EXPECT_EQ(postgresComponentsPlan(libpqClientUsable).pinnedSha256, QStringLiteral("ABC"));
    EXPECT_TRUE(oracleComponentsPlan(ociClientUsable).pinnedSha256.isEmpty());
}

TEST_F(ComponentsInstallerTest, InvitationOffersUpdateOnlyForAClientTheLoaderTakes)
{
    // The text up to the verb, which is "install" or "update" depending on the probe. The two
    // products differ after it, also in where the line breaks.
    const QString head = "<html><b>Please, <a href=\"download\"><span style=\"text-decoration: underline; "
                         "color:#0000ff;\">click here</span></a> to download &amp; ";
    const QString oracleTail = " the Additional Components<br/>required to run the Oracle OCI connection.</b>";
    const QString postgresTail = " the Additional<br/>Components required to run the PostgreSQL connection.</b><br/>";

    // Whether the loader would take the client, not which names are there:
    // the shipped client is one file.
    EXPECT_EQ(invitationText(oraclePlan()), head + "install" + oracleTail);
    // The same path is rewritten between the checks and the answer has to follow it: a result
    // remembered from an earlier load of that path would fail the next line.
    writeFile(oracleFolder() + "/libclntsh.so", ociLibrary());
    EXPECT_EQ(invitationText(oraclePlan()), head + "update" + oracleTail);
    writeFile(oracleFolder() + "/libclntsh.so", ociLibrary(DRAVIK_PARTIAL_OCI_DIR));
    EXPECT_EQ(invitationText(oraclePlan()), head + "install" + oracleTail) << "an entry point is missing";
    writeFile(oracleFolder() + "/libclntsh.so", "not a library");
    EXPECT_EQ(invitationText(oraclePlan()), head + "install" + oracleTail);
    // The file has to go first, since a folder cannot be made under a name that is taken.
    QFile::remove(oracleFolder() + "/libclntsh.so");
    QDir(oracleFolder()).mkpath("libclntsh.so");
    EXPECT_EQ(invitationText(oraclePlan()), head + "install" + oracleTail) << "a folder of that name";

    EXPECT_EQ(invitationText(postgresPlan()), head + "install" + postgresTail);
    writeFile(appFolder() + "/libpq.so.5", "pq");
    EXPECT_EQ(invitationText(postgresPlan()), head + "install" + postgresTail) << "not a library";
    // The library the application ships with, so the real probe can load it. Only the content
    // changed since the last check, and that alone turns "install" into "update".
    writeFile(appFolder() + "/libpq.so.5", readFile(DRAVIK_APP_DIR "/libpq.so.5"));
    EXPECT_EQ(invitationText(postgresPlan()), head + "update" + postgresTail);
}

} // namespace
