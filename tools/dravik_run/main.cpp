// dravik-run: runs a saved document without the desktop application.
#include "action_factory.h"
#include "action_files.h"
#include "console.h"
#include "csv_reader.h"
#include "csv_writer.h"
#include "document.h"
#include "edit_command.h"
#include "options.h"
#include "watched_run.h"

#include "host/action_item.h"
#include "host/global_parameters.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <clocale>
#include <csignal>
#include <malloc.h>
#include <cstdio>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum ExitCode { Done = 0, RunFailed = 1, Unusable = 2, Rejected = 3, Stopped = 130 };

const char kPluginFile[] = "libDravikOracle.so";

// Whether the output names the input (writing it would empty it before it
// is read): the same file by device and inode, whatever links or names lead
// to it; "-" as input is standard input.
bool isInput(const QString& input, const QString& output)
{
    if (output == QLatin1String("-"))
        return false;
    struct stat in;
    struct stat out;
    const bool inputKnown = input == QLatin1String("-") ? ::fstat(0, &in) == 0
                                                        : ::stat(QFile::encodeName(input).constData(), &in) == 0;
    if (!inputKnown || ::stat(QFile::encodeName(output).constData(), &out) != 0)
        return false;
    return S_ISREG(in.st_mode) && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// What the output would destroy among the files the run opens: the
// document, or a file an action reads or writes; empty when nothing.
QString fileTheOutputWouldEmpty(const QString& output, const QString& documentPath, const QVector<ActionItem*>& actions)
{
    if (output.isEmpty() || output == QLatin1String("-"))
        return QString();
    if (sameFile(output, documentPath))
        return QStringLiteral("the document");
    for (const OpenedFile& file : filesActionsOpen(actions))
        if (sameFile(output, file.path))
            return file.what;
    return QString();
}

int unusable(const QString& text)
{
    console::error(text);
    return Unusable;
}

// Makes the document's actions; null entries never stay in the list.
bool createActions(const Document& document, const QString& documentPath, GlobalParameters* parameters,
                   ActionFactory* factory, QVector<ActionItem*>* actions, QString* error)
{
    if (document.actions.isEmpty())
        return true;
    const QString pluginPath = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kPluginFile));
    if (!factory->load(pluginPath, error))
        return false;
    const QStringList known = factory->names();
    for (const XMLNode& node : document.actions) {
        if (!known.contains(node.getName())) {
            *error = QStringLiteral("%1, line %2: unknown action element <%3> (known: %4)")
                         .arg(documentPath)
                         .arg(node.lineNumber())
                         .arg(node.getName(), known.join(QStringLiteral(", ")));
            return false;
        }
        ActionItem* action = factory->create(node, parameters);
        if (!action) {
            *error = QStringLiteral("%1, line %2: the action element <%3> could not be loaded")
                         .arg(documentPath)
                         .arg(node.lineNumber())
                         .arg(node.getName());
            return false;
        }
        actions->append(action);
    }
    return true;
}

int runDocument(const Options& options)
{
    GlobalParameters parameters;
    // Protected records are read as records whatever the option: it asks
    // for passwords in clear in what is saved, once the actions are made.
    parameters.passwordsInClear = false;
    for (const auto& define : options.defines)
        parameters.variables.insert(define.first, define.second);

    Document document;
    QString error;
    const bool loaded = options.edit ? loadEditedDocument(options.document, &document, &error)
                                     : loadDocument(options.document, &document, &error);
    if (!loaded)
        return unusable(error);
    parameters.fileVersion = document.fileVersion;
    parameters.documentFolder = document.folder;

    ActionFactory factory;
    QVector<ActionItem*> actions;
    const ActionsOwner owner{actions};
    if (!createActions(document, options.document, &parameters, &factory, &actions, &error))
        return unusable(error);
    parameters.passwordsInClear = options.passwordsInClear;

    if (!options.saveFile.isEmpty()) {
        if (!saveDocument(options.saveFile, document, actions, &error))
            return unusable(QStringLiteral("option --save: %1").arg(error));
        return Done;
    }
    if (options.edit)
        return editDocument(options.document, document, actions, &parameters, options.input);

    std::unique_ptr<CsvReader> input;
    if (!options.input.isEmpty()) {
        input = std::make_unique<CsvReader>(&parameters);
        if (!input->open(options.input, &error))
            return unusable(QStringLiteral("option --input: %1").arg(error));
    }
    std::unique_ptr<CsvWriter> output;
    if (input && !options.output.isEmpty() && isInput(options.input, options.output))
        return unusable(QStringLiteral("option --output: \"%1\" is the input file").arg(options.output));
    const QString opened = options.discard ? QString() : fileTheOutputWouldEmpty(options.output, options.document, actions);
    if (!opened.isEmpty())
        return unusable(QStringLiteral("option --output: \"%1\" is %2, which the run opens").arg(options.output, opened));
    if (!options.discard) {
        output = std::make_unique<CsvWriter>();
        if (!output->open(options.output, &error))
            return unusable(QStringLiteral("option --output: %1").arg(error));
    }

    const bool progress = options.progress < 0 ? ::isatty(2) != 0 : options.progress == 1;
    std::atomic<long long> rowsOut{0};
    long long rejected = 0;
    WatchedRun run(&parameters, actions, input.get(), &rowsOut);
    run.output = output.get();
    run.rejectedRows = &rejected;
    run.showProgress = progress;
    const WatchedRunEnd end = runWatched(run);
    if (!end.watched)
        return unusable(QStringLiteral("cannot watch for signals"));
    console::log(3, QStringLiteral("%1 rows in, %2 rows out in %3 s")
                        .arg(input ? input->rowsRead() : 0)
                        .arg(rowsOut.load())
                        .arg(end.seconds, 0, 'f', 3));
    if (end.stopped)
        return Stopped;
    if (!end.ok)
        return RunFailed;
    return options.failOnRejected && rejected > 0 ? Rejected : Done;
}

// The arguments as the program was given them (before any application
// object exists, which --edit could not have without a display).
QStringList argumentsOf(int argc, char** argv)
{
    QStringList list;
    for (int i = 1; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

// Whether a graphical application can start: a platform asked for by name
// (QT_QPA_PLATFORM, "offscreen" say), or an X or Wayland display.
bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

const char kNoDisplay[] = "option --edit: a display is needed (DISPLAY or WAYLAND_DISPLAY is not set, or the display "
                          "cannot be opened): run it in a graphical session";

// Qt ends the program when its platform cannot start (a DISPLAY naming no
// display): a usage error, as without a display at all.
void onStartupMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "ERROR: %s (%s)\n", kNoDisplay, text.section(QLatin1Char('\n'), 0, 0).toLocal8Bit().constData());
        std::fflush(stderr);
        ::_exit(Unusable);
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    // Readers free result sets of millions of small blocks at once; handing
    // memory back to the system after each free costs more than the reading
    // itself. Freed memory stays with the process for reuse instead.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    // Broken pipes are reported as write errors, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);

    // The arguments are read before any application object exists, in the
    // user's locale as the application would read them.
    std::setlocale(LC_ALL, "");
    Options options;
    QString error;
    if (!parseOptions(argumentsOf(argc, argv), &options, &error)) {
        console::error(error);
        std::fputs("Usage: dravik-run [options] DOCUMENT (see dravik-run --help)\n", stderr);
        return Unusable;
    }
    if (options.help) {
        std::fputs(usageText().toUtf8().constData(), stdout);
        return Done;
    }
    if (options.version) {
        std::fputs(versionText().toUtf8().constData(), stdout);
        return Done;
    }
    if (options.edit && !displayAvailable()) {
        console::error(QLatin1String(kNoDisplay));
        return Unusable;
    }
    // The editors need a graphical application; runs do without one.
    std::unique_ptr<QCoreApplication> app;
    if (options.edit) {
        const QtMessageHandler previous = qInstallMessageHandler(onStartupMessage);
        app.reset(new QApplication(argc, argv));
        qInstallMessageHandler(previous);
    } else {
        app.reset(new QCoreApplication(argc, argv));
    }
    // The names the plug-in's settings live under (README, "Where settings
    // live"): the SQL editor's go to Dravik/sql.syntax, the others to
    // Dravik/DravikOracle.
    QCoreApplication::setOrganizationName(QStringLiteral("Dravik"));
    QCoreApplication::setApplicationName(QStringLiteral("DravikOracle"));

    console::install(options.logLevel, options.progress != 0 && ::isatty(2) != 0);
    try {
        return runDocument(options);
    } catch (const std::bad_alloc&) {
        console::error(QStringLiteral("not enough memory"));
        return RunFailed;
    }
}
