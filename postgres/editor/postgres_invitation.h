// The invitation of the PostgreSQL editors to download or update the client
// components, computed when an editor is built.
#pragma once

#include <QString>

// "update" when the client library is in the folder (the application
// folder), "install" otherwise, inside the label's rich text.
QString postgresInvitationText(const QString& folder);
