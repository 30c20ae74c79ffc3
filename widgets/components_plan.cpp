// Folders, names and texts of the two client-component installations.
#include "components_plan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// Fills the fields that come from the user's settings. A setting that is absent reads as an empty
// string, so both the server and the checksum may stay empty; url() then gives the bare download
// path.
void readSettings(ComponentsPlan* plan, const char* checksumKey)
{
    QSettings settings(QStringLiteral("Dravik"), QStringLiteral("DravikOracle"));
    plan->server = settings.value(QStringLiteral("componentsServer")).toString().trimmed();
    // The download paths start with a slash, so the server must not end with one: "host//" becomes
    // "host" and url() joins the two with a single slash. A value of slashes alone ends up empty,
    // which also ends the loop.
    while (plan->server.endsWith(QLatin1Char('/')))
        plan->server.chop(1);
    // Set before the lookup below, which reads the key back from the plan.
    plan->pinnedKey = QLatin1String(checksumKey);
    plan->pinnedSha256 = settings.value(plan->pinnedKey).toString().trimmed();
    plan->settingsFile = settings.fileName();
}

// Relative to the application's folder, not to the working directory, so it does not matter where
// the program was started from.
void setPrograms(ComponentsPlan* plan)
{
    const QString app = QCoreApplication::applicationDirPath();
    plan->curlProgram = app + QStringLiteral("/../curl/curl");
}

} // namespace

ComponentsPlan oracleComponentsPlan(ClientProbe probe)
{
    ComponentsPlan plan;
    plan.clientUsable = probe;
    plan.kind = ComponentsPlan::Oracle;
    plan.product = QStringLiteral("OCI");
    // The real client's own folder, which the loader looks in before the
    // stand-in's and no package owns.
    plan.folder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../oracle-client")).absolutePath();
    plan.createFolder = true;
    plan.archiveName = QStringLiteral("oci.zip");
    plan.downloadPath = QStringLiteral("/ODBC/ODBC_drivers_Oracle/OCI/oracle_oci_x64.zip");
    plan.downloadTitle = QStringLiteral("Downloading OCI Components");
    plan.unzipTitle = QStringLiteral("Unzipping OCI Components");
    plan.installTitle = QStringLiteral("Installing OCI Components");
    readSettings(&plan, "oracleComponentsSha256");
    setPrograms(&plan);
    return plan;
}

ComponentsPlan postgresComponentsPlan(ClientProbe probe)
{
    ComponentsPlan plan;
    plan.clientUsable = probe;
    plan.kind = ComponentsPlan::PostgreSql;
    plan.product = QStringLiteral("PostgreSQL");
    // The running application's own folder, which exists already, so createFolder keeps its
    // default of false.
    plan.folder = QCoreApplication::applicationDirPath();
    plan.archiveName = QStringLiteral("PostgreSQL.zip");
    plan.downloadPath = QStringLiteral("/ODBC/ODBC_drivers_PostgreSQL/libpq/PostgreSQL_x64.zip");
    plan.downloadTitle = QStringLiteral("Downloading PostgreSQL Components");
    plan.unzipTitle = QStringLiteral("Unzipping PostgreSQL Components");
    plan.installTitle = QStringLiteral("Installing PostgreSQL Components");
    readSettings(&plan, "postgresComponentsSha256");
    setPrograms(&plan);
    return plan;
}

bool componentsPresent(const ComponentsPlan& plan)
{
    // A plan without a probe counts as having no components; the first test keeps the null pointer
    // from being called.
    return plan.clientUsable && plan.clientUsable(plan.folder);
}

// Probes the folder on each call, so the wording follows its present state. The probes in
// components_probe.cpp load the library for this, which makes the call more than a text lookup.
QString invitationText(const ComponentsPlan& plan)
{
    QString text = QStringLiteral("<html><b>Please, <a href=\"download\"><span style=\"text-decoration: underline; "
                                  "color:#0000ff;\">click here</span></a> to download &amp; ");
    text += componentsPresent(plan) ? QStringLiteral("update") : QStringLiteral("install");
    // Each branch closes the bold run opened in the first piece, so a text for a further kind must
    // do the same.
    if (plan.kind == ComponentsPlan::Oracle)
        text += QStringLiteral(" the Additional Components<br/>required to run the Oracle OCI connection.</b>");
    else
        text += QStringLiteral(" the Additional<br/>Components required to run the PostgreSQL connection.</b><br/>");
    return text;
}

QString oracleInvitationText(ClientProbe probe)
{
    return invitationText(oracleComponentsPlan(probe));
}

QString postgresInvitationText(ClientProbe probe)
{
    return invitationText(postgresComponentsPlan(probe));
}
