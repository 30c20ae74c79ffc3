// dravik-run --edit: reads the input's header and runs the editing window.
#include "edit_command.h"

#include "console.h"
#include "csv_reader.h"
#include "edit_window.h"

#include "host/global_parameters.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstring>

bool readInputHeader(const QString& path, GlobalParameters* parameters, QStringList* names, QString* error)
{
    if (path == QLatin1String("-")) {
        *error = QStringLiteral("standard input cannot give the columns of the editors; name a file");
        return false;
    }
    CsvReader reader(parameters);
    if (!reader.open(path, error))
        return false;
    reader.nextRow();
    if (reader.failed()) {
        *error = QStringLiteral("\"%1\" has no usable header line").arg(path);
        return false;
    }
    const OneRow& shape = reader.shape();
    for (int i = 0; i < shape.sz(); ++i)
        names->append(shape.colName(i));
    return true;
}

bool loadEditedDocument(const QString& path, Document* document, QString* error)
{
    const QFileInfo file(path);
    if (file.exists() || file.isSymLink())
        return loadDocument(path, document, error);
    if (!file.absoluteDir().exists()) {
        *error = QStringLiteral("%1: the folder \"%2\" does not exist").arg(path, file.absolutePath());
        return false;
    }
    document->root = XMLNode::parseString(QStringLiteral("<document/>"));
    document->actions.clear();
    document->fileVersion = kCurrentFileVersion;
    document->folder = file.absolutePath();
    return true;
}

int editDocument(const QString& documentPath, const Document& document, const QVector<ActionItem*>& actions,
                 GlobalParameters* parameters, const QString& inputPath)
{
    QStringList columns;
    if (!inputPath.isEmpty()) {
        QString error;
        if (!readInputHeader(inputPath, parameters, &columns, &error)) {
            console::error(QStringLiteral("option --input: %1").arg(error));
            return 2;
        }
    }
    EditWindow window(documentPath, document, actions, parameters, columns);
    window.setInput(inputPath, columns);
    window.show();
    QApplication::exec();
    return 0;
}

bool wantsEditor(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--edit") == 0)
            return true;
    }
    return false;
}
