// Connecting to the OCI stand-in: connect strings that name no database,
// wrong logins, a good login, error texts in UTF-16 and live handles.
#include "oci_client.h"

#include <QFile>

using namespace ocitest;

TEST(OciLogin, LibraryExportsEveryEntry)
{
    const Oci& o = oci();
    ASSERT_NE(o.OCIEnvCreate, nullptr) << libraryPath().toStdString();
    EXPECT_NE(o.OCIBindArrayOfStruct, nullptr);
    EXPECT_NE(o.OCITransCommit, nullptr);
    EXPECT_NE(o.standin_live_handles, nullptr);
}

TEST(OciLogin, ConnectStringWithoutDatabaseFailsTheAttach)
{
    struct Case { const char* name; QString connect; };
    Session s;
    const Case cases[] = {
        {"missing file", s.dir.filePath("none.db")},
        {"folder", s.dir.path()},
        {"empty", QString("")},
    };
    for (const Case& c : cases) {
        Session one;
        EXPECT_FALSE(one.open(c.connect)) << c.name;
        EXPECT_EQ(one.lastResult, OCI_ERROR) << c.name;
        EXPECT_EQ(one.failure, "ORA-12154: TNS:could not resolve the connect identifier specified") << c.name;
    }
}

TEST(OciLogin, FileThatIsNotADatabaseFailsTheAttach)
{
    Session s;
    QString junk = s.dir.filePath("junk.db");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_FALSE(s.open(junk));
    EXPECT_TRUE(s.failure.startsWith("ORA-12154: ")) << s.failure.toStdString();
}

TEST(OciLogin, WrongLoginFailsTheSessionBegin)
{
    struct Case { const char* name; QString user, password, failure; };
    const QString denied = "ORA-01017: invalid username/password; logon denied";
    const Case cases[] = {
        {"wrong password", "scott", "lion", denied},
        {"password in other case", "scott", "TIGER", denied},
        {"unknown user", "adams", "tiger", denied},
        {"empty password", "scott", "", "ORA-01005: null password given; logon denied"},
    };
    for (const Case& c : cases) {
        Session s;
        EXPECT_FALSE(s.open(QString(), c.user, c.password)) << c.name;
        EXPECT_TRUE(s.attached) << c.name;
        EXPECT_EQ(s.lastResult, OCI_ERROR) << c.name;
        EXPECT_EQ(s.failure, c.failure) << c.name;
    }
}

TEST(OciLogin, DatabaseWithoutUserTableRefusesEveryLogin)
{
    Session s;
    s.shell("DROP TABLE oci_users;");
    EXPECT_FALSE(s.open());
    EXPECT_EQ(s.failure, "ORA-01017: invalid username/password; logon denied");
}

TEST(OciLogin, UserNamesCompareWithoutCase)
{
    Session s;
    ASSERT_TRUE(s.open(QString(), "SCOTT", "tiger")) << s.failure.toStdString();
}

TEST(OciLogin, ErrorTextIsUtf16WithCodeAndFitsTheBuffer)
{
    Session s;
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("SELECT * FROM no_such_table", OCI_DEFAULT, 0), OCI_ERROR);
    sb4 code = 0;
    EXPECT_EQ(s.error(&code), "ORA-00942: table or view does not exist");
    EXPECT_EQ(code, 942);

    // A small buffer gets the start of the text, NUL-terminated.
    char16_t small[8];
    std::fill(std::begin(small), std::end(small), u'#');
    ASSERT_EQ(oci().OCIErrorGet(s.err, 1, nullptr, &code, reinterpret_cast<OraText*>(small), sizeof small,
                                OCI_HTYPE_ERROR), OCI_SUCCESS);
    EXPECT_EQ(QString::fromUtf16(small), "ORA-009");
    // There is one record only.
    EXPECT_EQ(oci().OCIErrorGet(s.err, 2, nullptr, &code, reinterpret_cast<OraText*>(small), sizeof small,
                                OCI_HTYPE_ERROR), OCI_NO_DATA);
}

TEST(OciLogin, SuccessfulCallLeavesNoError)
{
    Session s;
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("SELECT * FROM no_such_table", OCI_DEFAULT, 0), OCI_ERROR);
    ASSERT_EQ(s.run("SELECT 1 FROM dual", OCI_DEFAULT, 0), OCI_SUCCESS);
    char16_t buffer[64];
    sb4 code = 0;
    EXPECT_EQ(oci().OCIErrorGet(s.err, 1, nullptr, &code, reinterpret_cast<OraText*>(buffer), sizeof buffer,
                                OCI_HTYPE_ERROR), OCI_NO_DATA);
}

TEST(OciLogin, StatementsNeedALogin)
{
    Session s;
    ASSERT_FALSE(s.open(QString(), "scott", "wrong"));
    OCIStmt* stmt = nullptr;
    ASSERT_EQ(oci().OCIHandleAlloc(s.env, reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr), OCI_SUCCESS);
    Text sql("SELECT 1 FROM dual");
    ASSERT_EQ(oci().OCIStmtPrepare(stmt, s.err, sql.data(), sql.bytes(), OCI_NTV_SYNTAX, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(oci().OCIStmtExecute(s.svc, stmt, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-01012: not logged on");
    oci().OCIHandleFree(stmt, OCI_HTYPE_STMT);
}

TEST(OciLogin, RepeatedRunsLeaveNoLiveHandle)
{
    const long before = oci().standin_live_handles();
    for (int run = 0; run < 20; ++run) {
        Session s("CREATE TABLE t (a NUMBER); INSERT INTO t VALUES (1);");
        ASSERT_TRUE(s.open());
        ASSERT_EQ(s.run("SELECT a FROM t", OCI_DEFAULT, 0), OCI_SUCCESS);
        void* param = nullptr;
        ASSERT_EQ(oci().OCIParamGet(s.stmt, OCI_HTYPE_STMT, s.err, &param, 1), OCI_SUCCESS);
        oci().OCIDescriptorFree(param, OCI_DTYPE_PARAM);
        double v = 0;
        OCIDefine* def = nullptr;
        ub2 len = 0, rc = 0;
        ASSERT_EQ(oci().OCIDefineByPos(s.stmt, &def, s.err, 1, &v, 8, SQLT_BDOUBLE, nullptr, &len, &rc, OCI_DEFAULT),
                  OCI_SUCCESS);
        EXPECT_EQ(oci().OCIStmtFetch2(s.stmt, s.err, 10, OCI_FETCH_NEXT, 0, OCI_DEFAULT), OCI_NO_DATA);
        EXPECT_GT(oci().standin_live_handles(), before);
        s.close();
        EXPECT_EQ(oci().standin_live_handles(), before) << "run " << run;
    }
}

TEST(OciLogin, FreeingTheEnvironmentFreesEveryHandleInIt)
{
    const long before = oci().standin_live_handles();
    Session s;
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("SELECT 1 FROM dual", OCI_DEFAULT, 0), OCI_SUCCESS);
    void* param = nullptr;
    ASSERT_EQ(oci().OCIParamGet(s.stmt, OCI_HTYPE_STMT, s.err, &param, 1), OCI_SUCCESS);
    EXPECT_EQ(oci().standin_live_handles(), before + 7);
    EXPECT_EQ(oci().OCIHandleFree(s.env, OCI_HTYPE_ENV), OCI_SUCCESS);
    EXPECT_EQ(oci().standin_live_handles(), before);
    // The freed handles are refused, not followed.
    EXPECT_EQ(oci().OCIHandleFree(s.stmt, OCI_HTYPE_STMT), OCI_INVALID_HANDLE);
    s.env = nullptr;
}

TEST(OciLogin, HandleOfTheWrongTypeIsRefused)
{
    Session s;
    ASSERT_TRUE(s.open());
    EXPECT_EQ(oci().OCIHandleFree(s.err, OCI_HTYPE_STMT), OCI_INVALID_HANDLE);
    int notAHandle = 0;
    EXPECT_EQ(oci().OCIStmtPrepare(reinterpret_cast<OCIStmt*>(&notAHandle), s.err, nullptr, 0, 1, 0),
              OCI_INVALID_HANDLE);
}
