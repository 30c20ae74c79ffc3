// The plug-in object the host obtains from qt_plugin_instance: it creates the
// library's actions by index and answers the host's other questions.
#pragma once

#include "host/dravik_plugin_interface.h"

#include <QObject>

class MyDravikPluginOracle : public QObject, public DravikPluginInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "DravikPluginInterface/1.0")
    Q_INTERFACES(DravikPluginInterface)

public:
    MyDravikPluginOracle() = default;
    ~MyDravikPluginOracle() override = default;

    ActionItem* createAction(int index, char flags) override;
    void pluginLoaded() override;
    double getPluginVersion() override;
    void* getExtraActions() override;
    void* getExtraMenus() override;
    void* importDocument(XMLNode node) override;
};
