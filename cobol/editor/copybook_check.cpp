// The trial open of a record description through the COBOL component.
#include "copybook_check.h"

#include "cobol/cobol_component.h"
#include "cobol/com/com_ptr.h"
#include "cobol/com/com_runtime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

using namespace cobolcomponent;

namespace {

// Tries a record description by having the COBOL component open it and list its columns.
// checkCopybook writes a trial FDD and an empty data file to a temporary folder, opens an
// apartment and calls openTrial, which creates the reader, opens the FDD, walks the field list and
// closes the reader. The ComPtr owners are local to openTrial, so their objects are released
// before the apartment level is closed.
QString takeText(BSTR s)
{
    if (!s)
        return QString();
    // The text is copied by its stored length before the string is freed; the caller must not use
    // s afterwards.
    const QString text(reinterpret_cast<const QChar*>(s), int(SysStringLen(s)));
    SysFreeString(s);
    return text;
}

// Opens fdd with the component and lists its columns.
CopybookCheck openTrial(const QString& fdd)
{
    CopybookCheck result;
    ComPtr reader;
    const HRESULT made = CoCreateInstance(kReaderClass, nullptr, kClassContext, kReaderInterface, reader.put());
    if (FAILED(made) || !reader) {
        result.noComponent = true;
        result.error = QStringLiteral("Error: Cannot initialize COBOL Siber System library, which reads the record "
                                      "description first. You might need to:\n"
                                      "(1) install the COBOL Siber System libraries first\n"
                                      "(2) put its Linux library at '%1'")
                           .arg(componentLibraryPath(kReaderClass));
        const QString why = lastCreateError();
        if (!why.isEmpty())
            result.error += QStringLiteral("\n(%1)").arg(why);
        return result;
    }
    BSTR path = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(fdd.utf16()), uint32_t(fdd.size()));
    const HRESULT opened = callSlot<HRESULT>(reader.get(), kOpen, path, int32_t(0), int32_t(1));
    // Freed before the result is looked at, so neither branch has to remember it.
    SysFreeString(path);
    // Compared with S_OK itself: another success code such as S_FALSE counts as a refusal too.
    if (opened != S_OK) {
        result.error = readerErrorText(reader.get());
        if (result.error.isEmpty())
            result.error = QStringLiteral("the record description is refused");
    } else {
        ComPtr layout;
        if (callSlot<HRESULT>(reader.get(), kFields, layout.put()) == S_OK && layout) {
            int32_t count = 0;
            callSlot<HRESULT>(layout.get(), kCount, &count);
            for (int i = 0; i < count; ++i) {
                VARIANT index;
                // The whole 24 bytes go to the component by value, so the reserved fields and the
                // unused part of the union are zeroed first.
                std::memset(&index, 0, sizeof index);
                index.vt = VT_I4;
                index.lVal = i;
                ComPtr field;
                // A field that cannot be fetched ends the walk; the columns found before it are
                // kept.
                if (callSlot<HRESULT>(layout.get(), kItem, index, field.put()) != S_OK || !field)
                    break;
                BSTR name = nullptr;
                callSlot<HRESULT>(field.get(), kName, &name);
                result.columns.append(takeText(name));
            }
        }
        result.ok = !result.columns.isEmpty();
        if (!result.ok)
            result.error = QStringLiteral("the record description names no column");
    }
    callSlot<HRESULT>(reader.get(), kClose);
    return result;
}

} // namespace

CopybookCheck checkCopybook(const QString& copybookFile, const FddSettings& settings)
{
    CopybookCheck result;
    QTemporaryDir folder;
    if (!folder.isValid()) {
        result.error = QStringLiteral("no temporary folder for the trial: %1").arg(folder.errorString());
        return result;
    }
    QFile empty(folder.filePath(QStringLiteral("empty.dat")));
    if (!empty.open(QIODevice::WriteOnly)) {
        result.error = empty.errorString();
        return result;
    }
    empty.close();
    FddSettings trial = settings;
    trial.dataPath = QDir(folder.path()).absoluteFilePath(QStringLiteral("empty.dat"));
    // Made absolute because the trial FDD lies in a different folder from the copybook.
    trial.copybookPath = QFileInfo(copybookFile).absoluteFilePath();
    trial.origin.clear();
    QFile fdd(folder.filePath(QStringLiteral("trial.fdd")));
    if (!fdd.open(QIODevice::WriteOnly) || fdd.write(fddText(trial)) < 0) {
        result.error = fdd.errorString();
        return result;
    }
    // Closing writes out what is still buffered, which must happen before the component opens the
    // file by name.
    fdd.close();
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    result = openTrial(fdd.fileName());
    // S_FALSE also counted a level up and is closed here. After RPC_E_CHANGED_MODE the thread
    // already has an apartment of the other model: the trial runs in that one, and its level
    // belongs to whoever opened it.
    if (SUCCEEDED(apartment))
        OleUninitialize();
    return result;
}
