#include "options.h"

#include <QStringList>

namespace {

enum class Id {
    Input, Output, Discard, Define, LogLevel, PasswordsInClear, Save, Progress, NoProgress, Help, Edit, Version,
    FailOnRejected
};

struct OptionInfo {
    Id id;
    char shortName; // 0: none
    const char* longName;
    bool takesValue;
};

const OptionInfo knownOptions[] = {
    {Id::Input, 'i', "input", true},
    {Id::Output, 'o', "output", true},
    {Id::Discard, 0, "discard", false},
    {Id::Define, 'D', "define", true},
    {Id::LogLevel, 0, "log-level", true},
    {Id::PasswordsInClear, 0, "passwords-in-clear", false},
    {Id::Save, 0, "save", true},
    {Id::Progress, 0, "progress", false},
    {Id::NoProgress, 0, "no-progress", false},
    {Id::Help, 'h', "help", false},
    {Id::Edit, 0, "edit", false},
    {Id::Version, 0, "version", false},
    {Id::FailOnRejected, 0, "fail-on-rejected", false},
};

const OptionInfo* findLong(const QString& name)
{
    for (const OptionInfo& s : knownOptions)
        if (name == QLatin1String(s.longName))
            return &s;
    return nullptr;
}

const OptionInfo* findShort(QChar c)
{
    for (const OptionInfo& s : knownOptions)
        if (s.shortName && c == QLatin1Char(s.shortName))
            return &s;
    return nullptr;
}

bool apply(const OptionInfo& option, const QString& shown, const QString& value, Options* o, QString* error)
{
    switch (option.id) {
    case Id::Input:
        o->input = value;
        break;
    case Id::Output:
        o->output = value;
        break;
    case Id::Discard:
        o->discard = true;
        break;
    case Id::Define: {
        int eq = value.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            *error = QStringLiteral("option %1: '%2' is not NAME=VALUE").arg(shown, value);
            return false;
        }
        o->defines.append(qMakePair(value.left(eq), value.mid(eq + 1)));
        break;
    }
    case Id::LogLevel: {
        bool ok = false;
        int level = value.toInt(&ok);
        if (!ok || level < 0 || level > 4) {
            *error = QStringLiteral("option %1: '%2' is not a level (a whole number from 0 to 4)").arg(shown, value);
            return false;
        }
        o->logLevel = level;
        break;
    }
    case Id::PasswordsInClear:
        o->passwordsInClear = true;
        break;
    case Id::Save:
        if (value.isEmpty()) {
            *error = QStringLiteral("option %1 needs a file name").arg(shown);
            return false;
        }
        o->saveFile = value;
        break;
    case Id::Progress:
        o->progress = 1;
        break;
    case Id::NoProgress:
        o->progress = 0;
        break;
    case Id::Help:
        o->help = true;
        break;
    case Id::Edit:
        o->edit = true;
        break;
    case Id::Version:
        o->version = true;
        break;
    case Id::FailOnRejected:
        o->failOnRejected = true;
        break;
    }
    return true;
}

} // namespace

bool parseOptions(const QStringList& arguments, Options* options, QString* error)
{
    QStringList documents;
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            documents.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const OptionInfo* option = nullptr;
        QString shown;
        QString value;
        bool hasValue = false;
        if (arg.startsWith(QLatin1String("--"))) {
            QString name = arg.mid(2);
            int eq = name.indexOf(QLatin1Char('='));
            if (eq >= 0) {
                value = name.mid(eq + 1);
                name.truncate(eq);
                hasValue = true;
            }
            option = findLong(name);
            shown = QStringLiteral("--") + name;
            if (option && !option->takesValue && hasValue) {
                *error = QStringLiteral("option %1 takes no value").arg(shown);
                return false;
            }
        } else {
            option = findShort(arg.at(1));
            shown = arg.left(2);
            if (arg.size() > 2) {
                if (option && !option->takesValue) {
                    *error = QStringLiteral("unknown option '%1'").arg(arg);
                    return false;
                }
                value = arg.mid(2);
                hasValue = true;
            }
        }
        if (!option) {
            *error = QStringLiteral("unknown option '%1'").arg(shown);
            return false;
        }
        if (option->takesValue && !hasValue) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("option %1 needs a value").arg(shown);
                return false;
            }
            value = arguments[++i];
        }
        if (!apply(*option, shown, value, options, error))
            return false;
    }
    if (options->help || options->version)
        return true;
    if (documents.isEmpty()) {
        *error = QStringLiteral("no DOCUMENT given");
        return false;
    }
    if (documents.size() > 1) {
        *error = QStringLiteral("more than one DOCUMENT given: '%1' and '%2'").arg(documents[0], documents[1]);
        return false;
    }
    options->document = documents[0];
    if (options->discard && !options->output.isEmpty()) {
        *error = QStringLiteral("options --discard and --output exclude each other");
        return false;
    }
    if (options->edit) {
        const char* other = !options->saveFile.isEmpty() ? "--save"
                            : !options->output.isEmpty() ? "--output"
                            : options->discard           ? "--discard"
                                                         : nullptr;
        if (other) {
            *error = QStringLiteral("options --edit and %1 exclude each other").arg(QLatin1String(other));
            return false;
        }
    }
    return true;
}

QString usageText()
{
    return QStringLiteral(
        "Usage: dravik-run [options] DOCUMENT\n"
        "Runs the actions of a saved document one after the other, each one's output\n"
        "feeding the next one's input.\n"
        "\n"
        "  -i, --input FILE        rows for the first action, CSV with a header line\n"
        "                          (\"-\": standard input); a header name ending in\n"
        "                          \":number\" or \":integer\" gives a number or integer column\n"
        "  -o, --output FILE       where the last action's rows go, CSV (default: standard\n"
        "                          output)\n"
        "      --discard           count the output rows and write none\n"
        "  -D, --define NAME=VALUE a host variable ${NAME} (repeatable; the environment\n"
        "                          is looked at next; ${$} is a literal \"$\")\n"
        "      --log-level N       log lines up to level N (0 to 4, default 3)\n"
        "      --passwords-in-clear  save passwords as typed\n"
        "      --save FILE         write the document back through every action and exit\n"
        "      --edit              open the actions' editors, one tab each, with a Save\n"
        "                          button that writes DOCUMENT back (the column choices\n"
        "                          list the header of --input for the first action)\n"
        "      --progress, --no-progress\n"
        "                          a progress line on standard error (default: when it is\n"
        "                          a terminal)\n"
        "      --fail-on-rejected  exit 3 when a writer passed on a row that was not\n"
        "                          written as asked (ERROR, TOO_LONG, NULL_KEY, NOT_FOUND)\n"
        "      --version           the version, and exit\n"
        "  -h, --help              this text\n"
        "\n"
        "Exit status: 0 done, 1 the run failed, 2 the arguments or the document could not\n"
        "be used (--edit without a display too), 3 with --fail-on-rejected: done, but a\n"
        "writer rejected rows, 130 stopped by SIGINT or SIGTERM.\n");
}

QString versionText()
{
    return QStringLiteral("dravik-run " DRAVIK_VERSION_TEXT "\n");
}
