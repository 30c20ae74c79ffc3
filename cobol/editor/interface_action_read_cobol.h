// The editor of the "readCobol" action: the FDD file, the trim switch, and
// the dialog that creates a new FDD file.
#pragma once

#include "host/update_class_widget.h"

class CobolReader;

namespace Ui {
class interface_actionReadCobol;
}

class interface_actionReadCobol : public UpdateClassWidget {
    Q_OBJECT
public:
    interface_actionReadCobol(QWidget* parent, CobolReader* action);
    ~interface_actionReadCobol() override;

    void commitDisplayedProperties() override;
    void refreshDisplayOfProperties() override;

private slots:
    void on_pbBrowse_clicked();
    void on_leFilename_textChanged(const QString& text);
    void on_cbTrim_clicked(bool checked);
    void on_pbGenFDD_clicked();

private:
    Ui::interface_actionReadCobol* ui;
    CobolReader* action;
    bool loading = true;
};
