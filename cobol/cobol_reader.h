// readCobol: outputs the records of a COBOL data file described by an FDD
// file. This file holds the settings; the run is apart.
#pragma once

#include "cobol/com/apartment.h"
#include "cobol/com/com_ptr.h"
#include "host/row_buffer.h"
#include "common/action_descriptors.h"

#include <QString>

class CobolReader : public DescribedAction<CobolReader, ReadCobolAction> {
public:
    CobolReader(XMLNode node, GlobalParameters* parameters);

    UpdateClassWidget* createEditor(QWidget* parent) override;
    void save(QTextStream& out, const QString& indent) override;
    int init() override;
    int close() override;
    void setComputeFunction() override;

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
    // Logs what the component read in place of bad data, if anything.
    void logWarnings();
    // The data file's number of the current record (from 1), or -1 when the
    // component does not tell it.
    qint64 recordNumber();
    // "record N, column C" (both from 1), or "row R, column C" without a
    // record number; and the record as a line after a message.
    QString placeOf(int column);
    QString recordNote();

    RowBuffer rowBuffer{50000};
    Apartment apartment; // before the objects made in it, so that it goes after them
    ComPtr component; // the open reader; null when none exists
    ComPtr warnings;  // its error-text interface, for the warnings; null when it has none
    qint64 rowsDone = 0;
};
