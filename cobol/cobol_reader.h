// readCobol: outputs the records of a COBOL data file described by an FDD
// file. This file holds the settings and descriptors; the run is apart.
#pragma once

#include "cobol/com/com_ptr.h"
#include "host/action_item.h"
#include "host/row_buffer.h"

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
    int close() override;
    void setComputeFunction() override;
    ActionItem* createFromXML(XMLNode node, GlobalParameters* parameters) override;

    // Settings, named like their XML attributes.
    QString fileName; // FDD file, in the stored (contracted) form
    bool trim = true; // drop trailing blanks of every value

    ~CobolReader() override;

private:
    char firstRow();
    char nextRow();
    // Closes and releases the component, then leaves the apartment.
    void releaseComponent();
    char failAndRelease(const QString& text);
    // The component's reason for its last failure, or empty.
    QString componentError();

    RowBuffer rowBuffer{50000};
    ComPtr component; // the open reader; null when none exists
    bool apartmentOpen = false;
    qint64 rowsDone = 0;
};
