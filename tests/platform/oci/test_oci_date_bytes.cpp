// The 7-byte external DATE bound from outside bytes: century and year bytes
// beyond 199 are no date and are refused, never read as a later year.
#include "oci_client.h"

#include <cstring>

using namespace ocitest;

// Century and year bytes are stored with 100 added: {120, 255} would read as 2000 + 155 = 2155,
// while {199, 199} is 99 * 100 + 99 = 9999, the last valid year.
TEST(OciDateBytes, YearBytesBeyondTheRangeAreRefused)
{
    Session s("CREATE TABLE p (id INTEGER, born DATE);");
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.prepare("INSERT INTO p (id, born) VALUES (1, :1)"), OCI_SUCCESS);
    struct Case { unsigned char bytes[7]; const char* error; };
    // Hour, minute and second are stored plus one, so 24, 60, 60 means 23:59:59.
    const Case cases[] = {
        {{120, 255, 2, 11, 2, 12, 13}, "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {{200, 120, 2, 11, 2, 12, 13}, "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {{199, 199, 12, 31, 24, 60, 60}, ""},
    };
    for (const Case& c : cases) {
        unsigned char date[7];
        // The bind keeps the buffer's address and the execute reads it, so date must live until
        // then.
        std::memcpy(date, c.bytes, 7);
        OCIBind* b = nullptr;
        ASSERT_EQ(oci().OCIBindByPos(s.stmt, &b, s.err, 1, date, 7, SQLT_DAT, nullptr, nullptr, nullptr, 0, nullptr, 0),
                  OCI_SUCCESS);
        const sword rc = oci().OCIStmtExecute(s.svc, s.stmt, s.err, 1, 0, nullptr, nullptr, OCI_DEFAULT);
        if (*c.error) {
            EXPECT_EQ(rc, OCI_ERROR) << int(c.bytes[0]) << " " << int(c.bytes[1]);
            EXPECT_EQ(s.error(), c.error);
        } else {
            EXPECT_EQ(rc, OCI_SUCCESS) << s.error().toStdString();
        }
    }
    // OCI_DEFAULT does not commit, so the one accepted insert is committed before the table is
    // read back.
    ASSERT_EQ(oci().OCITransCommit(s.svc, s.err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(s.shell("SELECT id, born FROM p"), "1|9999-12-31 23:59:59");
}
