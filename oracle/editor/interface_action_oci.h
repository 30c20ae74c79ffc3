// The editor of the "OracleOCI" reader: operating mode, connection, SQL and
// extraction settings, written straight into the action.
#pragma once

#include "host/update_class_widget.h"

class OracleReader;
class SqlHighlighter;

namespace Ui {
class Interface_ActionOCI;
}

class Interface_ActionOCI : public UpdateClassWidget {
    Q_OBJECT
public:
    Interface_ActionOCI(QWidget* parent, OracleReader* action);
    ~Interface_ActionOCI() override;

    void commitDisplayedProperties() override;

private slots:
    void on_leConnString_textChanged(const QString& text);
    void on_leUser_textChanged(const QString& text);
    void on_lePassword_textChanged(const QString& text);
    void on_pteSQLCode_textChanged();
    void on_sbRowbuffer_valueChanged(int value);
    void on_labelDownload_linkActivated(const QString& link);
    void on_cbTrim_clicked(bool checked);
    void on_cbNewMode_clicked(bool checked);
    void on_cbNumIsFloat_clicked(bool checked);
    void on_cbDebug_clicked(bool checked);
    void on_cmbExtractDates_currentIndexChanged(int index);
    void on_cmbMode_currentIndexChanged(int index);
    void on_pbSQL_clicked();

private:
    // Dynamic SQL takes its statement from a column: the button instead of
    // the text.
    void applyModeRule();
    // Stores text in field when it differs and not loading; true when it did.

    Ui::Interface_ActionOCI* ui;
    OracleReader* action;
    bool loading = true;
    SqlHighlighter* highlighter = nullptr;
};
