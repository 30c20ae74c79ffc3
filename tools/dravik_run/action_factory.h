// The actions of the plug-in module next to the program: one prototype per
// action type, asked for its name, makes the actions of documents.
// Functions returning bool return true when they worked.
#pragma once

#include "host/xml_node.h"

#include <QString>
#include <QStringList>
#include <QVector>

class ActionItem;
class GlobalParameters;

class ActionFactory {
public:
    ActionFactory() = default;
    ~ActionFactory();
    ActionFactory(const ActionFactory&) = delete;
    ActionFactory& operator=(const ActionFactory&) = delete;

    // Loads the plug-in module at path; false with a message when it cannot
    // be used.
    bool load(const QString& path, QString* error);

    // A new action for the element, or null when no action type has its name.
    ActionItem* create(const XMLNode& node, GlobalParameters* parameters) const;
    QStringList names() const;

private:
    QVector<ActionItem*> prototypes;
};

// Deletes the actions a run made from its document once the run is over,
// whichever way it ends.
struct ActionsOwner {
    QVector<ActionItem*>& actions;
    ~ActionsOwner();
};
