// The command line of dravik-run.
// Functions returning bool return true when they worked.
#pragma once

#include <QPair>
#include <QString>
#include <QVector>

struct Options {
    QString document;
    QString input;  // empty: no input rows; "-": standard input
    QString output; // empty or "-": standard output
    bool discard = false;
    QVector<QPair<QString, QString>> defines;
    int logLevel = 3;
    bool passwordsInClear = false;
    QString saveFile; // non-empty: save the document there instead of running
    bool edit = false; // show the actions' editors instead of running
    int progress = -1; // -1: when standard error is a terminal
    bool help = false;
    bool version = false;
    bool failOnRejected = false; // exit 3 when a writer passed on a row not written as asked
};

// Reads the arguments (without the program name). On failure returns false
// with a message naming the option.
bool parseOptions(const QStringList& arguments, Options* options, QString* error);

// The --help text.
QString usageText();
// The --version text: the program's name and the version its packages carry.
QString versionText();
