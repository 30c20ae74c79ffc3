// The highlighter's settings store as the tests see it: emptied before a
// test, filled or read back with plain QSettings calls.
#pragma once

#include <QCoreApplication>
#include <QSettings>

#include <memory>

inline std::unique_ptr<QSettings> sqlSyntaxSettings()
{
    return std::make_unique<QSettings>(QSettings::defaultFormat(), QSettings::UserScope,
                                       QCoreApplication::organizationName(), QStringLiteral("sql.syntax"));
}

inline void clearSqlSyntaxSettings()
{
    auto s = sqlSyntaxSettings();
    s->clear();
    s->sync();
}
