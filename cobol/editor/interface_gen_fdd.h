// The dialog that creates an FDD file from a COBOL copybook or program, with
// the layout options the COBOL component reads.
#pragma once

#include <QDialog>

namespace Ui {
class Interface_GenFDD;
}

class Interface_GenFDD : public QDialog {
    Q_OBJECT
public:
    // startFolder: where the file dialogs open while both fields are empty.
    explicit Interface_GenFDD(QWidget* parent, const QString& startFolder = QString());
    ~Interface_GenFDD() override;

    // The FDD file written by "Go", absolute; empty until one was.
    QString createdFdd() const { return created; }

private slots:
    void on_pbGo_clicked();
    void on_pbClose_clicked();
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_rbEbcdic_toggled(bool checked);
    void on_pbSegmentAdd_clicked();
    void on_pbSegmentRemove_clicked();

private:
    QString folderFor(const QString& field) const;
    // The program's files in "Program file:" (none for a copybook).
    void listProgramFiles();
    // The organisation of the program file chosen, unless the user chose one.
    void programFileChosen();
    // The record types of the table; false with the message shown.
    bool readSegments(QVector<QPair<QString, QString>>* segments);

    Ui::Interface_GenFDD* ui;
    QString startFolder;
    QString created;
    bool organizationChosen = false; // the user picked the organisation
};
