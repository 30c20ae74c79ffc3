// Readers connected to the test server, run through the action harness.
#pragma once

#include "pg_test_server.h"

#include "postgres/reader/postgres_reader.h"
#include "support/action_harness.h"

#include <memory>

namespace pgtest {

inline std::unique_ptr<PostgresReader> makeReader(GlobalParameters* params, const QString& sql, int operation = 0,
                                                  bool binary = false)
{
    auto r = std::make_unique<PostgresReader>(XMLNode::emptyNode(), params);
    const Server& s = server();
    r->host = s.host();
    r->port = s.port();
    r->db = s.db();
    r->login = s.user();
    r->password = s.password();
    r->sql = sql;
    r->operation = operation;
    r->binary = binary;
    return r;
}

inline QString levelTexts(const harness::RunResult& r)
{
    QString all;
    for (const harness::LogLine& l : r.log)
        all += QString::number(l.level) + ": " + l.text + "\n";
    return all;
}

} // namespace pgtest
