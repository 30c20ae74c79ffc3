// OCIAttrSet and OCIAttrGet for the attributes of the handles the stand-in has.
#include "call_support.h"
#include "statement_engine.h"
#include "text_codec.h"
#include "ora_errors.h"

#include <cstring>

using namespace ocistandin;

namespace {

template <class T> sword put(void* attributep, ub4* sizep, T value)
{
    if (!attributep)
        return OCI_ERROR;
    std::memcpy(attributep, &value, sizeof value);
    if (sizep)
        *sizep = sizeof value;
    return OCI_SUCCESS;
}

} // namespace

extern "C" {

sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, OCIError* errhp)
{
    ErrorHandle* e = beginCall(errhp);
    Handle* h = findHandle(trgthndlp, trghndltyp);
    if (!h || !e)
        return OCI_INVALID_HANDLE;
    switch (trghndltyp) {
    case OCI_HTYPE_SVCCTX: {
        auto* svc = static_cast<SvcCtx*>(h);
        if (attrtype == OCI_ATTR_SERVER) {
            auto* server = find<Server>(attributep, OCI_HTYPE_SERVER);
            if (!server)
                return OCI_INVALID_HANDLE;
            svc->server = server;
            return OCI_SUCCESS;
        }
        if (attrtype == OCI_ATTR_SESSION) {
            auto* session = find<Session>(attributep, OCI_HTYPE_SESSION);
            if (!session)
                return OCI_INVALID_HANDLE;
            svc->session = session;
            return OCI_SUCCESS;
        }
        break;
    }
    case OCI_HTYPE_SESSION: {
        auto* session = static_cast<Session*>(h);
        if (attrtype == OCI_ATTR_USERNAME || attrtype == OCI_ATTR_PASSWORD) {
            std::string text;
            if (!callerTextToUtf8(attributep, size, h->env->utf16, text))
                return fail(e, ora::UnreasonableConversion);
            (attrtype == OCI_ATTR_USERNAME ? session->user : session->password) = text;
            return OCI_SUCCESS;
        }
        break;
    }
    case OCI_HTYPE_STMT:
        // The prefetch size is accepted; rows are read from the file as fetched.
        if (attrtype == OCI_ATTR_PREFETCH_ROWS)
            return OCI_SUCCESS;
        break;
    default:
        break;
    }
    return fail(e, ora::IllegalAttribute);
}

sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype, OCIError* errhp)
{
    ErrorHandle* e = beginCall(errhp);
    Handle* h = findHandle(trgthndlp, trghndltyp);
    if (!h || !e)
        return OCI_INVALID_HANDLE;
    if (!attributep)
        return fail(e, ora::IllegalAttribute);
    switch (trghndltyp) {
    case OCI_HTYPE_STMT: {
        auto* s = static_cast<Stmt*>(h);
        switch (attrtype) {
        case OCI_ATTR_PARAM_COUNT:
            if (!ensureColumns(s))
                return fail(e, ora::NotExecuted);
            return put<ub4>(attributep, sizep, static_cast<ub4>(s->columns.size()));
        case OCI_ATTR_ROW_COUNT: return put<ub4>(attributep, sizep, static_cast<ub4>(s->rowCount));
        case OCI_ATTR_ROWS_FETCHED: return put<ub4>(attributep, sizep, s->rowsFetched);
        case OCI_ATTR_NUM_DML_ERRORS: return put<ub4>(attributep, sizep, s->dmlErrors);
        case OCI_ATTR_STMT_TYPE: return put<ub2>(attributep, sizep, s->statementType);
        default: break;
        }
        break;
    }
    case OCI_DTYPE_PARAM: {
        auto* p = static_cast<Param*>(h);
        switch (attrtype) {
        case OCI_ATTR_DATA_SIZE: return put<ub2>(attributep, sizep, p->column.size);
        case OCI_ATTR_DATA_TYPE: return put<ub2>(attributep, sizep, p->column.type);
        case OCI_ATTR_PRECISION: return put<sb2>(attributep, sizep, p->column.precision);
        case OCI_ATTR_SCALE: return put<sb1>(attributep, sizep, p->column.scale);
        case OCI_ATTR_IS_NULL: return put<ub1>(attributep, sizep, p->column.nullable);
        case OCI_ATTR_NAME: {
            // A pointer to the name in the environment's encoding, valid while
            // the descriptor lives; the size is in bytes.
            const OraText* name = reinterpret_cast<const OraText*>(p->callerName.c_str());
            std::memcpy(attributep, &name, sizeof name);
            if (sizep)
                *sizep = p->callerNameBytes;
            return OCI_SUCCESS;
        }
        default: break;
        }
        break;
    }
    case OCI_HTYPE_ERROR:
        if (attrtype == OCI_ATTR_DML_ROW_OFFSET)
            return put<ub4>(attributep, sizep, static_cast<ErrorHandle*>(h)->rowOffset);
        break;
    case OCI_HTYPE_SVCCTX: {
        auto* svc = static_cast<SvcCtx*>(h);
        if (attrtype == OCI_ATTR_SERVER)
            return put<void*>(attributep, sizep, find<Server>(svc->server, OCI_HTYPE_SERVER));
        if (attrtype == OCI_ATTR_SESSION)
            return put<void*>(attributep, sizep, find<Session>(svc->session, OCI_HTYPE_SESSION));
        if (attrtype == OCI_ATTR_ENV)
            return put<void*>(attributep, sizep, h->env);
        break;
    }
    default:
        break;
    }
    return fail(e, ora::IllegalAttribute);
}

} // extern "C"
