// The part of the Oracle Call Interface this library provides: scalar types,
// handle types, constants and the exported functions, with the numbers and
// signatures of Oracle's public OCI documentation.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Gives C-linkage declarations under which code written against OCI can compile and link with this
// library. Callers hold only opaque handle pointers, and apart from standin_live_handles every
// function returns a sword status, with details read through OCIErrorGet. The usual path creates
// an environment, allocates handles from it, attaches a server, begins a session, then prepares,
// binds or defines, executes and fetches. Handles go back through OCIHandleFree and parameter
// descriptors through OCIDescriptorFree. The numbers and widths are a binary contract with
// callers, so changing one breaks code already compiled against it.
typedef unsigned char ub1;
typedef signed char sb1;
typedef unsigned short ub2;
typedef signed short sb2;
typedef unsigned int ub4;
typedef signed int sb4;
// long long rather than long, because long is only 32 bits wide on 64-bit Windows.
typedef unsigned long long ub8;
typedef signed long long sb8;
typedef int sword;
typedef unsigned char OraText;

// These types stay incomplete here, so callers can pass pointers but not look inside. Separate
// tags let the compiler reject an OCIStmt* given for an OCIError*; the void* parameters below lose
// that check and take a type number instead.
typedef struct OCIEnv OCIEnv;
typedef struct OCIError OCIError;
typedef struct OCISvcCtx OCISvcCtx;
typedef struct OCIStmt OCIStmt;
typedef struct OCIBind OCIBind;
typedef struct OCIDefine OCIDefine;
typedef struct OCIServer OCIServer;
typedef struct OCISession OCISession;
typedef struct OCIParam OCIParam;
typedef struct OCISnapshot OCISnapshot;

// Return codes.
enum : sword {
    // Failures are negative, while OCI_SUCCESS_WITH_INFO and OCI_NO_DATA are positive. A test for
    // nonzero would therefore treat a warning or the end of a fetch as an error.
    OCI_SUCCESS = 0,
    OCI_SUCCESS_WITH_INFO = 1,
    OCI_NO_DATA = 100,
    OCI_ERROR = -1,
    OCI_INVALID_HANDLE = -2,
};

// Handle and descriptor types.
enum : ub4 {
    OCI_HTYPE_ENV = 1,
    OCI_HTYPE_ERROR = 2,
    OCI_HTYPE_SVCCTX = 3,
    OCI_HTYPE_STMT = 4,
    OCI_HTYPE_BIND = 5,
    OCI_HTYPE_DEFINE = 6,
    OCI_HTYPE_SERVER = 8,
    OCI_HTYPE_SESSION = 9,
    // A descriptor, not a handle: what OCIParamGet hands out is released with OCIDescriptorFree.
    OCI_DTYPE_PARAM = 53,
};

// Modes.
enum : ub4 {
    // These values do not form one flag set; the parameter decides what a number means.
    // OCI_THREADED, OCI_CRED_RDBMS and OCI_NTV_SYNTAX are all 1, so the compiler cannot notice
    // swapped arguments. Execute modes are separate bits and can be combined:
    // OCI_COMMIT_ON_SUCCESS | OCI_BATCH_ERRORS is 0xA0.
    OCI_DEFAULT = 0x00,
    OCI_THREADED = 0x01,
    OCI_OBJECT = 0x02,
    OCI_UTF16 = 0x4000,
    OCI_DESCRIBE_ONLY = 0x10,
    OCI_COMMIT_ON_SUCCESS = 0x20,
    OCI_BATCH_ERRORS = 0x80,
    OCI_CRED_RDBMS = 1,
    OCI_NTV_SYNTAX = 1,
    OCI_FETCH_NEXT = 0x02,
};

// Character set ids of OCIEnvNlsCreate.
enum : ub2 { OCI_UTF16ID = 1000, OCI_AL32UTF8ID = 873 };

// Attributes (handle attributes and parameter attributes share numbers).
enum : ub4 {
    OCI_ATTR_DATA_SIZE = 1,
    OCI_ATTR_DATA_TYPE = 2,
    OCI_ATTR_NAME = 4,
    OCI_ATTR_PRECISION = 5,
    OCI_ATTR_SCALE = 6,
    OCI_ATTR_IS_NULL = 7,
    // The values 5, 6 and 7 each occur twice: 5 is OCI_ATTR_PRECISION on a parameter but
    // OCI_ATTR_ENV on a handle. Code must look at the handle type before the attribute number, and
    // one switch cannot hold both labels.
    OCI_ATTR_ENV = 5,
    OCI_ATTR_SERVER = 6,
    OCI_ATTR_SESSION = 7,
    OCI_ATTR_ROW_COUNT = 9,
    OCI_ATTR_PREFETCH_ROWS = 11,
    OCI_ATTR_PARAM_COUNT = 18,
    OCI_ATTR_USERNAME = 22,
    OCI_ATTR_PASSWORD = 23,
    OCI_ATTR_STMT_TYPE = 24,
    OCI_ATTR_NUM_DML_ERRORS = 73,
    OCI_ATTR_DML_ROW_OFFSET = 74,
    OCI_ATTR_ROWS_FETCHED = 197,
};

// Statement types of OCI_ATTR_STMT_TYPE.
enum : ub2 {
    OCI_STMT_UNKNOWN = 0,
    OCI_STMT_SELECT = 1,
    OCI_STMT_UPDATE = 2,
    OCI_STMT_DELETE = 3,
    OCI_STMT_INSERT = 4,
    OCI_STMT_CREATE = 5,
    OCI_STMT_DROP = 6,
    OCI_STMT_ALTER = 7,
    OCI_STMT_BEGIN = 8,
    OCI_STMT_DECLARE = 9,
};

// External and internal data type codes.
enum : ub2 {
    SQLT_CHR = 1,
    SQLT_NUM = 2,
    SQLT_INT = 3,
    SQLT_FLT = 4,
    SQLT_STR = 5,
    SQLT_VNU = 6,
    SQLT_LNG = 8,
    SQLT_DAT = 12,
    SQLT_BFLOAT = 21,
    SQLT_BDOUBLE = 22,
    SQLT_BIN = 23,
    SQLT_LBI = 24,
    SQLT_UIN = 68,
    SQLT_AFC = 96,
    SQLT_IBFLOAT = 100,
    SQLT_IBDOUBLE = 101,
    SQLT_CLOB = 112,
    SQLT_BLOB = 113,
    SQLT_TIMESTAMP = 187,
    SQLT_TIMESTAMP_TZ = 188,
    SQLT_TIMESTAMP_LTZ = 232,
};

typedef void* (*OCIMallocFn)(void* ctxp, size_t size);
typedef void* (*OCIReallocFn)(void* ctxp, void* memptr, size_t newsize);
typedef void (*OCIFreeFn)(void* ctxp, void* memptr);

sword OCIEnvCreate(OCIEnv** envhpp, ub4 mode, void* ctxp, OCIMallocFn malocfp, OCIReallocFn ralocfp,
                   OCIFreeFn mfreefp, size_t xtramemsz, void** usrmempp);
sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4 mode, void* ctxp, OCIMallocFn malocfp, OCIReallocFn ralocfp,
                      OCIFreeFn mfreefp, size_t xtramemsz, void** usrmempp, ub2 charset, ub2 ncharset);
sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t xtramem_sz, void** usrmempp);
sword OCIHandleFree(void* hndlp, ub4 type);
sword OCIDescriptorFree(void* descp, ub4 type);
sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz,
                  ub4 type);
sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, OCIError* errhp);
sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                 OCIError* errhp);
sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len, ub4 mode);
sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4 mode);
sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode);
sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode);
sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
sword OCIStmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len, ub4 language,
                     ub4 mode);
// For a query, iters may be 0, which leaves all rows to OCIStmtFetch2; for other statements it
// bounds the bind array elements used, with rowoff as the first index.
sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                     const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode);
sword OCIStmtFetch2(OCIStmt* stmthp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4 fetchOffset, ub4 mode);
sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos);
// The value, indicator and length buffers are remembered by address and filled by later fetches,
// so they must outlive those calls. Positions count from 1.
sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position, void* valuep,
                     sb4 value_sz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4 mode);
sword OCIBindByPos(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, ub4 position, void* valuep,
                   sb4 value_sz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarr_len, ub4* curelep,
                   ub4 mode);
// Differs from OCIBindByPos in its wider sizes: value_sz is sb8 and the alenp elements are ub4, so
// lengths above 65,535 can be expressed. Passing a ub2 length array here would misread it.
sword OCIBindByPos2(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, ub4 position, void* valuep,
                    sb8 value_sz, ub2 dty, void* indp, ub4* alenp, ub2* rcodep, ub4 maxarr_len, ub4* curelep,
                    ub4 mode);
// The skips are byte distances from one element to the next. For values inside an array of 24-byte
// structs, pvskip is 24.
sword OCIBindArrayOfStruct(OCIBind* bindp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 alskip, ub4 rcskip);

// Not part of OCI: the number of handles and descriptors of this library that
// are allocated and not yet freed, in all environments of the process.
long standin_live_handles(void);
}
