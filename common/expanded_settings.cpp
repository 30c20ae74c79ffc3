#include "expanded_settings.h"

#include "run_settings.h"
#include "stored_password.h"

#include "host/action_item.h"
#include "host/xml_node.h"

#include <QTextStream>
#include <cstring>

namespace {

enum class Kind {
    Text,      // an attribute
    ChildText, // the text of a child element
    Secret,    // a stored password attribute
    File,      // a file name attribute
    Columns,   // a column list child element
};

// Whether the run uses the setting, from the action's saved attributes.
using UsedWhen = bool (*)(const XMLNode&);

bool always(const XMLNode&) { return true; }
// OracleOCI's modes 0 and 1 run the document's statement; the later modes
// take a statement from every row (row data, not a setting).
bool oracleStatementMode(const XMLNode& n) { return xmltoi(n.getAttribute("mode"), 0) < 2; }
bool ownStatement(const XMLNode& n) { return !xmltob(n.getAttribute("autoSQL"), true); }
bool chosenColumns(const XMLNode& n) { return !xmltob(n.getAttribute("writeAllColumns"), true); }
bool closingStatement(const XMLNode& n) { return xmltob(n.getAttribute("runSQLClose"), false); }

struct ExpandedSetting {
    const char* action;
    Kind kind;
    const char* name;
    UsedWhen used;
};

// What each action's run gives to the host's expansion, and when.
const ExpandedSetting kSettings[] = {
    {"OracleOCI", Kind::Text, "connString", always},
    {"OracleOCI", Kind::Text, "user", always},
    {"OracleOCI", Kind::Secret, "password", always},
    {"OracleOCI", Kind::Secret, "passwordc", always},
    {"OracleOCI", Kind::ChildText, "SQL", oracleStatementMode},

    {"upsertOCI", Kind::Text, "connString", always},
    {"upsertOCI", Kind::Text, "user", always},
    {"upsertOCI", Kind::Secret, "password", always},
    {"upsertOCI", Kind::Secret, "passwordc", always},
    {"upsertOCI", Kind::Text, "table", always},
    {"upsertOCI", Kind::Columns, "keyCols", always},
    {"upsertOCI", Kind::Columns, "updateCols", always},
    {"upsertOCI", Kind::ChildText, "SQL", ownStatement},

    {"Postgres", Kind::Text, "host", always},
    {"Postgres", Kind::Text, "port", always},
    {"Postgres", Kind::Text, "db", always},
    {"Postgres", Kind::Text, "login", always},
    {"Postgres", Kind::Secret, "password", always},
    {"Postgres", Kind::Text, "pqoption", always},

    {"upsertPostgre", Kind::Text, "host", always},
    {"upsertPostgre", Kind::Text, "port", always},
    {"upsertPostgre", Kind::Text, "db", always},
    {"upsertPostgre", Kind::Text, "login", always},
    {"upsertPostgre", Kind::Secret, "password", always},
    {"upsertPostgre", Kind::Text, "table", always},
    {"upsertPostgre", Kind::Columns, "keyCols", always},
    {"upsertPostgre", Kind::Columns, "updateCols", always},

    {"ClickHouse", Kind::Text, "url", always},
    {"ClickHouse", Kind::Text, "login", always},
    {"ClickHouse", Kind::Secret, "password", always},
    {"ClickHouse", Kind::ChildText, "sql", always},

    {"upsertClickHouse", Kind::Text, "url", always},
    {"upsertClickHouse", Kind::Text, "login", always},
    {"upsertClickHouse", Kind::Secret, "password", always},
    {"upsertClickHouse", Kind::Text, "table", always},
    {"upsertClickHouse", Kind::Columns, "updateCols", chosenColumns},
    {"upsertClickHouse", Kind::Text, "SQLClose", closingStatement},

    {"readCobol", Kind::File, "fileName", always},
};

void expandSetting(RunSettings& settings, const XMLNode& node, const ExpandedSetting& s,
                   const GlobalParameters* parameters)
{
    switch (s.kind) {
    case Kind::Text:
        if (!node.getAttribute(s.name).isNull())
            static_cast<void>(settings.text(node.getAttribute(s.name)));
        break;
    case Kind::ChildText:
        static_cast<void>(settings.text(node.getChildNode(s.name).getText()));
        break;
    case Kind::Secret:
        if (!node.getAttribute(s.name).isNull())
            static_cast<void>(settings.secret(readStoredPassword(node, s.name, parameters)));
        break;
    case Kind::File:
        if (!node.getAttribute(s.name).isNull())
            static_cast<void>(settings.file(node.getAttribute(s.name)));
        break;
    case Kind::Columns:
        static_cast<void>(settings.columns(fromXMLSL(node.getChildNode(s.name))));
        break;
    }
}

} // namespace

bool checkExpandedSettings(ActionItem* action)
{
    const char* name = action->getName();
    bool known = false;
    for (const ExpandedSetting& s : kSettings)
        known = known || std::strcmp(s.action, name) == 0;
    if (!known)
        return true;
    // The settings as the action holds them now (an editor may have changed
    // them since the document was read): its own saved element.
    QString text;
    {
        QTextStream stream(&text);
        action->save(stream, QString());
    }
    const XMLNode node = XMLNode::parseString(text);
    if (node.isEmpty())
        return true;
    RunSettings settings(action);
    for (const ExpandedSetting& s : kSettings) {
        if (std::strcmp(s.action, name) != 0 || !s.used(node))
            continue;
        expandSetting(settings, node, s, action->globalParameters);
        if (settings.refused())
            return false;
    }
    return true;
}
