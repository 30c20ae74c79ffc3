// Interface of a plug-in library: the host creates actions by index.
#pragma once

#include "xml_node.h"

#include <QtPlugin>

class ActionItem;

class DravikPluginInterface {
public:
    virtual ~DravikPluginInterface() {}
    // The action of that index with default settings, or null.
    virtual ActionItem* createAction(int index, char flags) = 0;
    virtual void pluginLoaded() = 0;
    virtual double getPluginVersion() = 0;
    virtual void* getExtraActions() = 0;
    virtual void* getExtraMenus() = 0;
    virtual void* importDocument(XMLNode node) = 0;
};

#define DravikPluginInterface_iid "DravikPluginInterface/1.0"
Q_DECLARE_INTERFACE(DravikPluginInterface, DravikPluginInterface_iid)
