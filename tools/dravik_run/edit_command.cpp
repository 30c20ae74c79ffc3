// dravik-run --edit: reads the input's header and runs the editing window.
#include "edit_command.h"

#include "console.h"
#include "csv_reader.h"
#include "edit_window.h"

#include "host/global_parameters.h"

#include <QApplication>
#include <cstring>

namespace {

// The column names of the CSV file's header line.
bool readHeader(const QString& path, GlobalParameters* parameters, QStringList* names, QString* error)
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

} // namespace

int editDocument(const QString& documentPath, const Document& document, const QVector<ActionItem*>& actions,
                 GlobalParameters* parameters, const QString& inputPath)
{
    QStringList columns;
    if (!inputPath.isEmpty()) {
        QString error;
        if (!readHeader(inputPath, parameters, &columns, &error)) {
            console::error(QStringLiteral("option --input: %1").arg(error));
            return 2;
        }
    }
    EditWindow window(documentPath, document, actions, parameters, columns);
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
