// What the host shows of each action before it runs one (name, icon, texts,
// tags, keywords), by toolbox index, and the base that answers from it.
#pragma once

#include "host/action_item.h"

#include <QString>
#include <QStringList>

class QPixmap;

// The number of actions of the library, and their toolbox indices, as the
// host counts them.
constexpr unsigned registeredActionCount = 7;

enum RegisteredAction : unsigned {
    OracleOCIAction = 0,
    UpsertOCIAction = 1,
    PostgresAction = 2,
    UpsertPostgreAction = 3,
    ClickHouseAction = 4,
    UpsertClickHouseAction = 5,
    ReadCobolAction = 6,
};

struct ActionDescriptor {
    const char* name; // the element name in documents
    const char* icon; // SVG resource
    const char* description;
    const char* helpPage; // empty: the help's start page
    const char* tag;      // null: the host's default tags
    const char* keywords; // separated by single spaces
};

extern const ActionDescriptor actionDescriptors[registeredActionCount];

// The action's icon at size x size pixels, rendered once per size.
QPixmap* actionIcon(unsigned index, double size);
void showActionHelp(unsigned index);
QStringList actionKeywords(unsigned index);

// Base of the seven actions: the descriptor operations answered from the
// table, creation from XML making another Action. It adds no virtual
// operation and no member, so each action keeps the host's slot order.
template <class Action, unsigned Index>
class DescribedAction : public ActionItem {
public:
    const char* getName() override { return actionDescriptors[Index].name; }
    QPixmap* getIcon(double size) override { return actionIcon(Index, size); }
    QString getDescription() override { return QString::fromUtf8(actionDescriptors[Index].description); }
    void showHelp() override { showActionHelp(Index); }
    QStringList getTags() override
    {
        const char* tag = actionDescriptors[Index].tag;
        return tag ? QStringList(QString::fromUtf8(tag)) : ActionItem::getTags();
    }
    QStringList getKeywords() override { return actionKeywords(Index); }
    ActionItem* createFromXML(XMLNode node, GlobalParameters* parameters) override
    {
        return new Action(node, parameters);
    }

protected:
    DescribedAction(XMLNode node, GlobalParameters* parameters) : ActionItem(node, parameters) {}
};
