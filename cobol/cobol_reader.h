// readCobol: outputs the records of a COBOL data file described by an FDD
// file. This file holds the settings and descriptors; the run is apart.
#pragma once

#include "host/action_item.h"

#include <QString>

class CobolReader : public ActionItem {
public:
    CobolReader(XMLNode node, GlobalParameters* parameters);

    const char* getName() override;
    UpdateClassWidget* createEditor(QWidget* parent) override;
    QPixmap* getIcon(double size) override;
    QString getDescription() override;
    void showHelp() override;
    QStringList getTags() override;
    QStringList getKeywords() override;
    void save(QTextStream& out, const QString& indent) override;
    int init() override;
    void setComputeFunction() override;
    ActionItem* createFromXML(XMLNode node, GlobalParameters* parameters) override;

    // Settings, named like their XML attributes.
    QString fileName; // FDD file, in the stored (contracted) form
    bool trim = true; // drop trailing blanks of every value

private:
    char refusedRow();
};
