// Transactions: work is seen by others after commit, undone by rollback and
// by a detach, committed by the end of the session; DDL commits.
#include "oci_client.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace ocitest;

namespace {

const char* const kTable = "CREATE TABLE w (k INTEGER);";

} // namespace

TEST(OciTransactions, CommitMakesWorkVisibleAndRollbackUndoesIt)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("INSERT INTO w VALUES (1)"), OCI_SUCCESS);
    EXPECT_EQ(s.shell("SELECT count(*) FROM w"), "0");
    ASSERT_EQ(oci().OCITransCommit(s.svc, s.err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(s.shell("SELECT count(*) FROM w"), "1");
    ASSERT_EQ(s.run("INSERT INTO w VALUES (2)"), OCI_SUCCESS);
    ASSERT_EQ(oci().OCITransRollback(s.svc, s.err, OCI_DEFAULT), OCI_SUCCESS);
    ASSERT_EQ(oci().OCITransCommit(s.svc, s.err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(s.shell("SELECT group_concat(k) FROM w"), "1");
}

TEST(OciTransactions, EndOfSessionCommitsTheOpenTransaction)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("INSERT INTO w VALUES (1)", OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS);
    ASSERT_EQ(s.run("INSERT INTO w VALUES (2)"), OCI_SUCCESS);
    EXPECT_EQ(s.shell("SELECT group_concat(k) FROM w"), "1");
    ASSERT_EQ(oci().OCISessionEnd(s.svc, s.err, s.usr, OCI_DEFAULT), OCI_SUCCESS);
    s.begun = false;
    EXPECT_EQ(s.shell("SELECT group_concat(k) FROM w ORDER BY k"), "1,2");
    // Without a session nothing runs.
    EXPECT_EQ(s.run("INSERT INTO w VALUES (3)"), OCI_ERROR);
    EXPECT_EQ(s.error(), "ORA-01012: not logged on");
}

TEST(OciTransactions, DetachWithoutSessionEndRollsBackToo)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("INSERT INTO w VALUES (5)"), OCI_SUCCESS);
    ASSERT_EQ(oci().OCIServerDetach(s.srv, s.err, OCI_DEFAULT), OCI_SUCCESS);
    s.attached = false;
    s.begun = false;
    EXPECT_EQ(s.shell("SELECT count(*) FROM w"), "0");
}

TEST(OciTransactions, FreeingTheEnvironmentRollsBack)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("INSERT INTO w VALUES (6)"), OCI_SUCCESS);
    oci().OCIHandleFree(s.env, OCI_HTYPE_ENV);
    s.env = nullptr;
    EXPECT_EQ(s.shell("SELECT count(*) FROM w"), "0");
}

TEST(OciTransactions, DdlCommitsTheWorkBeforeIt)
{
    Session s(kTable);
    ASSERT_TRUE(s.open());
    ASSERT_EQ(s.run("INSERT INTO w VALUES (7)"), OCI_SUCCESS);
    ASSERT_EQ(s.run("CREATE TABLE other (x NUMBER)"), OCI_SUCCESS) << s.error().toStdString();
    EXPECT_EQ(s.shell("SELECT count(*) FROM w"), "1");
    ASSERT_EQ(s.run("TRUNCATE TABLE w"), OCI_SUCCESS) << s.error().toStdString();
    EXPECT_EQ(s.shell("SELECT count(*) FROM w"), "0");
}

TEST(OciTransactions, TwoSessionsOnOneFile)
{
    Session a(kTable);
    ASSERT_TRUE(a.open());
    Session b;
    ASSERT_TRUE(b.open(a.file));
    ASSERT_EQ(a.run("INSERT INTO w VALUES (1)", OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS);
    ASSERT_EQ(b.run("SELECT k FROM w", OCI_DEFAULT, 0), OCI_SUCCESS);
    double k = 0;
    OCIDefine* def = nullptr;
    oci().OCIDefineByPos(b.stmt, &def, b.err, 1, &k, 8, SQLT_BDOUBLE, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(oci().OCIStmtFetch2(b.stmt, b.err, 1, OCI_FETCH_NEXT, 0, 0), OCI_SUCCESS);
    EXPECT_EQ(k, 1.0);
}

TEST(OciTransactions, SessionsOnSeveralThreadsAtOnce)
{
    const long before = oci().standin_live_handles();
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&good, t] {
            Session s("CREATE TABLE w (k INTEGER);");
            if (!s.open())
                return;
            bool ok = true;
            for (int i = 0; i < 200 && ok; ++i)
                ok = s.run(QString("INSERT INTO w VALUES (%1)").arg(i + t * 1000), OCI_COMMIT_ON_SUCCESS)
                    == OCI_SUCCESS;
            if (ok && s.shell("SELECT count(*) FROM w") == "200")
                ++good;
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(good.load(), 4);
    EXPECT_EQ(oci().standin_live_handles(), before);
}
