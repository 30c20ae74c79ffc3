#include "my_dravik_plugin_oracle.h"

#include "action_registry.h"

// The flags come from the host; creation does not depend on them.
ActionItem* MyDravikPluginOracle::createAction(int index, char) { return createRegisteredAction(index); }

void MyDravikPluginOracle::pluginLoaded() {}

double MyDravikPluginOracle::getPluginVersion() { return 4.11; }

void* MyDravikPluginOracle::getExtraActions() { return nullptr; }

void* MyDravikPluginOracle::getExtraMenus() { return nullptr; }

void* MyDravikPluginOracle::importDocument(XMLNode) { return nullptr; }
