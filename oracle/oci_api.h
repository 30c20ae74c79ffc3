// The parts of the Oracle Call Interface the Oracle actions call, declared
// from Oracle's published OCI reference. The client library is not linked: its
// entry points are resolved at run time (oci_library.h), so only the opaque
// handle types, the numeric codes we use and the function types are here.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
struct OCIEnv;
struct OCIError;
struct OCIServer;
struct OCISvcCtx;
struct OCISession;
struct OCIStmt;
struct OCIBind;
struct OCIDefine;
struct OCIParam;
struct OCISnapshot;
}

namespace oci {

typedef int32_t sword;
typedef uint32_t ub4;
typedef int32_t sb4;
typedef uint16_t ub2;
typedef int16_t sb2;
typedef int64_t sb8;
typedef unsigned char OraText;

// Return codes.
constexpr sword SUCCESS = 0;
constexpr sword SUCCESS_WITH_INFO = 1;
constexpr sword NO_DATA = 100;
constexpr sword ERROR = -1;
constexpr sword INVALID_HANDLE = -2;

// Modes.
constexpr ub4 DEFAULT = 0x00;
constexpr ub4 UTF16 = 0x4000;          // OCIEnvCreate: all text in UTF-16
constexpr ub4 DESCRIBE_ONLY = 0x10;    // OCIStmtExecute
constexpr ub4 COMMIT_ON_SUCCESS = 0x20;
constexpr ub4 BATCH_ERRORS = 0x80;
constexpr ub4 NTV_SYNTAX = 1;          // OCIStmtPrepare language
constexpr ub4 CRED_RDBMS = 1;          // OCISessionBegin: user name and password
constexpr ub2 FETCH_NEXT = 2;          // OCIStmtFetch2 orientation

// Handle types.
constexpr ub4 HTYPE_ENV = 1;
constexpr ub4 HTYPE_ERROR = 2;
constexpr ub4 HTYPE_SVCCTX = 3;
constexpr ub4 HTYPE_STMT = 4;
constexpr ub4 HTYPE_SERVER = 8;
constexpr ub4 HTYPE_SESSION = 9;
// Descriptor types.
constexpr ub4 DTYPE_PARAM = 53;

// Attributes.
constexpr ub4 ATTR_DATA_SIZE = 1;
constexpr ub4 ATTR_DATA_TYPE = 2;
constexpr ub4 ATTR_NAME = 4;
constexpr ub4 ATTR_PRECISION = 5;
constexpr ub4 ATTR_SCALE = 6;
constexpr ub4 ATTR_SERVER = 6;
constexpr ub4 ATTR_SESSION = 7;
constexpr ub4 ATTR_ROW_COUNT = 9;
constexpr ub4 ATTR_PARAM_COUNT = 18;
constexpr ub4 ATTR_USERNAME = 22;
constexpr ub4 ATTR_PASSWORD = 23;
constexpr ub4 ATTR_NUM_DML_ERRORS = 73;
constexpr ub4 ATTR_DML_ROW_OFFSET = 74;
constexpr ub4 ATTR_ROWS_FETCHED = 197;

// Data type codes (internal and external).
constexpr ub2 SQLT_CHR = 1;
constexpr ub2 SQLT_NUM = 2;
constexpr ub2 SQLT_INT = 3;
constexpr ub2 SQLT_FLT = 4;
constexpr ub2 SQLT_STR = 5;
constexpr ub2 SQLT_DAT = 12;
constexpr ub2 SQLT_BFLOAT = 21;
constexpr ub2 SQLT_BDOUBLE = 22;
constexpr ub2 SQLT_BIN = 23;
constexpr ub2 SQLT_UIN = 68;
constexpr ub2 SQLT_IBFLOAT = 100;
constexpr ub2 SQLT_IBDOUBLE = 101;
constexpr ub2 SQLT_TIMESTAMP = 187;
constexpr ub2 SQLT_TIMESTAMP_TZ = 188;

// Column return codes of a define and error numbers the reader keeps quiet.
constexpr ub2 RCODE_NULL = 1405;
constexpr ub2 RCODE_TRUNCATED = 1406;
constexpr sb4 ORA_NO_DATA_FOUND = 1403;
constexpr sb4 ORA_FETCH_OUT_OF_SEQUENCE = 1002;

// Function types, in the order of the entry-point table.
typedef sword (*ServerDetachFn)(OCIServer*, OCIError*, ub4 mode);
typedef sword (*SessionEndFn)(OCISvcCtx*, OCIError*, OCISession*, ub4 mode);
typedef sword (*HandleFreeFn)(void* handle, ub4 type);
typedef sword (*ErrorGetFn)(void* handle, ub4 recordNumber, OraText* sqlState, sb4* errorCode, OraText* buffer,
                            ub4 bufferSize, ub4 type);
typedef sword (*AttrGetFn)(const void* handle, ub4 handleType, void* attribute, ub4* size, ub4 attributeType,
                           OCIError*);
typedef sword (*StmtFetch2Fn)(OCIStmt*, OCIError*, ub4 rows, ub2 orientation, sb4 offset, ub4 mode);
typedef sword (*DefineByPosFn)(OCIStmt*, OCIDefine** define, OCIError*, ub4 position, void* value, sb4 valueSize,
                               ub2 type, void* indicator, ub2* returnedLength, ub2* returnCode, ub4 mode);
typedef sword (*ParamGetFn)(const void* handle, ub4 handleType, OCIError*, void** parameter, ub4 position);
typedef sword (*StmtExecuteFn)(OCISvcCtx*, OCIStmt*, OCIError*, ub4 iterations, ub4 rowOffset,
                               const OCISnapshot* snapshotIn, OCISnapshot* snapshotOut, ub4 mode);
typedef sword (*StmtPrepareFn)(OCIStmt*, OCIError*, const OraText* statement, ub4 length, ub4 language, ub4 mode);
typedef sword (*SessionBeginFn)(OCISvcCtx*, OCIError*, OCISession*, ub4 credentials, ub4 mode);
typedef sword (*AttrSetFn)(void* handle, ub4 handleType, void* attribute, ub4 size, ub4 attributeType, OCIError*);
typedef sword (*ServerAttachFn)(OCIServer*, OCIError*, const OraText* connectString, sb4 length, ub4 mode);
typedef sword (*HandleAllocFn)(const void* parent, void** handle, ub4 type, size_t extraMemory, void** userMemory);
typedef sword (*EnvCreateFn)(OCIEnv** environment, ub4 mode, void* context,
                             void* (*allocate)(void* context, size_t size),
                             void* (*reallocate)(void* context, void* memory, size_t size),
                             void (*release)(void* context, void* memory), size_t extraMemory, void** userMemory);
typedef sword (*DescriptorFreeFn)(void* descriptor, ub4 type);
typedef sword (*BindByPos2Fn)(OCIStmt*, OCIBind** bind, OCIError*, ub4 position, void* value, sb8 valueSize, ub2 type,
                              void* indicator, ub4* length, ub2* returnCode, ub4 maxArrayLength,
                              ub4* currentElements, ub4 mode);
typedef sword (*BindArrayOfStructFn)(OCIBind*, OCIError*, ub4 valueSkip, ub4 indicatorSkip, ub4 lengthSkip,
                                     ub4 returnCodeSkip);
typedef sword (*TransCommitFn)(OCISvcCtx*, OCIError*, ub4 flags);
typedef sword (*TransRollbackFn)(OCISvcCtx*, OCIError*, ub4 flags);

// A call succeeded (possibly with information to read).
inline bool succeeded(sword result)
{
    return result == SUCCESS || result == SUCCESS_WITH_INFO;
}

} // namespace oci
