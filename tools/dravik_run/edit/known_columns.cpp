// Output columns of the actions as their saved settings tell them.
#include "known_columns.h"

#include "host/action_item.h"
#include "host/xml_node.h"

#include <QTextStream>

namespace {

// The action's element as it saves itself (passwords in clear: nothing is
// written anywhere, and protecting them would only cost time).
XMLNode savedElement(ActionItem* action)
{
    GlobalParameters* parameters = action->globalParameters;
    const bool inClear = parameters && parameters->passwordsInClear;
    if (parameters)
        parameters->passwordsInClear = true;
    QString text;
    {
        QTextStream out(&text);
        action->save(out, QString());
    }
    if (parameters)
        parameters->passwordsInClear = inClear;
    return XMLNode::parseString(text);
}

int intAttribute(const XMLNode& node, const char* name, int fallback)
{
    bool ok = false;
    const int value = node.getAttribute(name).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

QString textAttribute(const XMLNode& node, const char* name, const char* fallback)
{
    const QString value = node.getAttribute(name);
    return value.isNull() ? QString::fromUtf8(fallback) : value;
}

} // namespace

QStringList columnsAfter(ActionItem* action, const QStringList& input)
{
    const QString type = QString::fromUtf8(action->getName());
    const XMLNode node = savedElement(action);
    QStringList columns = input;
    if (type == QLatin1String("upsertPostgre")) {
        // Grouped transactions leave the status column out.
        if (intAttribute(node, "commitInterval", 0) <= 0)
            columns.append(textAttribute(node, "statusName", "Postgre_Status_1"));
        return columns;
    }
    if (type == QLatin1String("upsertClickHouse")) {
        columns.append(textAttribute(node, "statusName", "ClickHouse_Status_1"));
        return columns;
    }
    if (type == QLatin1String("upsertOCI")) {
        columns.append(textAttribute(node, "statusName", "Oracle_Status_1"));
        return columns;
    }
    if (type == QLatin1String("Postgres")) {
        const int operation = intAttribute(node, "operation", 0);
        if (operation == 0 || operation == 1)
            return QStringList();
        columns << QStringLiteral("_PostgresStatus") << QStringLiteral("_NRowsAffected");
        return columns;
    }
    if (type == QLatin1String("OracleOCI")) {
        if (intAttribute(node, "mode", 0) < 2)
            return QStringList();
        columns.append(QStringLiteral("_OracleStatus"));
        return columns;
    }
    return QStringList();
}
