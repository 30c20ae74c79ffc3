#include "action_factory.h"

#include "host/action_item.h"
#include "host/dravik_plugin_interface.h"

#include <QFileInfo>
#include <QLibrary>
#include <QPluginLoader>

namespace {

// Action indices are tried from 0 until one gives no action.
constexpr int kMaxActionTypes = 256;

// The module's plug-in object: through Qt's plug-in loader, or, for a module
// that only has the plain instance export, through that export.
QObject* pluginObject(const QString& path, QString* error)
{
    QPluginLoader loader(path);
    if (QObject* object = loader.instance())
        return object;
    const QString loaderError = loader.errorString();
    QLibrary library(path);
    if (library.load()) {
        using InstanceFunction = QObject* (*)();
        auto instance = reinterpret_cast<InstanceFunction>(library.resolve("qt_plugin_instance"));
        if (instance) {
            if (QObject* object = instance())
                return object;
        }
    }
    *error = loaderError;
    return nullptr;
}

} // namespace

ActionFactory::~ActionFactory()
{
    qDeleteAll(prototypes);
}

bool ActionFactory::load(const QString& path, QString* error)
{
    if (!QFileInfo::exists(path)) {
        *error = QStringLiteral("the plug-in \"%1\" is missing").arg(path);
        return false;
    }
    QString loadError;
    QObject* object = pluginObject(path, &loadError);
    if (!object) {
        *error = QStringLiteral("cannot load the plug-in \"%1\": %2").arg(path, loadError);
        return false;
    }
    auto* plugin = qobject_cast<DravikPluginInterface*>(object);
    if (!plugin) {
        *error = QStringLiteral("\"%1\" is not a Dravik plug-in (no %2)").arg(path, QStringLiteral(DravikPluginInterface_iid));
        return false;
    }
    for (int index = 0; index < kMaxActionTypes; ++index) {
        ActionItem* action = plugin->createAction(index, 0);
        if (!action)
            break;
        prototypes.append(action);
    }
    return true;
}

ActionItem* ActionFactory::create(const XMLNode& node, GlobalParameters* parameters) const
{
    const QString name = node.getName();
    for (ActionItem* prototype : prototypes)
        if (name == QLatin1String(prototype->getName()))
            return prototype->createFromXML(node, parameters);
    return nullptr;
}

QStringList ActionFactory::names() const
{
    QStringList list;
    for (ActionItem* prototype : prototypes)
        list.append(QString::fromLatin1(prototype->getName()));
    return list;
}

ActionsOwner::~ActionsOwner()
{
    qDeleteAll(actions);
}
