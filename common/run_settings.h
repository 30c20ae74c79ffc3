// An action's settings as one run uses them, host variables expanded. Every
// setting a run expands goes through here, so that an unknown variable in any
// of them stops the action before it opens, attaches or sends anything.
#pragma once

#include <QString>
#include <QStringList>

class ActionItem;

class RunSettings {
public:
    explicit RunSettings(ActionItem* action) : action(action) {}

    QString text(const QString& setting);
    // A password: a message never quotes any part of it.
    QString secret(const QString& setting);
    // A file name, a relative one resolved against the document folder.
    QString file(const QString& setting);
    // A column list: a single entry starting with ">" expanded as a whole and
    // split at commas, empty parts dropped; any other list as it is.
    QStringList columns(const QStringList& list);

    // True once a setting held an unknown variable (the host has logged it and
    // failed the run), or the run has failed otherwise. The action then returns
    // 1 at once, with nothing opened, attached or sent.
    bool refused() const { return !whole; }

private:
    QString expand(QString (ActionItem::*how)(const QString&), const QString& setting);

    ActionItem* action;
    bool whole = true;
};
