// Fuzz target: the OCI stand-in's statement and bind handling through its
// public calls: a fuzzer-chosen statement text (UTF-8 or UTF-16) prepared on
// a fresh database, up to four binds of fuzzer-chosen types, lengths and
// bytes, an execution (an array of two rows, or a query), and a fetch of its
// rows into text, number and date buffers.
#include "handles.h"
#include "oci_api.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The template database file as bytes. LLVMFuzzerInitialize fills it once, and each input then
// writes it out afresh to workPath.
std::string templateBytes;
std::string workPath;

// Aborts rather than asserts, so a failed check still stops the process, and is reported as a
// crash, in builds with NDEBUG.
void check(bool ok)
{
    if (!ok)
        abort();
}

// Stops statements SQLite would run for long (recursive queries), which are
// SQLite's work, not the stand-in's.
int stopLongRuns(void* steps)
{
    // SQLite interrupts the statement once this returns nonzero. The handler is called about every
    // 100 virtual machine steps, so the limit is near 20 million steps, counted over the whole
    // input and not per statement.
    return ++*static_cast<long*>(steps) > 200000;
}

// Reads fuzzer bytes from front to back; past the end every read is zero.
struct Input
{
    const uint8_t* p;
    size_t n;
    uint8_t byte() { return n ? (--n, *p++) : 0; }
    // May return fewer bytes than asked for when the input runs out; a caller that needs a fixed
    // size must pad the result itself.
    std::string bytes(size_t count)
    {
        count = count < n ? count : n;
        std::string s(reinterpret_cast<const char*>(p), count);
        p += count;
        n -= count;
        return s;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/fuzz_oci_XXXXXX";
    check(mkdtemp(dir) != nullptr);
    const std::string templatePath = std::string(dir) + "/template.db";
    workPath = std::string(dir) + "/work.db";
    sqlite3* db = nullptr;
    check(sqlite3_open(templatePath.c_str(), &db) == SQLITE_OK);
    // Table t has a column for each of several declared types, one row with values and one row all
    // NULL, so that even a short query can reach both the conversions and the NULL handling.
    check(sqlite3_exec(db,
                       "CREATE TABLE oci_users (name TEXT PRIMARY KEY, password TEXT);"
                       "INSERT INTO oci_users VALUES ('scott', 'tiger');"
                       "CREATE TABLE t (n NUMBER(5,2), s VARCHAR2(10), c CHAR(3), d DATE, ts TIMESTAMP, r RAW(4),"
                       " w NVARCHAR2(4), i INTEGER, f BINARY_DOUBLE);"
                       "INSERT INTO t VALUES (1.5, 'abc', 'x', '2020-02-29 10:11:12', '2020-02-29 10:11:12.123456',"
                       " x'00ff', 'ab', 7, 0.25);"
                       "INSERT INTO t VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);",
                       nullptr, nullptr, nullptr)
          == SQLITE_OK);
    // Closed before the file is read back, so that the bytes copied are those of a finished
    // database.
    sqlite3_close(db);
    FILE* f = std::fopen(templatePath.c_str(), "rb");
    check(f != nullptr);
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        templateBytes.append(buf, got);
    std::fclose(f);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 1 << 14)
        return 0;
    Input in{data, size};
    // Bit 0 chooses UTF-16, bit 1 a second row, bits 2 and 3 the number of binds (0 to 3), and
    // bits 4 to 7 the bind call and the execution modes. For example 0x0A means UTF-8, two rows
    // for a statement that is not a query, and two binds.
    const uint8_t flags = in.byte();
    const bool utf16 = flags & 1;
    // The statement: a length byte, then its bytes.
    const size_t sqlBytes = in.byte() * (utf16 ? 2 : 1);
    // The length byte counts code units: 255 asks for 255 bytes in UTF-8 and 510 in UTF-16. What
    // is left after the statement feeds the binds.
    const std::string sql = in.bytes(sqlBytes);
    // Statements that write files beside the database are left out.
    std::string upper = sql;
    // The search below is case-sensitive, so it looks at a raised copy while the statement keeps
    // its own case. The cast is needed because toupper is undefined for negative char values.
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find("VACUUM") != std::string::npos || upper.find("ATTACH") != std::string::npos
        || upper.find("PRAGMA") != std::string::npos)
        return 0;

    // A fresh database for every input.
    FILE* f = std::fopen(workPath.c_str(), "wb");
    // Opening with "wb" empties the file first, so nothing an earlier input stored can change this
    // result and a crash can be replayed from its input alone.
    check(f && std::fwrite(templateBytes.data(), 1, templateBytes.size(), f) == templateBytes.size());
    std::fclose(f);
    // A journal left by an earlier input could be taken by SQLite for an interrupted transaction
    // and rolled back into the new file.
    unlink((workPath + "-journal").c_str());

    OCIEnv* env = nullptr;
    check(OCIEnvCreate(&env, utf16 ? OCI_UTF16 : OCI_DEFAULT, nullptr, nullptr, nullptr, nullptr, 0, nullptr)
          == OCI_SUCCESS);
    OCIError* err = nullptr;
    OCIServer* srv = nullptr;
    OCISvcCtx* svc = nullptr;
    OCISession* ses = nullptr;
    OCIStmt* stmt = nullptr;
    OCIHandleAlloc(env, reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    OCIHandleAlloc(env, reinterpret_cast<void**>(&srv), OCI_HTYPE_SERVER, 0, nullptr);
    OCIHandleAlloc(env, reinterpret_cast<void**>(&svc), OCI_HTYPE_SVCCTX, 0, nullptr);
    OCIHandleAlloc(env, reinterpret_cast<void**>(&ses), OCI_HTYPE_SESSION, 0, nullptr);
    OCIHandleAlloc(env, reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr);

    // Widens text to little-endian UTF-16 by adding a zero byte after each byte: "ab" becomes 61
    // 00 62 00. This holds for ASCII only, which is all it is given here.
    auto callerText = [&](const std::string& s) {
        if (!utf16)
            return s;
        std::string out;
        for (char c : s) {
            out += c;
            out += '\0';
        }
        return out;
    };
    const std::string path = callerText(workPath), user = callerText("scott"), password = callerText("tiger");
    // Lengths are passed in bytes, not characters, so a UTF-16 path counts double.
    check(OCIServerAttach(srv, err, reinterpret_cast<const OraText*>(path.data()), sb4(path.size()), 0)
          == OCI_SUCCESS);
    // The service context needs its server, and the session its user name and password, before
    // OCISessionBegin; the session is put into the context only once it has begun.
    OCIAttrSet(svc, OCI_HTYPE_SVCCTX, srv, 0, OCI_ATTR_SERVER, err);
    OCIAttrSet(ses, OCI_HTYPE_SESSION, const_cast<char*>(user.data()), ub4(user.size()), OCI_ATTR_USERNAME, err);
    OCIAttrSet(ses, OCI_HTYPE_SESSION, const_cast<char*>(password.data()), ub4(password.size()), OCI_ATTR_PASSWORD,
               err);
    check(OCISessionBegin(svc, err, ses, OCI_CRED_RDBMS, OCI_DEFAULT) == OCI_SUCCESS);
    OCIAttrSet(svc, OCI_HTYPE_SVCCTX, ses, 0, OCI_ATTR_SESSION, err);

    // Goes beneath the public calls to the SQLite connection, since the limits on running time and
    // value size have no OCI call. It can be reached only after the attach.
    sqlite3* db = ocistandin::find<ocistandin::SvcCtx>(svc, OCI_HTYPE_SVCCTX)->server->database->db;
    long steps = 0;
    // The handler keeps the address of steps, so steps must live as long as statements run on this
    // connection.
    sqlite3_progress_handler(db, 100, stopLongRuns, &steps);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);

    ub4 iters = 1;
    if (OCIStmtPrepare(stmt, err, reinterpret_cast<const OraText*>(sql.data()), ub4(sql.size()), OCI_NTV_SYNTAX,
                       OCI_DEFAULT)
        == OCI_SUCCESS) {
        ub2 type = 0;
        OCIAttrGet(stmt, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, err);
        // A query executes with zero iterations and its rows are fetched afterwards; other
        // statements run once or twice, taking one array element of each bind per iteration.
        iters = type == OCI_STMT_SELECT ? 0 : 1 + (flags >> 1 & 1);

        // Binds: type, element size, the two lengths, indicator, then the
        // bytes of two elements.
        static const ub2 types[] = {SQLT_CHR, SQLT_STR, SQLT_AFC, SQLT_BIN, SQLT_LBI, SQLT_INT, SQLT_UIN,
                                    SQLT_FLT, SQLT_BFLOAT, SQLT_BDOUBLE, SQLT_DAT, SQLT_NUM, SQLT_CLOB};
        const int binds = flags >> 2 & 3;
        // Sized before the loop because the binds keep addresses into these strings until the
        // execution; growing the vector later could move them.
        std::vector<std::string> values(size_t(binds) + 1);
        // Lengths and indicators are also read at execution, not at the bind call, so they are
        // declared outside the loop.
        ub2 lengths[4][2];
        ub4 lengths32[4][2];
        sb2 indicators[4][2];
        for (int b = 0; b < binds; ++b) {
            const ub2 dty = types[in.byte() % (sizeof types / sizeof types[0])];
            // From 0 to 23. Zero leaves the value empty, and the bind then gets a null pointer.
            const sb4 elementSize = in.byte() % 24;
            for (int r = 0; r < 2; ++r) {
                // From 0 to 31, so a stated length can be larger than the element it belongs to.
                lengths[b][r] = in.byte() % 32;
                // The same lengths in both widths: OCIBindByPos2 takes 32-bit ones, OCIBindByPos
                // 16-bit ones.
                lengths32[b][r] = lengths[b][r];
                indicators[b][r] = in.byte() & 1 ? -1 : 0;
            }
            values[size_t(b)] = in.bytes(size_t(elementSize) * 2);
            // Pads with zeros when the input ran short, so that the buffer holds two whole
            // elements whatever was read.
            values[size_t(b)].resize(size_t(elementSize) * 2);
            OCIBind* bind = nullptr;
            // A byte with its two low bits clear moves the bind one position on: for b = 0, byte 5
            // gives position 1 and byte 4 gives 2. This tries positions bound twice, left out or
            // beyond the statement's placeholders.
            const ub4 position = ub4(b + 1 + (in.byte() & 3 ? 0 : 1));
            if (flags & 16)
                OCIBindByPos2(stmt, &bind, err, position, values[size_t(b)].empty() ? nullptr : &values[size_t(b)][0],
                              elementSize, dty, indicators[b], lengths32[b], nullptr, 0, nullptr, OCI_DEFAULT);
            else
                OCIBindByPos(stmt, &bind, err, position, values[size_t(b)].empty() ? nullptr : &values[size_t(b)][0],
                             elementSize, dty, indicators[b], lengths[b], nullptr, 0, nullptr, OCI_DEFAULT);
        }
        // Describe-only is limited to queries, the case with zero iterations.
        const ub4 mode = (flags & 32 ? OCI_BATCH_ERRORS : 0) | (flags & 64 ? OCI_COMMIT_ON_SUCCESS : 0)
                         | (flags & 128 && iters == 0 ? OCI_DESCRIBE_ONLY : 0);
        const sword rc = OCIStmtExecute(svc, stmt, err, iters, 0, nullptr, nullptr, mode);
        if (rc == OCI_SUCCESS && iters == 0) {
            ub4 columns = 0;
            OCIAttrGet(stmt, OCI_HTYPE_STMT, &columns, nullptr, OCI_ATTR_PARAM_COUNT, err);
            // Each column into another kind of buffer, two rows at a time.
            char text[2][40];
            // The defines keep the addresses of these buffers, which must therefore outlive the
            // fetch loop. Each define passes the size of one element, so the second row lands one
            // element further on, at byte 40 for the text.
            double number[2];
            uint8_t date[2][7];
            sb2 ind[3][2];
            ub2 len[3][2];
            for (ub4 c = 1; c <= columns && c <= 3; ++c) {
                void* param = nullptr;
                if (OCIParamGet(stmt, OCI_HTYPE_STMT, err, &param, c) == OCI_SUCCESS) {
                    OraText* name = nullptr;
                    ub4 nameBytes = 0;
                    OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &nameBytes, OCI_ATTR_NAME, err);
                    // The caller owns the descriptor from OCIParamGet and frees it; name is not
                    // used after this.
                    OCIDescriptorFree(param, OCI_DTYPE_PARAM);
                }
                OCIDefine* def = nullptr;
                if (c == 1)
                    OCIDefineByPos(stmt, &def, err, c, text, sizeof text[0], SQLT_STR, ind[0], len[0], nullptr,
                                   OCI_DEFAULT);
                else if (c == 2)
                    OCIDefineByPos(stmt, &def, err, c, number, sizeof number[0], SQLT_BDOUBLE, ind[1], len[1],
                                   nullptr, OCI_DEFAULT);
                else
                    OCIDefineByPos(stmt, &def, err, c, date, sizeof date[0], SQLT_DAT, ind[2], len[2], nullptr,
                                   OCI_DEFAULT);
            }
            // At most four fetches of two rows, so a query with a huge result costs little. A
            // success with information, such as a truncated value, goes on; the end of the rows or
            // an error stops the loop.
            for (int i = 0; i < 4; ++i) {
                const sword fetched = OCIStmtFetch2(stmt, err, 2, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
                if (fetched != OCI_SUCCESS && fetched != OCI_SUCCESS_WITH_INFO)
                    break;
            }
        }
        if (rc == OCI_ERROR) {
            sb4 code = 0;
            char message[512];
            // A failed execution skips the fetch branch, so no later call has replaced the error
            // record. An error must come with a readable record and a positive code.
            check(OCIErrorGet(err, 1, nullptr, &code, reinterpret_cast<OraText*>(message), sizeof message,
                              OCI_HTYPE_ERROR)
                  == OCI_SUCCESS);
            check(code > 0);
        }
    }
    OCITransRollback(svc, err, OCI_DEFAULT);
    OCISessionEnd(svc, err, ses, OCI_DEFAULT);
    OCIServerDetach(srv, err, OCI_DEFAULT);
    // Frees the environment only: the handles allocated from it go with it, and the count below
    // proves that none stays behind, whichever path the statement took.
    OCIHandleFree(env, OCI_HTYPE_ENV);
    check(standin_live_handles() == 0);
    return 0;
}
