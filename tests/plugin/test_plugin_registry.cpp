// The built plug-in module as the host sees it: loaded through QPluginLoader,
// its plug-in object, its exports and the seven actions with their
// descriptors.
#include "host/action_item.h"
#include "host/dravik_plugin_interface.h"
#include "host/editor_support.h"
#include "host/update_class_widget.h"

#include "support/action_documents.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QPixmap>
#include <QPluginLoader>
#include <QPointer>
#include <QSvgRenderer>
#include <QSysInfo>

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <typeinfo>

namespace {

const char* const modulePath = DRAVIK_APP_DIR "/libDravikOracle.so";

struct Expected {
    int index;
    const char* name;
    const char* description;
    QStringList tags;
    const char* helpPage;
    const char* icon;
    QStringList keywords;
    int pinLayoutA;
    int inputPinCount;
    int pinLayoutB;
    const char* changed;   // a document with settings other than the defaults
    QStringList keeps;     // what its copy saves of them
};

// OracleOCI leaves inputPinCount at the host's value (0 in this host).
const Expected registry[] = {
    {0, "OracleOCI", "Download data from Oracle using the OCI protocol", {"Uncommon"}, "5_2_26_oracle_oci_connector",
     "oracle.svg", {"in", "oracle", "sql", "oci", "import", "load", "input", "database"}, 1, 0, 0,
     "<OracleOCI mode='2' SQLCol='q'/>", {"mode='2'", "SQLCol='q'"}},
    {1, "upsertOCI", "Insert, Update or Delete rows into an Oracle database", {"Other"}, "5_27_24_oracle_writer",
     "oracle_write.svg",
     {"out", "database", "oci", "oracle", "sql", "export", "output", "insert", "update", "delete", "rows"}, 2, 1, 2,
     "<upsertOCI operation='2' table='T'/>", {"operation='2'", "table='T'"}},
    {2, "Postgres", "Run free-form SQL on a PostgreSQL database", {"Uncommon"}, "5_27_24_postgres_writer",
     "postgre_read.svg", {"in", "database", "postgre", "sql", "import", "input", "select", "rows"}, 1, 1, 0,
     "<Postgres operation='1'/>", {"operation='1'"}},
    {3, "upsertPostgre", "Insert, Update or Delete rows into a PostgreSQL database", {"Common"},
     "5_27_24_postgres_writer", "postgre_write.svg",
     {"out", "database", "postgre", "sql", "export", "output", "insert", "update", "rows"}, 2, 1, 2,
     "<upsertPostgre table='t'/>", {"table='t'"}},
    {4, "ClickHouse", "Run SQL on a ClickHouse database", {"Uncommon"}, "", "clickhouse2.svg",
     {"in", "database", "clickhouse", "sql", "import", "input", "select", "rows"}, 1, 0, 0,
     "<ClickHouse version='3.68' retry='2' login='u'/>", {"retry='2'", "login='u'"}},
    {5, "upsertClickHouse", "Insert rows into a ClickHouse database", {"Common"}, "5_27_24_postgres_writer",
     "clickhouse.svg", {"out", "database", "clickhouse", "sql", "export", "output", "insert", "rows"}, 2, 1, 2,
     "<upsertClickHouse table='t'/>", {"table='t'"}},
    {6, "readCobol", "Read a Cobol-generated file", {"Uncommon"}, "", "cobol.svg", {"in", "read", "cobol", "file"}, 1,
     0, 0, "<readCobol fileName='in/x.fdd'/>", {"fileName='in/x.fdd'"}},
};

bool hasVisiblePixel(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) != 0)
                return true;
    return false;
}

QImage renderResource(const QString& path, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

class PluginRegistry : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        loader = new QPluginLoader(QString::fromUtf8(modulePath));
        loader->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    }
    static void TearDownTestSuite()
    {
        // The module stays loaded: its static caches live until the process ends.
        delete loader;
        loader = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(loader->load()) << loader->errorString().toStdString();
        instance = loader->instance();
        ASSERT_NE(instance, nullptr) << loader->errorString().toStdString();
        plugin = qobject_cast<DravikPluginInterface*>(instance);
        ASSERT_NE(plugin, nullptr);
    }

    std::unique_ptr<ActionItem> create(int index) { return std::unique_ptr<ActionItem>(plugin->createAction(index, 0)); }

    static QPluginLoader* loader;
    QObject* instance = nullptr;
    DravikPluginInterface* plugin = nullptr;
};

QPluginLoader* PluginRegistry::loader = nullptr;

TEST_F(PluginRegistry, MetaDataNamesTheClassAndInterface)
{
    const QJsonObject meta = loader->metaData();
    EXPECT_EQ(meta.value("IID").toString(), "DravikPluginInterface/1.0");
    EXPECT_EQ(meta.value("className").toString(), "MyDravikPluginOracle");
    EXPECT_STREQ(instance->metaObject()->className(), "MyDravikPluginOracle");
    EXPECT_EQ(instance->parent(), nullptr);
}

TEST_F(PluginRegistry, MetacastAnswersClassAndInterfaceNames)
{
    void* asInterface = static_cast<void*>(plugin);
    EXPECT_EQ(instance->qt_metacast("DravikPluginInterface"), asInterface);
    EXPECT_EQ(instance->qt_metacast("DravikPluginInterface/1.0"), asInterface);
    EXPECT_EQ(instance->qt_metacast("MyDravikPluginOracle"), static_cast<void*>(instance));
    // Everything else is QObject's answer.
    EXPECT_EQ(instance->qt_metacast("QObject"), static_cast<void*>(instance));
    EXPECT_EQ(instance->qt_metacast("DravikPluginInterface/2.0"), nullptr);
    EXPECT_EQ(instance->qt_metacast("dravikplugininterface"), nullptr);
    EXPECT_EQ(instance->qt_metacast("QWidget"), nullptr);
    EXPECT_EQ(instance->qt_metacast(""), nullptr);
    EXPECT_EQ(instance->qt_metacast(nullptr), nullptr);
}

TEST_F(PluginRegistry, OtherInterfaceOperations)
{
    EXPECT_DOUBLE_EQ(plugin->getPluginVersion(), 4.11);
    plugin->pluginLoaded();
    EXPECT_EQ(plugin->getExtraActions(), nullptr);
    EXPECT_EQ(plugin->getExtraMenus(), nullptr);
    EXPECT_EQ(plugin->importDocument(XMLNode::parseString("<document><readCobol/></document>")), nullptr);
    EXPECT_EQ(plugin->importDocument(XMLNode::emptyNode()), nullptr);
}

TEST_F(PluginRegistry, IndicesOutsideTheRegistryGiveNull)
{
    for (int index : {7, 8, 100, -1, -7, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(plugin->createAction(index, 0), nullptr);
        EXPECT_EQ(plugin->createAction(index, char(0xFF)), nullptr);
    }
}

TEST_F(PluginRegistry, EveryIndexGivesItsActionWithTheRegistryValues)
{
    for (const Expected& e : registry) {
        SCOPED_TRACE(e.name);
        std::unique_ptr<ActionItem> action = create(e.index);
        ASSERT_NE(action, nullptr);
        EXPECT_STREQ(action->getName(), e.name);
        EXPECT_EQ(action->getDescription(), QString::fromUtf8(e.description));
        EXPECT_EQ(action->getTags(), e.tags);
        EXPECT_EQ(action->pinLayoutA, e.pinLayoutA);
        EXPECT_EQ(action->inputPinCount, e.inputPinCount);
        EXPECT_EQ(action->pinLayoutB, e.pinLayoutB);
        EXPECT_EQ(action->globalParameters, nullptr);
        EXPECT_TRUE(std::unique_ptr<UpdateClassWidget>(action->createEditor(nullptr))) << "no editor";

        const QStringList first = action->getKeywords();
        EXPECT_EQ(first, e.keywords);
        EXPECT_EQ(action->getKeywords(), first);
        // A second action of the type answers the same.
        std::unique_ptr<ActionItem> other = create(e.index);
        EXPECT_EQ(other->getKeywords(), e.keywords);

        // The flags byte does not change what is made.
        std::unique_ptr<ActionItem> flagged(plugin->createAction(e.index, char(0x7F)));
        ASSERT_NE(flagged, nullptr);
        EXPECT_EQ(typeid(*flagged), typeid(*action));
        EXPECT_EQ(savedText(*flagged), savedText(*action));
    }
}

TEST_F(PluginRegistry, HelpOpensTheActionsPage)
{
    for (const Expected& e : registry) {
        SCOPED_TRACE(e.name);
        std::unique_ptr<ActionItem> action = create(e.index);
        ASSERT_NE(action, nullptr);
        QVector<harness::LogLine> expected;
        {
            LogCapture capture;
            openHelp(QString::fromUtf8(e.helpPage), QString());
            expected = capture.lines;
        }
        ASSERT_EQ(expected.size(), 1);
        EXPECT_EQ(expected[0].level, 3);
        EXPECT_TRUE(expected[0].text.contains(QString::fromUtf8(e.helpPage)));

        LogCapture capture;
        action->showHelp();
        ASSERT_EQ(capture.lines.size(), 1);
        EXPECT_EQ(capture.lines[0].level, 3);
        EXPECT_EQ(capture.lines[0].text, expected[0].text);
    }
}

TEST_F(PluginRegistry, IconsAreTheActionsResources)
{
    for (const Expected& e : registry) {
        SCOPED_TRACE(e.name);
        const QString resource = QStringLiteral(":/DravikOracle/") + QString::fromUtf8(e.icon);
        ASSERT_TRUE(QFile::exists(resource));
        QSvgRenderer renderer(resource);
        EXPECT_TRUE(renderer.isValid());
        EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 64, 64));

        std::unique_ptr<ActionItem> action = create(e.index);
        ASSERT_NE(action, nullptr);
        QPixmap* icon = action->getIcon(32);
        ASSERT_NE(icon, nullptr);
        ASSERT_FALSE(icon->isNull());
        EXPECT_EQ(icon->size(), QSize(32, 32));
        const QImage image = icon->toImage();
        EXPECT_TRUE(hasVisiblePixel(image));
        EXPECT_TRUE(image.convertToFormat(QImage::Format_ARGB32_Premultiplied) == renderResource(resource, 32))
            << "the icon is not " << e.icon;
        // One cache per type: another action of the type gets the same pixmap.
        std::unique_ptr<ActionItem> other = create(e.index);
        EXPECT_EQ(other->getIcon(32), icon);

        QPixmap* small = action->getIcon(24);
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(small->size(), QSize(24, 24));

        QPixmap* large = action->getIcon(64);
        ASSERT_NE(large, nullptr);
        EXPECT_EQ(large->size(), QSize(64, 64));
        EXPECT_TRUE(hasVisiblePixel(large->toImage()));
    }
}

TEST_F(PluginRegistry, IconsDifferBetweenTypes)
{
    QVector<QImage> images;
    for (const Expected& e : registry)
        images.append(renderResource(QStringLiteral(":/DravikOracle/") + QString::fromUtf8(e.icon), 32));
    for (int i = 0; i < images.size(); ++i)
        for (int j = i + 1; j < images.size(); ++j)
            EXPECT_FALSE(images[i] == images[j]) << registry[i].icon << " and " << registry[j].icon;
}

TEST_F(PluginRegistry, CreateFromXMLAndCloneMakeTheSameType)
{
    GlobalParameters params;
    params.passwordsInClear = true;
    for (const Expected& e : registry) {
        SCOPED_TRACE(e.name);
        std::unique_ptr<ActionItem> action = create(e.index);
        ASSERT_NE(action, nullptr);
        const QString text = savedText(*action);
        EXPECT_TRUE(text.startsWith(QStringLiteral("<%1 version='").arg(e.name))) << text.toStdString();

        QString error;
        XMLNode node = XMLNode::parseString(text, &error);
        ASSERT_FALSE(node.isEmpty()) << error.toStdString();
        EXPECT_EQ(node.getName(), e.name);
        std::unique_ptr<ActionItem> loaded(action->createFromXML(node, &params));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(typeid(*loaded), typeid(*action));
        EXPECT_STREQ(loaded->getName(), e.name);
        EXPECT_EQ(loaded->globalParameters, &params);
        EXPECT_EQ(savedText(*loaded), text);

        // An empty node gives the defaults too.
        std::unique_ptr<ActionItem> fromEmpty(action->createFromXML(XMLNode::emptyNode(), nullptr));
        ASSERT_NE(fromEmpty, nullptr);
        EXPECT_EQ(typeid(*fromEmpty), typeid(*action));
        EXPECT_EQ(savedText(*fromEmpty), text);

        // A copy made from a changed document keeps its settings.
        std::unique_ptr<ActionItem> changed(action->createFromXML(parseDocument(e.changed), &params));
        ASSERT_NE(changed, nullptr);
        EXPECT_EQ(typeid(*changed), typeid(*action));
        for (const QString& kept : e.keeps)
            EXPECT_TRUE(savedText(*changed).contains(kept)) << kept.toStdString() << " in " << savedText(*changed).toStdString();

        std::unique_ptr<ActionItem> copy(loaded->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), typeid(*action));
        EXPECT_EQ(copy->globalParameters, &params);
        EXPECT_EQ(savedText(*copy), text);
    }
}

TEST_F(PluginRegistry, VerificationDataNamesThisQtBuild)
{
    void* handle = dlopen(modulePath, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << dlerror();
    using Query = const char* (*)();
    auto query = reinterpret_cast<Query>(dlsym(handle, "qt_plugin_query_verification_data"));
    ASSERT_NE(query, nullptr) << dlerror();
    EXPECT_NE(dlsym(handle, "qt_plugin_instance"), nullptr);
    dlclose(handle);

    const QString text = QString::fromLatin1(query());
    const QString head = QStringLiteral("pattern=QT_PLUGIN_VERIFICATION_DATA\nversion=" QT_VERSION_STR
                                        "\ndebug=false\nbuildkey=");
    ASSERT_TRUE(text.startsWith(head)) << text.toStdString();
    const QStringList key = text.mid(head.size()).split(QLatin1Char(' '));
    ASSERT_EQ(key.size(), 4) << text.toStdString();
    EXPECT_EQ(key[0], QSysInfo::buildCpuArchitecture());
#ifdef Q_OS_LINUX
    EXPECT_EQ(key[1], "linux");
#endif
#if defined(__clang__)
    EXPECT_EQ(key[2], QStringLiteral("clang-%1").arg(__clang_major__));
#elif defined(__GNUC__)
    EXPECT_EQ(key[2], QStringLiteral("g++-%1").arg(__GNUC__));
#endif
    EXPECT_EQ(key[3], "full-config");
    EXPECT_EQ(query(), query());
}

// Last in the program: deletes the plug-in object as a host may.
TEST_F(PluginRegistry, InstanceIsKeptAndRemadeAfterDeletion)
{
    void* handle = dlopen(modulePath, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << dlerror();
    using Instance = QObject* (*)();
    auto make = reinterpret_cast<Instance>(dlsym(handle, "qt_plugin_instance"));
    dlclose(handle);
    ASSERT_NE(make, nullptr);

    QObject* first = make();
    EXPECT_EQ(first, instance);
    EXPECT_EQ(make(), first);

    QPointer<QObject> watch(first);
    delete first;
    ASSERT_TRUE(watch.isNull());
    QObject* second = make();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(make(), second);
    EXPECT_STREQ(second->metaObject()->className(), "MyDravikPluginOracle");
    auto* again = qobject_cast<DravikPluginInterface*>(second);
    ASSERT_NE(again, nullptr);
    std::unique_ptr<ActionItem> action(again->createAction(6, 0));
    ASSERT_NE(action, nullptr);
    EXPECT_STREQ(action->getName(), "readCobol");
    EXPECT_EQ(loader->instance(), second);
}

} // namespace
