// Which server addresses the ClickHouse actions accept: plain or secure HTTP
// only, so that a setting can never make a request read or write a local
// file or speak another protocol. An address without a scheme
// ("127.0.0.1:8123") is plain HTTP, as for the curl program.
#pragma once

#include <QString>

// Empty when url is an http:// or https:// address or has no scheme;
// otherwise the reason, naming the whole address with the password of its
// user part (if any) hidden.
QString httpAddressProblem(const QString& url);

// The address to send to: url, with "http://" in front when it has no scheme.
QString httpAddress(const QString& url);

// url with the password of its user part ("user:password@") shown as "***".
QString addressForLog(const QString& url);
