// Repeated runs of both Oracle actions in one process leave no OCI handle
// behind, whether they succeed or fail; the stand-in counts its live handles.
#include "oci_test_db.h"

#include "oracle/oci_library.h"

#include <dlfcn.h>

using namespace harness;

namespace {

long liveHandles()
{
    void* library = dlopen(ociLibraryPath().toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_TRUE(library) << "the client library is not loaded";
    if (!library)
        return -1;
    auto count = reinterpret_cast<long (*)()>(dlsym(library, "standin_live_handles"));
    // Drops only the reference taken above; the loader's own keeps the library in place for the
    // call below.
    dlclose(library);
    EXPECT_TRUE(count);
    return count ? count() : -1;
}

} // namespace

TEST(OciHandles, RepeatedRunsLeakNoHandle)
{
    ocitest::Database db("CREATE TABLE t (\"id\" NUMBER(10) PRIMARY KEY, \"name\" VARCHAR2(20));\n");
    ActionHarness h;
    long before = -1;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The second row repeats the key of the first, so each writer run has a refused row too.
        h.setInput({integerColumn("id"), textColumn("name")},
                   {{integer(uint32_t(round)), text("a")}, {integer(uint32_t(round)), text("dup")}});
        auto w = ocitest::writer(&h.params, db, "t");
        w->errorMode = OracleWriter::AbortOnCriticalError;
        RunResult result = h.run(w.get());
        EXPECT_FALSE(result.hasError) << ocitest::levelTexts(result).toStdString();
        if (round == 0)
            before = liveHandles();
        auto r = ocitest::reader(&h.params, db, "SELECT \"id\", \"name\" FROM t");
        result = h.run(r.get());
        EXPECT_EQ(result.rows.size(), round + 1);
        auto failing = ocitest::reader(&h.params, db, "SELECT nothing FROM nowhere");
        h.run(failing.get());
        auto login = ocitest::reader(&h.params, db, "SELECT \"id\" FROM t");
        login->connection.password = "wrong";
        h.run(login.get());
        h.setInput({textColumn("sql")}, {{text("UPDATE t SET \"name\" = 'b'")}, {text("")}});
        auto perRow = ocitest::reader(&h.params, db, QString());
        perRow->mode = 2;
        h.run(perRow.get());
        EXPECT_EQ(liveHandles(), before);
    }
    // Equal counts alone would miss handles that the first writer run left for good.
    EXPECT_EQ(before, 0);
}
