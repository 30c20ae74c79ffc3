// Reading what an FDD file needs from a whole COBOL program: the data file and
// organisation of its first file (FILE-CONTROL) and that file's record
// description (FILE SECTION).
// Functions returning bool return true when they worked.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

struct ProgramRecord {
    QString fileName;     // the SELECT's name
    QString assignedTo;   // the data file as ASSIGN names it
    bool lineSequential = false;
    bool variable = false; // the FD entry says RECORD VARYING, RECORD CONTAINS m TO n or RECORDING MODE V
    // The record description: either one COPY of a copybook, or the lines of
    // the FD entry's records (other text blanked out, columns kept).
    QString copyName;     // the copied member as written, when COPY is all there is
    QString recordText;
    int firstLine = 0;    // 1-based line of the program where recordText starts
    QStringList skipped;  // indexed and relative files before it, "NAME (INDEXED)"
};

// A file the program describes (an FD entry), for the user to choose one.
struct ProgramFile {
    QString name;  // the FD's name
    QString keyed; // "INDEXED" or "RELATIVE" as its SELECT says; empty: sequential
    int line = 0;  // 1-based line of its FD
};

// The files of the program's FILE SECTION, in order.
QVector<ProgramFile> listProgramFiles(const QString& source, bool freeForm);

// The record of the file named wanted (an FD name), or of the first
// sequential file when wanted is empty. False with "line N: reason" in *error.
bool readProgramRecord(const QString& source, bool freeForm, ProgramRecord* out, QString* error,
                       const QString& wanted = QString());
