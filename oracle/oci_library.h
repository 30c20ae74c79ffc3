// The process-wide table of OCI entry points and the unstable state that a
// failed server attach leaves behind. The client library is loaded on first
// use (from where ociLibraryPath says) and stays loaded for the life of the
// process. Functions returning bool return true when they worked.
#pragma once

#include "oci_api.h"

#include <QString>

// X(field, name, function type), in table order.
#define DRAVIK_OCI_ENTRIES(X)                                  \
    X(ServerDetach, OCIServerDetach, oci::ServerDetachFn)      \
    X(SessionEnd, OCISessionEnd, oci::SessionEndFn)            \
    X(HandleFree, OCIHandleFree, oci::HandleFreeFn)            \
    X(ErrorGet, OCIErrorGet, oci::ErrorGetFn)                  \
    X(AttrGet, OCIAttrGet, oci::AttrGetFn)                     \
    X(StmtFetch2, OCIStmtFetch2, oci::StmtFetch2Fn)            \
    X(DefineByPos, OCIDefineByPos, oci::DefineByPosFn)         \
    X(ParamGet, OCIParamGet, oci::ParamGetFn)                  \
    X(StmtExecute, OCIStmtExecute, oci::StmtExecuteFn)         \
    X(StmtPrepare, OCIStmtPrepare, oci::StmtPrepareFn)         \
    X(SessionBegin, OCISessionBegin, oci::SessionBeginFn)      \
    X(AttrSet, OCIAttrSet, oci::AttrSetFn)                     \
    X(ServerAttach, OCIServerAttach, oci::ServerAttachFn)      \
    X(HandleAlloc, OCIHandleAlloc, oci::HandleAllocFn)         \
    X(EnvCreate, OCIEnvCreate, oci::EnvCreateFn)               \
    X(DescriptorFree, OCIDescriptorFree, oci::DescriptorFreeFn) \
    X(BindByPos2, OCIBindByPos2, oci::BindByPos2Fn)            \
    X(BindArrayOfStruct, OCIBindArrayOfStruct, oci::BindArrayOfStructFn) \
    X(TransCommit, OCITransCommit, oci::TransCommitFn)          \
    X(TransRollback, OCITransRollback, oci::TransRollbackFn)

struct OciEntryPoints {
#define DRAVIK_OCI_FIELD(field, name, type) type field = nullptr;
    DRAVIK_OCI_ENTRIES(DRAVIK_OCI_FIELD)
#undef DRAVIK_OCI_FIELD
};

// The table; loaded once ServerAttach is set (then every entry is), then only
// read.
extern OciEntryPoints ociApi;

inline bool ociLoaded()
{
    return ociApi.ServerAttach != nullptr;
}

// The absolute path the client library is looked for at, the first of:
// - what the environment variable DRAVIK_ORACLE_CLIENT names, when it is set
//   and not empty: the library file, or a folder holding libclntsh.so (then
//   only there, whether it exists or not);
// - <application folder>/../oracle-client/libclntsh.so, when it exists: the
//   place of a real Oracle client, which no package has files in;
// - <application folder>/../oracle/libclntsh.so, where the stand-in package
//   (and a build) puts the OCI stand-in.
QString ociLibraryPath();

// That choice for a given variable value and application folder.
QString chooseOciLibrary(const QString& named, const QString& applicationFolder);

// Loads the table unless it is loaded. True when it is loaded (now or
// earlier). False on failure, with *problem set: empty when the library is
// missing or cannot be loaded (*reason then holds the system's reason, if
// any), else the message about an unusable library.
[[nodiscard]] bool openOciLibrary(QString* problem, QString* reason);

// Set after a failed server attach; never cleared while the process runs.
bool ociUnstable();
void setOciUnstable();

// Tests: look for the library in folder instead of beside the application
// folder (an empty folder restores the default).
void setOciLibraryFolderForTests(const QString& folder);
