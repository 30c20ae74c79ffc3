// The component interface layer: apartments, creation by class identifier,
// strings and VARIANTs, and the component's objects called slot by slot
// with their references counted.
#include "cobol_fixture.h"

#include "cobol/com/apartment.h"
#include "cobol/com/owned_bstr.h"
#include "cobol/com/owned_variant.h"
#include "cobol/com/variant_text.h"
#include "support/qt_printers.h"

#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

using namespace cobolfixture;
using namespace cobolcomponent;

namespace {

// A creation succeeds only on a thread that has entered an apartment, and each successful
// CoInitializeEx, S_FALSE included, is paired with one OleUninitialize. Objects are untyped
// pointers whose methods are reached by slot number through callSlot, and the test releases every
// object it is handed. The last test follows liveObjects through the whole life of a reader, so
// that a missing or extra reference shows as a wrong count.
class ComLayer : public CobolTest {};

TEST_F(ComLayer, ApartmentsAreCountedPerThread)
{
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kReaderClass, nullptr, kClassContext, kReaderInterface, &object), CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // S_FALSE means the thread was already in this kind of apartment, but the call still counts.
    // That makes two entries, hence the two OleUninitialize calls below. The refused change of
    // mode adds none.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // The starting value differs from the expected one, so the check cannot pass unless the thread
    // has stored its result. This thread is in an apartment at that time and the new one is not.
    // The join makes the result ready to read.
    HRESULT elsewhere = S_FALSE;
    std::thread([&] {
        void* o = nullptr;
        elsewhere = CoCreateInstance(kReaderClass, nullptr, kClassContext, kReaderInterface, &o);
    }).join();
    EXPECT_EQ(elsewhere, CO_E_NOTINITIALIZED);
    OleUninitialize();
    OleUninitialize();
    EXPECT_EQ(CoCreateInstance(kReaderClass, nullptr, kClassContext, kReaderInterface, &object), CO_E_NOTINITIALIZED);
}

TEST_F(ComLayer, CreationNamesTheLibraryOfAnUnknownClass)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    GUID other;
    ASSERT_TRUE(guidFromString("{01234567-89AB-CDEF-0123-456789ABCDEF}", &other));
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(other, nullptr, kClassContext, kReaderInterface, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    // The file name is the class identifier without its braces, looked up in the cobol folder
    // beside the application folder.
    EXPECT_EQ(componentLibraryPath(other),
              QDir::cleanPath(QString(DRAVIK_APP_DIR) + "/../cobol/01234567-89AB-CDEF-0123-456789ABCDEF.so"));
    EXPECT_TRUE(lastCreateError().contains("01234567-89AB-CDEF-0123-456789ABCDEF.so"));
    // The address of a local stands for an outer object. It only has to be non-null, since
    // aggregation is refused.
    int outer = 0;
    EXPECT_EQ(CoCreateInstance(kReaderClass, &outer, kClassContext, kReaderInterface, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(kReaderClass, nullptr, CLSCTX_LOCAL_SERVER, kReaderInterface, &object),
              REGDB_E_CLASSNOTREG);
    // Here the class is known and only the interface is not, which gives a different error from
    // the unknown class above.
    EXPECT_EQ(CoCreateInstance(kReaderClass, nullptr, kClassContext, other, &object), E_NOINTERFACE);
    // The last group is one digit short. The next text has all its digits but no braces, and it is
    // refused as well.
    EXPECT_FALSE(guidFromString("{01234567-89AB-CDEF-0123-456789ABCDE}", &other));
    EXPECT_FALSE(guidFromString("01234567-89AB-CDEF-0123-456789ABCDEF", &other));
    OleUninitialize();
}

TEST_F(ComLayer, StringsKeepTheirLengthAndEmbeddedZeros)
{
    // The zero in second place would end a C string after one unit. The length is passed as 4, so
    // b and the accented letter must survive, followed by a terminator at index 4 that the length
    // leaves out.
    const char16_t text[] = u"a\0b\u00e9";
    BSTR s = SysAllocStringLen(text, 4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 4u);
    EXPECT_EQ(s[2], u'b');
    EXPECT_EQ(s[4], 0);
    SysFreeString(s);
    BSTR empty = SysAllocStringLen(nullptr, 0);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
    // A null string counts as empty, and freeing it does nothing.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST_F(ComLayer, OtherVariantTypesAsText)
{
    struct Case {
        VARTYPE vt;
        int64_t bits;
        double real;
        QString text;
    };
    // VT_I8 is written as a subtraction because 9223372036854775808 does not fit a signed literal
    // before the minus is applied. VT_UI8 with -1 has all 64 bits set. VT_CY counts
    // ten-thousandths: 12345678 is 1234.5678 and -5000 is -0.5. VT_DATE counts days from
    // 1899-12-30, so 2.25 is 1900-01-01 at six o'clock.
    const Case cases[] = {
        {VT_I4, -42, 0, "-42"},
        {VT_I2, -7, 0, "-7"},
        {VT_UI1, 255, 0, "255"},
        {VT_I8, -9223372036854775807LL - 1, 0, "-9223372036854775808"},
        {VT_UI8, -1, 0, "18446744073709551615"},
        {VT_R8, 0, 0.1, "0.1"},
        {VT_R8, 0, -1234.5, "-1234.5"},
        {VT_BOOL, -1, 0, "true"},
        {VT_BOOL, 0, 0, "false"},
        {VT_CY, 12345678, 0, "1234.5678"},
        {VT_CY, -5000, 0, "-0.5"},
        {VT_CY, 20000, 0, "2"},
        {VT_DATE, 0, 45000.5, "2023-03-15 12:00:00"},
        {VT_DATE, 0, 2.25, "1900-01-01 06:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        VARIANT v;
        std::memset(&v, 0, sizeof v);
        v.vt = c.vt;
        // The value goes into the union member that belongs to its type. The last branch takes the
        // 64-bit types, currency among them.
        if (c.vt == VT_R8 || c.vt == VT_DATE)
            v.dblVal = c.real;
        else if (c.vt == VT_I4)
            v.lVal = int32_t(c.bits);
        else if (c.vt == VT_I2 || c.vt == VT_BOOL)
            v.iVal = int16_t(c.bits);
        else if (c.vt == VT_UI1)
            v.bVal = uint8_t(c.bits);
        else
            v.llVal = c.bits;
        QString text;
        ASSERT_TRUE(variantToText(v, &text));
        EXPECT_EQ(text, c.text);
    }
    VARIANT v;
    std::memset(&v, 0, sizeof v);
    // The text starts out filled, so the check for null proves that an empty VARIANT clears it.
    // Such a VARIANT is still a successful conversion, unlike VT_ERROR or a date that is not a
    // number.
    QString text("x");
    EXPECT_TRUE(variantToText(v, &text));
    EXPECT_TRUE(text.isNull());
    v.vt = VT_ERROR;
    EXPECT_FALSE(variantToText(v, &text));
    v.vt = VT_DATE;
    v.dblVal = NAN;
    EXPECT_FALSE(variantToText(v, &text));
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(u"ok", 2);
    EXPECT_TRUE(variantToText(v, &text));
    EXPECT_EQ(text, "ok");
    // The VARIANT owns its string, so clearing frees it and also resets the type and the pointer.
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(v.bstrVal, nullptr);
}

// The component called directly: every object made is counted until its last
// reference goes, and the slots answer as the reader relies on.
TEST_F(ComLayer, ComponentObjectsSlotBySlot)
{
    write("rec.cpy", "       01  REC.\n           05  A  PIC X(2).\n           05  B  PIC 9(2).\n");
    write("data.dat", "ab12cd3x");
    writeFdd();
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    void* reader = nullptr;
    ASSERT_EQ(CoCreateInstance(kReaderClass, nullptr, kClassContext, kReaderInterface, &reader), S_OK);
    EXPECT_EQ(liveObjects(), 1);

    // Before open: no fields; open refuses other arguments.
    void* none = nullptr;
    EXPECT_NE(callSlot<HRESULT>(reader, kFields, &none), S_OK);
    const QString fdd = path("t.fdd");
    BSTR p = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(fdd.utf16()), uint32_t(fdd.size()));
    EXPECT_EQ(callSlot<HRESULT>(reader, kOpen, p, int32_t(3), int32_t(1)), E_INVALIDARG);
    ASSERT_EQ(callSlot<HRESULT>(reader, kOpen, p, int32_t(0), int32_t(1)), S_OK);
    SysFreeString(p);

    void* layout = nullptr;
    ASSERT_EQ(callSlot<HRESULT>(reader, kFields, &layout), S_OK);
    int32_t count = 0;
    callSlot<HRESULT>(layout, kCount, &count);
    EXPECT_EQ(count, 2);
    VARIANT index;
    std::memset(&index, 0, sizeof index);
    index.vt = VT_I4;
    index.lVal = 2;
    void* field = nullptr;
    EXPECT_NE(callSlot<HRESULT>(layout, kItem, index, &field), S_OK);
    EXPECT_EQ(field, nullptr);
    index.vt = VT_BSTR;
    EXPECT_NE(callSlot<HRESULT>(layout, kItem, index, &field), S_OK);
    index.vt = VT_I4;
    index.lVal = 1;
    ASSERT_EQ(callSlot<HRESULT>(layout, kItem, index, &field), S_OK);
    EXPECT_EQ(liveObjects(), 3);
    BSTR name = nullptr;
    ASSERT_EQ(callSlot<HRESULT>(field, kName, &name), S_OK);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const ushort*>(name)), "B");
    SysFreeString(name);
    VARIANT value;
    EXPECT_NE(callSlot<HRESULT>(field, kValue, &value), S_OK); // the layout holds no values
    // The field keeps its collection, and the collection its reader.
    Release(layout);
    EXPECT_EQ(liveObjects(), 3);
    Release(field);
    EXPECT_EQ(liveObjects(), 1);

    ASSERT_EQ(callSlot<HRESULT>(reader, kNextRecord), S_OK);
    void* first = nullptr;
    ASSERT_EQ(callSlot<HRESULT>(reader, kFields, &first), S_OK);
    ASSERT_EQ(callSlot<HRESULT>(reader, kNextRecord), S_OK);
    void* second = nullptr;
    ASSERT_EQ(callSlot<HRESULT>(reader, kFields, &second), S_OK);
    // A collection kept past the next record still holds its own record.
    index.lVal = 0;
    ASSERT_EQ(callSlot<HRESULT>(first, kItem, index, &field), S_OK);
    ASSERT_EQ(callSlot<HRESULT>(field, kValue, &value), S_OK);
    EXPECT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const ushort*>(value.bstrVal)), "ab");
    VariantClear(&value);
    Release(field);
    index.lVal = 1;
    ASSERT_EQ(callSlot<HRESULT>(second, kItem, index, &field), S_OK);
    EXPECT_EQ(callSlot<HRESULT>(field, kValue, &value), kBadData);
    EXPECT_EQ(readerErrorText(reader), "record 2, column 2, field B: the byte 0x78 at position 2 is not a digit");
    Release(field);
    Release(first);
    Release(second);
    EXPECT_EQ(callSlot<HRESULT>(reader, kNextRecord), S_FALSE);
    EXPECT_EQ(callSlot<HRESULT>(reader, kClose), S_OK);

    void* again = nullptr;
    EXPECT_EQ(QueryInterface(reader, kReaderInterface, &again), S_OK);
    EXPECT_EQ(again, reader);
    EXPECT_EQ(Release(again), 1u);
    EXPECT_EQ(liveObjects(), 1);
    EXPECT_EQ(Release(reader), 0u);
    EXPECT_EQ(liveObjects(), 0);
    OleUninitialize();
}

// The owners free what they hold exactly once: when they go, when they hand
// out their place again, and never after a move.
TEST_F(ComLayer, OwnersFreeWhatTheyHoldOnce)
{
    void* object = nullptr;
    {
        Apartment apartment;
        ASSERT_TRUE(apartment.open(COINIT_APARTMENTTHREADED));
        Apartment moved(std::move(apartment));
        EXPECT_FALSE(apartment.isOpen());
        EXPECT_TRUE(moved.isOpen());
        void* reader = nullptr;
        ASSERT_EQ(CoCreateInstance(kReaderClass, nullptr, kClassContext, kReaderInterface, &reader), S_OK);
        {
            OwnedVariant held;
            VARIANT* slot = held.put();
            slot->vt = VT_UNKNOWN;
            slot->punkVal = reader;
            AddRef(reader); // the variant's reference
            OwnedVariant taken(std::move(held));
            EXPECT_EQ(held.type(), VT_EMPTY);
            OwnedVariant other;
            other = std::move(taken);
            EXPECT_EQ(taken.type(), VT_EMPTY);
            EXPECT_EQ(other.type(), VT_UNKNOWN);
            VARIANT* again = other.put(); // releases the variant's reference
            EXPECT_EQ(again->vt, VT_EMPTY);
            EXPECT_EQ(AddRef(reader), 2u);
            again->vt = VT_UNKNOWN;
            again->punkVal = reader;
        }
        EXPECT_EQ(liveObjects(), 1);
        EXPECT_EQ(Release(reader), 0u);
        EXPECT_EQ(liveObjects(), 0);

        const QString text(QStringLiteral("a\u0000b\u00e9"));
        OwnedBstr s = OwnedBstr::copyOf(text);
        ASSERT_TRUE(s);
        EXPECT_EQ(s.length(), 4u);
        EXPECT_EQ(s.text(), text);
        OwnedBstr t(std::move(s));
        EXPECT_FALSE(s);
        EXPECT_TRUE(s.text().isNull());
        EXPECT_EQ(t.text(), text);
        *t.put() = SysAllocStringLen(u"next", 4); // the first string freed first
        EXPECT_EQ(t.text(), "next");
        s = std::move(t);
        EXPECT_EQ(s.text(), "next");
        // A string in a variant is freed with it.
        OwnedVariant named;
        VARIANT* place = named.put();
        place->vt = VT_BSTR;
        place->bstrVal = SysAllocStringLen(u"name", 4);
    }
    // The apartment closed with its owner.
    EXPECT_EQ(CoCreateInstance(kReaderClass, nullptr, kClassContext, kReaderInterface, &object), CO_E_NOTINITIALIZED);
}

} // namespace
