// The run of readCobol: the first call creates the component, opens the FDD
// file and names the columns; every call then outputs one record.
#include "cobol_reader.h"

#include "cobol_component.h"
#include "com/com_ptr.h"
#include "com/com_runtime.h"
#include "com/owned_bstr.h"
#include "com/owned_variant.h"
#include "com/variant_text.h"

#include "common/cells.h"
#include "common/run_failure.h"
#include "common/run_settings.h"

#include <cstring>
#include <utility>

using namespace cobolcomponent;

namespace {

// An item of a collection by its 0-based number.
HRESULT itemAt(const ComPtr& collection, int index, ComPtr* out)
{
    VARIANT v;
    // Zeroed first so that the parts of the VARIANT the index does not use are defined when it is
    // passed by value.
    std::memset(&v, 0, sizeof v);
    v.vt = VT_I4;
    v.lVal = index;
    return callSlot<HRESULT>(collection.get(), kItem, v, out->put());
}

// A text cell of the code units in the row buffer; trailing blanks, tabs and
// zero units dropped when trim is set. Null when the text is too long for a
// cell (*count then holds its length) or memory ran out.
char* textCell(RowBuffer& buffer, const OLECHAR* units, uint32_t* count, bool trim)
{
    // With trim, the units 'A', 'B', blank, zero give n = 2. A value of blanks alone ends at n = 0
    // and still gets a text cell of length 0, whereas nextRow gives a value that was empty from
    // the start the null text.
    uint32_t n = *count;
    if (trim)
        while (n && (units[n - 1] == u' ' || units[n - 1] == u'\t' || units[n - 1] == 0))
            --n;
    *count = n;
    if (!cells::textFits(n))
        return nullptr;
    char* cell = buffer.alloc(cells::textCellSize(n));
    if (!cell)
        return nullptr;
    return cells::writeTextCell(cell, units, n);
}

} // namespace

CobolReader::~CobolReader()
{
    releaseComponent();
}

int CobolReader::init()
{
    // An earlier run may have left its component open, as firstRow does when the file cannot be
    // opened; firstRow must start without one.
    releaseComponent();
    rowsDone = 0;
    if (fileName.isEmpty())
        return failRun(this, QStringLiteral("No filename?"));
    return ActionItem::init();
}

void CobolReader::setComputeFunction()
{
    // Every run begins at firstRow, which puts nextRow in its place once the columns are named.
    computeFunction = static_cast<ComputeFunction>(&CobolReader::firstRow);
}

int CobolReader::close()
{
    rowBuffer.deepReset(0);
    ActionItem::close();
    releaseComponent();
    return 0;
}

void CobolReader::releaseComponent()
{
    warnings.reset();
    if (component) {
        callSlot<HRESULT>(component.get(), kClose);
        component.reset();
    }
    apartment.reset();
}

char CobolReader::failAndRelease(const QString& text)
{
    releaseComponent();
    return failRun(this, text);
}

QString CobolReader::componentError()
{
    // Has to be asked before releaseComponent, since without a component the answer is empty.
    return readerErrorText(component.get());
}

qint64 CobolReader::recordNumber()
{
    uint64_t number = 0;
    if (!warnings || callSlot<HRESULT>(warnings.get(), kRecordNumberSlot, &number) != S_OK)
        return -1;
    return qint64(number);
}

QString CobolReader::placeOf(int column)
{
    const qint64 record = recordNumber();
    return record > 0 ? QStringLiteral("record %1, column %2").arg(record).arg(column + 1)
                      : QStringLiteral("row %1, column %2").arg(rowsDone + 1).arg(column + 1);
}

QString CobolReader::recordNote()
{
    const qint64 record = recordNumber();
    return record > 0 ? QStringLiteral("\n(record %1 of the data file)").arg(record) : QString();
}

void CobolReader::logWarnings()
{
    if (!warnings)
        return;
    OwnedBstr s;
    const HRESULT got = callSlot<HRESULT>(warnings.get(), kWarningsSlot, s.put());
    if (got == S_OK && s)
        for (const QString& line : s.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            MainUI::addLog(2, QStringLiteral("Warning: %1").arg(line));
}

char CobolReader::firstRow()
{
    RunSettings settings(this);
    const QString path = settings.file(fileName);
    if (settings.refused())
        return 1;
    // A thread in an apartment of another model is told by the creation.
    (void)apartment.open(COINIT_APARTMENTTHREADED);
    ComPtr created;
    const HRESULT made = CoCreateInstance(kReaderClass, nullptr, kClassContext, kReaderInterface, created.put());
    if (FAILED(made) || !created) {
        created.reset(); // before the apartment closes
        const QString why = lastCreateError();
        return failAndRelease(
            QStringLiteral("Error: Cannot initialize COBOL Siber System library. You might need to:\n"
                           "(1) install the COBOL Siber System libraries first\n"
                           "(2) put its Linux library at '%1'")
                .arg(componentLibraryPath(kReaderClass)) +
            (why.isEmpty() ? QString() : QStringLiteral("\n(%1)").arg(why)));
    }
    component = std::move(created);

    const HRESULT opened =
        callSlot<HRESULT>(component.get(), kOpen, OwnedBstr::copyOf(path).get(), int32_t(0), int32_t(1));
    if (opened != S_OK) {
        const QString why = componentError();
        // The component stays for close().
        return failRun(this, QStringLiteral("Error: cannot open the FDD file '%1'").arg(path) +
                                 (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
    }

    if (QueryInterface(component.get(), kErrorTextInterface, warnings.put()) != S_OK)
        warnings.reset();
    // What the component read by a looser rule than the standard's.
    logWarnings();

    ComPtr layout;
    if (callSlot<HRESULT>(component.get(), kFields, layout.put()) != S_OK || !layout) {
        layout.reset();
        return failAndRelease(QStringLiteral("Error: cannot read the meta data from the COBOL data file"));
    }
    int32_t count = 0;
    callSlot<HRESULT>(layout.get(), kCount, &count);
    if (count <= 0) {
        layout.reset();
        return failAndRelease(QStringLiteral("Error: No columns to extract from the COBOL data file?"));
    }

    OneRow* out = getOutputRowForOutputPin(0);
    out->setNumberOfColumns(count);
    for (int i = 0; i < count; ++i) {
        ComPtr field;
        if (itemAt(layout, i, &field) != S_OK || !field)
            return failRun(this, QStringLiteral("Error: Cannot get the column's name for column %1.").arg(i));
        OwnedBstr name;
        callSlot<HRESULT>(field.get(), kName, name.put());
        // The name up to its terminator.
        out->setColName(i, name ? QString::fromUtf16(reinterpret_cast<const ushort*>(name.get())) : QString());
    }
    layout.reset();
    computeFunction = static_cast<ComputeFunction>(&CobolReader::nextRow);
    return nextRow();
}

char CobolReader::nextRow()
{
    if (!component || (globalParameters && globalParameters->runStatus != GlobalParameters::Running))
        return 1;
    const HRESULT next = callSlot<HRESULT>(component.get(), kNextRecord);
    if (next != S_OK) {
        if (SUCCEEDED(next)) {
            logWarnings();
            return 1; // end of data
        }
        // Any other answer is no end of the data: what the file holds past
        // it is unknown, so the run fails rather than look complete.
        const QString why = componentError();
        if (next == kBadData)
            return failRun(this, QStringLiteral("Error: bad data in the COBOL data file: %1").arg(why));
        return failRun(this, QStringLiteral("Error: reading the COBOL data file failed: %1")
                                 .arg(why.isEmpty() ? QStringLiteral("result 0x%1").arg(uint32_t(next), 8, 16, QLatin1Char('0'))
                                                    : why));
    }
    ComPtr record;
    if (callSlot<HRESULT>(component.get(), kFields, record.put()) != S_OK || !record)
        return 1;
    rowBuffer.reset();
    OneRow* out = getOutputRowForOutputPin(0);
    char** cellsOut = out->getAllColForWrite();
    const int columns = out->sz();
    for (int i = 0; i < columns; ++i) {
        ComPtr field;
        if (itemAt(record, i, &field) != S_OK || !field)
            return failRun(this, QStringLiteral("Error: Cannot get the column's content for column %1 on row %2.")
                                         .arg(i)
                                         .arg(rowsDone) +
                                     recordNote());
        OwnedVariant value;
        const HRESULT got = callSlot<HRESULT>(field.get(), kValue, value.put());
        field.reset();
        if (got != S_OK) {
            if (got == kBadData) // the component's text names the file's record, the column and the field
                return failRun(this, QStringLiteral("Error: bad data in the COBOL data file: %1").arg(componentError()));
            return failRun(this, QStringLiteral("Error: Cannot get the column's content for column %1 on row %2.")
                                         .arg(i)
                                         .arg(rowsDone) +
                                     recordNote());
        }
        char* cell;
        uint32_t length = 0;
        if (value.type() == VT_BSTR) {
            length = SysStringLen(value.get().bstrVal);
            cell = length == 0 ? cells::nullText() : textCell(rowBuffer, value.get().bstrVal, &length, trim);
        } else {
            QString text;
            if (!variantToText(value.get(), &text))
                return failRun(this, QStringLiteral("Error: %1: the value is %2, not text.")
                                         .arg(placeOf(i), variantTypeName(value.type())));
            length = uint32_t(text.size());
            cell = text.isEmpty() ? cells::nullText()
                                  : textCell(rowBuffer, reinterpret_cast<const OLECHAR*>(text.utf16()), &length, trim);
        }
        if (!cell) {
            if (!cells::textFits(length))
                return failRun(this, QStringLiteral("Error: %1: the value has %2 characters; a cell holds at most %3.")
                                         .arg(placeOf(i))
                                         .arg(length)
                                         .arg(cells::kMaxTextUnits));
            return failRun(this, QStringLiteral("Error: not enough memory for %1.").arg(placeOf(i)));
        }
        cellsOut[i] = cell;
    }
    ++rowsDone;
    record.reset();
    logWarnings();
    setRowReadyForOutput(0);
    return 0;
}
