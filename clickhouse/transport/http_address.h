// Which server addresses the ClickHouse actions accept: plain or secure HTTP
// only, so that a setting can never make a request read or write a local
// file or speak another protocol.
#pragma once

#include <QString>

// Empty when url is an http:// or https:// address; otherwise the reason, in
// a form that never shows what follows the scheme (it may hold a password).
QString httpAddressProblem(const QString& url);
