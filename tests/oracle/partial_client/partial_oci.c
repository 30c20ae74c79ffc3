/* A client library that lacks one OCI entry point (OCITransCommit): every
   other one exists and fails, so a loader that published a partial table and
   called into it would be seen. */
#define PARTIAL_ENTRY(name) \
    int name(void) { return -1; }

PARTIAL_ENTRY(OCIServerDetach)
PARTIAL_ENTRY(OCISessionEnd)
PARTIAL_ENTRY(OCIHandleFree)
PARTIAL_ENTRY(OCIErrorGet)
PARTIAL_ENTRY(OCIAttrGet)
PARTIAL_ENTRY(OCIStmtFetch2)
PARTIAL_ENTRY(OCIDefineByPos)
PARTIAL_ENTRY(OCIParamGet)
PARTIAL_ENTRY(OCIStmtExecute)
PARTIAL_ENTRY(OCIStmtPrepare)
PARTIAL_ENTRY(OCISessionBegin)
PARTIAL_ENTRY(OCIAttrSet)
PARTIAL_ENTRY(OCIServerAttach)
PARTIAL_ENTRY(OCIHandleAlloc)
PARTIAL_ENTRY(OCIEnvCreate)
PARTIAL_ENTRY(OCIDescriptorFree)
PARTIAL_ENTRY(OCIBindByPos2)
PARTIAL_ENTRY(OCIBindArrayOfStruct)
PARTIAL_ENTRY(OCITransRollback)
