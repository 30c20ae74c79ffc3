// What the installer of the Oracle or PostgreSQL client components works
// with: folders, probe files, archive, download address, programs, waits and
// texts; and the invitation texts of the editors.
#pragma once

#include <QString>
#include <QStringList>

// Whether a folder holds a client library its loader would take; each
// connector gives its own (the editors pass it on).
typedef bool (*ClientProbe)(const QString& folder);

struct ComponentsPlan {
    enum Kind { Oracle, PostgreSql };
    Kind kind = Oracle;
    QString product;        // "OCI" or "PostgreSQL", as the messages name it
    QString folder;         // the components folder, absolute
    bool createFolder = false;
    QString archiveName;    // in the folder
    QString downloadPath;   // on the download server
    QString server;         // scheme and host (and port) of the download server; may be empty
    QString pinnedSha256;   // when set, the archive must also have this checksum
    QString pinnedKey;      // the setting that holds it
    QString settingsFile;   // where server and checksum are set, for the messages
    QString curlProgram;
    QString downloadTitle, unzipTitle, installTitle;
    int startTimeoutMs = 30000;
    int downloadTimeoutMs = 600000;
    ClientProbe clientUsable = nullptr;

    QString url() const { return server + downloadPath; }
};

// The plans as the editors use them: folders beside the application, server
// and pinned checksums from the settings (organisation "Dravik", application
// "DravikOracle", keys "componentsServer", "oracleComponentsSha256" and
// "postgresComponentsSha256").
ComponentsPlan oracleComponentsPlan(ClientProbe probe);
ComponentsPlan postgresComponentsPlan(ClientProbe probe);

// True when the folder holds a client library its loader would take.
bool componentsPresent(const ComponentsPlan& plan);

// The editors' invitation label: "update" when the components are present,
// "install" otherwise.
QString invitationText(const ComponentsPlan& plan);
QString oracleInvitationText(ClientProbe probe);
QString postgresInvitationText(ClientProbe probe);
