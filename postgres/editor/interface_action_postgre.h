// The editor of the "Postgres" reader: SQL, operating mode, connection and
// value extraction settings, written straight into the action.
#pragma once

#include "host/update_class_widget.h"

class PostgresReader;
class SqlHighlighter;

namespace Ui {
class Interface_ActionPostgre;
}

class Interface_ActionPostgre : public UpdateClassWidget {
    Q_OBJECT
public:
    Interface_ActionPostgre(QWidget* parent, PostgresReader* action);
    ~Interface_ActionPostgre() override;

    void commitDisplayedProperties() override;

    // Stores the SQL text once its editor loses focus.
    void on_queryEditingFinished();

private slots:
    void on_leHost_textChanged(const QString& text);
    void on_lePort_textChanged(const QString& text);
    void on_leDBName_textChanged(const QString& text);
    void on_leLogin_textChanged(const QString& text);
    void on_lePassword_textChanged(const QString& text);
    void on_cmbMode_currentIndexChanged(int index);
    void on_pbSQL_clicked();
    void on_cbBinary_clicked(bool checked);
    void on_cbUR_clicked(bool checked);
    void on_cbTrim_clicked(bool checked);
    void on_cbNumIsFloat_clicked(bool checked);
    void on_cbMoneyIsFloat_clicked(bool checked);
    void on_cbNullRow_clicked(bool checked);
    void on_labelDownload_linkActivated(const QString& link);

private:
    // Dynamic SQL shows the column button instead of the SQL text.
    void applyModeRule();
    // The binary-only options are live only with binary extraction.
    void applyBinaryRule();
    // Stores text in field when it differs; true when it did.

    Ui::Interface_ActionPostgre* ui;
    PostgresReader* action;
    bool loading = true;
    SqlHighlighter* highlighter = nullptr;
};
