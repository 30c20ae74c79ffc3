// The invitation label text of the PostgreSQL editors.
#include "postgres_invitation.h"

#include "postgres/libpq_engine.h"

#include <QFileInfo>

// Only the file's presence decides the word: a library that exists but does not load or lacks
// entry points still gives "update". The link's fixed target is what the label reports when it is
// clicked.
QString postgresInvitationText(const QString& folder)
{
    const QString library = folder + QLatin1Char('/') + libpqFileName();
    const bool present = QFileInfo::exists(library);
    return QStringLiteral("<html><b>Please, <a href=\"download\"><span style=\"text-decoration: underline; "
                          "color:#0000ff;\">click here</span></a> to download &amp; ") +
           (present ? QStringLiteral("update") : QStringLiteral("install")) +
           QStringLiteral(" the Additional<br/>Components required to run the PostgreSQL connection.</b><br/>");
}
