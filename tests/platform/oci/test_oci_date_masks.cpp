// Oracle's string-to-date rule that time fields at the end of a mask may be
// left out of the text (they are then 0), and what it still refuses: a date
// field, or a literal, the text stops before.
#include "oci_client.h"

#include "support/qt_printers.h"

using namespace ocitest;

namespace {

TEST(OciDateMasks, TrailingTimeFieldsMayBeLeftOut)
{
    struct Case {
        const char* call;
        const char* stored; // or the error
    };
    // The column is a TIMESTAMP: a DATE written there gets its six fraction digits.
    const Case cases[] = {
        // Taken.
        {"TO_TIMESTAMP('2027-01-04 19:06:53', 'YYYY-MM-DD HH24:MI:SS.FF')", "2027-01-04 19:06:53.000000"},
        {"TO_TIMESTAMP('2027-01-04 19:06:53.25', 'YYYY-MM-DD HH24:MI:SS.FF')", "2027-01-04 19:06:53.250000"},
        {"TO_DATE('2027-01-04', 'YYYY-MM-DD HH24:MI:SS')", "2027-01-04 00:00:00.000000"},
        {"TO_DATE('2027-01-04 19', 'YYYY-MM-DD HH24:MI:SS')", "2027-01-04 19:00:00.000000"},
        {"TO_DATE('2027-01-04 19:06', 'YYYY-MM-DD HH24:MI:SS')", "2027-01-04 19:06:00.000000"},
        {"TO_DATE('2027-01-04 ', 'YYYY-MM-DD HH24:MI:SS')", "2027-01-04 00:00:00.000000"},
        {"TO_DATE('20270104', 'YYYYMMDD HH24:MI:SS')", "2027-01-04 00:00:00.000000"},
        {"TO_DATE('2027-01-04 07:30', 'YYYY-MM-DD HH:MI AM')", "2027-01-04 07:30:00.000000"},
        {"TO_DATE('2027-01-04 07:30 PM', 'YYYY-MM-DD HH:MI AM')", "2027-01-04 19:30:00.000000"},
        {"TO_TIMESTAMP('2027-01-04', 'YYYY-MM-DD HH24:MI:SS.FF6')", "2027-01-04 00:00:00.000000"},
        {"TO_DATE('2027-01-04', 'YYYY-MM-DD-')", "2027-01-04 00:00:00.000000"},
        // Still refused: a date field or a literal left out, or a time field
        // that is there but not a number.
        {"TO_DATE('2027-01', 'YYYY-MM-DD HH24:MI:SS')", "ORA-01840: input value not long enough for date format"},
        {"TO_DATE('2027', 'YYYY-MM-DD')", "ORA-01840: input value not long enough for date format"},
        {"TO_DATE('19:06', 'HH24:MI DD')", "ORA-01840: input value not long enough for date format"},
        {"TO_DATE('2027-01-04', 'YYYY-MM-DD \"at\" HH24')", "ORA-01840: input value not long enough for date format"},
        {"TO_DATE('2027-01-04 x', 'YYYY-MM-DD HH24:MI:SS')",
         "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"TO_DATE('2027-01-04 19:06:53 x', 'YYYY-MM-DD HH24:MI:SS')",
         "ORA-01830: date format picture ends before converting entire input string"},
    };
    Session s("CREATE TABLE m (k INTEGER, ts TIMESTAMP);");
    ASSERT_TRUE(s.open());
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ++k;
        const sword rc = s.run(QString("INSERT INTO m VALUES (%1, %2)").arg(k).arg(c.call), OCI_COMMIT_ON_SUCCESS);
        if (QString(c.stored).startsWith("ORA-")) {
            EXPECT_EQ(rc, OCI_ERROR);
            EXPECT_EQ(s.error(), c.stored);
        } else {
            EXPECT_EQ(rc, OCI_SUCCESS) << s.error().toStdString();
            EXPECT_EQ(s.shell(QString("SELECT ts FROM m WHERE k = %1").arg(k)), c.stored);
        }
    }
}

} // namespace
