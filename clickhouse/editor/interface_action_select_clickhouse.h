// The editor of the "ClickHouse" reader: connection, query and transfer
// settings, written straight into the action.
#pragma once

#include "host/update_class_widget.h"

#include <memory>

class ClickHouseReader;

namespace Ui {
class Interface_ActionSelectClickHouse;
}

class Interface_ActionSelectClickHouse : public UpdateClassWidget {
    Q_OBJECT
public:
    Interface_ActionSelectClickHouse(QWidget* parent, ClickHouseReader* action);
    ~Interface_ActionSelectClickHouse() override;

    void commitDisplayedProperties() override;

private slots:
    // setupUi() connects these slots by name, as on_<widget>_<signal>. Renaming a slot or its
    // widget still compiles but loses the connection.
    void on_leConnString_textChanged(const QString& text);
    void on_leUser_textChanged(const QString& text);
    void on_lePassword_textChanged(const QString& text);
    void on_pteSQLCode_textChanged();
    void on_sbRowbuffer_valueChanged(int value);
    void on_sbNRetry_valueChanged(int value);
    void on_cmbAuthenticate_currentIndexChanged(int index);
    void on_cbDebug_clicked(bool checked);
    void on_cbTrim_clicked(bool checked);
    void on_cbRO_clicked(bool checked);
    void on_cbNoWarning_clicked(bool checked);

private:

    std::unique_ptr<Ui::Interface_ActionSelectClickHouse> ui;
    // Not owned; must stay valid as long as the editor exists.
    ClickHouseReader* action;
    // True from the start, so signals raised while the form is being built are not taken for
    // edits.
    bool loading = true;
};
