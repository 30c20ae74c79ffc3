/*
 * Creates the library's actions from a table of factory functions, in which the position of an
 * entry is the index the host asks for.
 */
#include "action_registry.h"

#include "clickhouse/reader/clickhouse_reader.h"
#include "clickhouse/writer/clickhouse_writer.h"
#include "cobol/cobol_reader.h"
#include "oracle/reader/oracle_reader.h"
#include "oracle/writer/oracle_writer.h"
#include "postgres/reader/postgres_reader.h"
#include "postgres/writer/postgres_writer.h"

#include <new>

namespace {

// Each call makes a new object to which this code keeps no pointer.
template <class Action>
ActionItem* makeDefault()
{
    return new (std::nothrow) Action(XMLNode::emptyNode(), nullptr);
}

using Factory = ActionItem* (*)();

// Reordering entries changes which action an index creates. An entry missing from the end would
// leave a null pointer that createRegisteredAction calls, so the count and the table must change
// together.
const Factory factories[registeredActionCount] = {
    makeDefault<OracleReader>,     // 0 OracleOCI
    makeDefault<OracleWriter>,     // 1 upsertOCI
    makeDefault<PostgresReader>,   // 2 Postgres
    makeDefault<PostgresWriter>,   // 3 upsertPostgre
    makeDefault<ClickHouseReader>, // 4 ClickHouse
    makeDefault<ClickHouseWriter>, // 5 upsertClickHouse
    makeDefault<CobolReader>,      // 6 readCobol
};

} // namespace

ActionItem* createRegisteredAction(int index)
{
    // Compared unsigned, so negative indices are out of range too.
    if (static_cast<unsigned>(index) >= registeredActionCount)
        return nullptr;
    return factories[index]();
}
