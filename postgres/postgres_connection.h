// Opening, cancelling and finishing the PostgreSQL connections of the two
// actions. Functions returning bool return true when they worked.
#pragma once

#include "libpq_api.h"
#include "libpq_connection.h"
#include "postgres_login.h"

#include <QString>

class ActionItem;
class RunSettings;

// libpq's messages as text.
QString libpqText(const char* text);
// Why a statement failed: the result's message, or the connection's when
// there is no result or it holds none.
QString resultText(const PGconn* conn, const PGresult* result);

// Expands (through settings) and trims the settings, connects and sets the
// client encoding to UTF-8; no login once settings.refused(). The handle is
// given to *conn as soon as libpq returns it, so that it is always finished.
// True when connected; on failure: one message, run marked failed. options
// are libpq's command-line options for the server.
[[nodiscard]] bool connectReader(ActionItem* action, RunSettings& settings, const PostgresLogin& login,
                                 const QString& options, PgConnection* conn);

// As the reader's, without trimming or options.
[[nodiscard]] bool connectWriter(ActionItem* action, RunSettings& settings, const PostgresLogin& login,
                                 PgConnection* conn);

// Asks the server to cancel what runs on the connection of cancel. Safe from
// any thread while another one waits in libpq on that connection.
void sendCancelRequest(PGcancel* cancel);
