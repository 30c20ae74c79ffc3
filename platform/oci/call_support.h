// Small helpers every exported function uses: recording an error in the
// caller's error handle and resolving the caller's error handle.
#pragma once

#include "handles.h"

namespace ocistandin {

inline sword fail(ErrorHandle* e, const OraError& error)
{
    if (e) {
        e->error = error;
        e->hasError = true;
    }
    return OCI_ERROR;
}

inline sword fail(ErrorHandle* e, int code, const std::string& detail = std::string())
{
    return fail(e, oraError(code, detail));
}

// A warning: the call succeeded with information in the error handle.
inline sword warn(ErrorHandle* e, int code)
{
    if (e) {
        e->error = oraError(code);
        e->hasError = true;
    }
    return OCI_SUCCESS_WITH_INFO;
}

// The caller's error handle, cleared for the new call; null when it is not one of ours.
inline ErrorHandle* beginCall(const void* errhp)
{
    auto* e = find<ErrorHandle>(errhp, OCI_HTYPE_ERROR);
    if (e)
        e->hasError = false;
    return e;
}

} // namespace ocistandin
