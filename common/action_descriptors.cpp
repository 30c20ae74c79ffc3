// The descriptor table of the seven actions, in toolbox order.
#include "action_descriptors.h"

#include "host/editor_support.h"

#include <QPixmap>

const ActionDescriptor actionDescriptors[registeredActionCount] = {
    {"OracleOCI", ":/DravikOracle/oracle.svg", "Download data from Oracle using the OCI protocol",
        "5_2_26_oracle_oci_connector", "Uncommon", "in oracle sql oci import load input database"},
    {"upsertOCI", ":/DravikOracle/oracle_write.svg", "Insert, Update or Delete rows into an Oracle database",
        "5_27_24_oracle_writer", nullptr, "out database oci oracle sql export output insert update delete rows"},
    {"Postgres", ":/DravikOracle/postgre_read.svg", "Run free-form SQL on a PostgreSQL database",
        "5_27_24_postgres_writer", "Uncommon", "in database postgre sql import input select rows"},
    {"upsertPostgre", ":/DravikOracle/postgre_write.svg", "Insert, Update or Delete rows into a PostgreSQL database",
        "5_27_24_postgres_writer", "Common", "out database postgre sql export output insert update rows"},
    {"ClickHouse", ":/DravikOracle/clickhouse2.svg", "Run SQL on a ClickHouse database", "", "Uncommon",
        "in database clickhouse sql import input select rows"},
    {"upsertClickHouse", ":/DravikOracle/clickhouse.svg", "Insert rows into a ClickHouse database",
        "5_27_24_postgres_writer", "Common", "out database clickhouse sql export output insert rows"},
    {"readCobol", ":/DravikOracle/cobol.svg", "Read a Cobol-generated file", "", "Uncommon", "in read cobol file"},
};

QPixmap* actionIcon(unsigned index, double size)
{
    // One rendering per action, kept for the life of the process.
    static QPixmap caches[registeredActionCount];
    static void* renderedSizes[registeredActionCount] = {};
    return renderSVG(size, QString::fromUtf8(actionDescriptors[index].icon), &caches[index], &renderedSizes[index]);
}

void showActionHelp(unsigned index)
{
    const char* page = actionDescriptors[index].helpPage;
    openHelp(*page ? QString::fromUtf8(page) : QString(), QString());
}

QStringList actionKeywords(unsigned index)
{
    static const struct Keywords {
        QStringList lists[registeredActionCount];
        Keywords()
        {
            for (unsigned i = 0; i < registeredActionCount; ++i)
                lists[i] = QString::fromUtf8(actionDescriptors[i].keywords).split(QLatin1Char(' '));
        }
    } keywords;
    return keywords.lists[index];
}
