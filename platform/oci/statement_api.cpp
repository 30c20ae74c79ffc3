// Exported statement functions: prepare, bind, define, execute, describe, fetch.
#include "bind_values.h"
#include "call_support.h"
#include "fetch_values.h"
#include "statement_engine.h"
#include "text_codec.h"
#include "ora_errors.h"

using namespace ocistandin;

namespace {

sword bind(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, ub4 position, void* valuep, sb8 value_sz, ub2 dty,
           void* indp, void* alenp, bool lengths32, ub2* rcodep)
{
    auto* s = find<Stmt>(stmtp, OCI_HTYPE_STMT);
    ErrorHandle* e = beginCall(errhp);
    if (!s || !e || !bindpp)
        return OCI_INVALID_HANDLE;
    if (position == 0)
        return fail(e, ora::IllegalVariable);
    if (int code = checkBindType(dty, value_sz))
        return fail(e, code);
    Bind* b = nullptr;
    auto it = s->binds.find(position);
    if (it != s->binds.end()) {
        b = it->second;
    } else {
        b = new Bind(s->env, s);
        registerHandle(b);
        s->binds[position] = b;
    }
    b->position = position;
    b->value = valuep;
    b->valueSize = value_sz;
    b->dty = dty;
    b->indicators = indp;
    b->lengths = alenp;
    b->lengths32 = lengths32;
    b->returnCodes = rcodep;
    b->valueSkip = b->indicatorSkip = b->lengthSkip = b->returnCodeSkip = 0;
    *bindpp = reinterpret_cast<OCIBind*>(b);
    return OCI_SUCCESS;
}

} // namespace

extern "C" {

sword OCIStmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len, ub4 language, ub4)
{
    auto* s = find<Stmt>(stmtp, OCI_HTYPE_STMT);
    ErrorHandle* e = beginCall(errhp);
    if (!s || !e)
        return OCI_INVALID_HANDLE;
    return prepareStatement(s, e, stmt, stmt_len);
}

sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff, const OCISnapshot*,
                     OCISnapshot*, ub4 mode)
{
    auto* svc = find<SvcCtx>(svchp, OCI_HTYPE_SVCCTX);
    auto* s = find<Stmt>(stmtp, OCI_HTYPE_STMT);
    ErrorHandle* e = beginCall(errhp);
    if (!svc || !s || !e)
        return OCI_INVALID_HANDLE;
    return executeStatement(svc, s, e, iters, rowoff, mode);
}

sword OCIStmtFetch2(OCIStmt* stmthp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4, ub4)
{
    auto* s = find<Stmt>(stmthp, OCI_HTYPE_STMT);
    ErrorHandle* e = beginCall(errhp);
    if (!s || !e)
        return OCI_INVALID_HANDLE;
    if (orientation != OCI_DEFAULT && orientation != OCI_FETCH_NEXT)
        return fail(e, ora::InvalidFetch);
    return fetchRows(s, e, nrows);
}

sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos)
{
    ErrorHandle* e = beginCall(errhp);
    if (!e || !parmdpp)
        return OCI_INVALID_HANDLE;
    if (htype == OCI_HTYPE_ERROR) {
        // Row errors of a batch-errors execution, copied into the caller's
        // error handle (0-based).
        auto* source = find<ErrorHandle>(hndlp, OCI_HTYPE_ERROR);
        auto* target = find<ErrorHandle>(*parmdpp, OCI_HTYPE_ERROR);
        if (!source || !target)
            return OCI_INVALID_HANDLE;
        if (pos >= source->batch.size())
            return OCI_NO_DATA;
        const BatchError be = source->batch[pos];
        target->error = be.error;
        target->hasError = true;
        target->rowOffset = be.rowOffset;
        return OCI_SUCCESS;
    }
    if (htype != OCI_HTYPE_STMT)
        return OCI_INVALID_HANDLE;
    auto* s = find<Stmt>(hndlp, OCI_HTYPE_STMT);
    if (!s)
        return OCI_INVALID_HANDLE;
    *parmdpp = nullptr;
    if (!ensureColumns(s))
        return fail(e, ora::NotExecuted);
    if (pos < 1 || pos > s->columns.size())
        return fail(e, ora::NoDescriptor);
    auto* p = new Param(s->env, s);
    p->column = s->columns[pos - 1];
    std::u16string name16;
    if (s->env->utf16) {
        utf8ToUtf16(p->column.name.data(), p->column.name.size(), name16);
        p->callerName.assign(reinterpret_cast<const char*>(name16.data()), name16.size() * 2);
    } else {
        p->callerName = p->column.name;
    }
    p->callerNameBytes = static_cast<ub4>(p->callerName.size());
    p->callerName.append(2, '\0');
    registerHandle(p);
    s->params.insert(p);
    *parmdpp = p;
    return OCI_SUCCESS;
}

sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position, void* valuep, sb4 value_sz,
                     ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4)
{
    auto* s = find<Stmt>(stmtp, OCI_HTYPE_STMT);
    ErrorHandle* e = beginCall(errhp);
    if (!s || !e || !defnpp)
        return OCI_INVALID_HANDLE;
    if (!s->prepared)
        return fail(e, ora::NotPrepared);
    if (position == 0 || !valuep)
        return fail(e, ora::IllegalVariable);
    if (int code = checkDefineType(dty, value_sz, s->env->utf16))
        return fail(e, code, code == ora::InconsistentDatatypes ? "unsupported external type" : "");
    Define* d = nullptr;
    auto it = s->defines.find(position);
    if (it != s->defines.end()) {
        d = it->second;
    } else {
        d = new Define(s->env, s);
        registerHandle(d);
        s->defines[position] = d;
    }
    d->position = position;
    d->value = valuep;
    d->valueSize = value_sz;
    d->dty = dty;
    d->indicators = static_cast<sb2*>(indp);
    d->lengths = rlenp;
    d->returnCodes = rcodep;
    *defnpp = reinterpret_cast<OCIDefine*>(d);
    return OCI_SUCCESS;
}

sword OCIBindByPos(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, ub4 position, void* valuep, sb4 value_sz,
                   ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4, ub4*, ub4)
{
    return bind(stmtp, bindpp, errhp, position, valuep, value_sz, dty, indp, alenp, false, rcodep);
}

sword OCIBindByPos2(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, ub4 position, void* valuep, sb8 value_sz,
                    ub2 dty, void* indp, ub4* alenp, ub2* rcodep, ub4, ub4*, ub4)
{
    return bind(stmtp, bindpp, errhp, position, valuep, value_sz, dty, indp, alenp, true, rcodep);
}

sword OCIBindArrayOfStruct(OCIBind* bindp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 alskip, ub4 rcskip)
{
    auto* b = find<Bind>(bindp, OCI_HTYPE_BIND);
    ErrorHandle* e = beginCall(errhp);
    if (!b || !e)
        return OCI_INVALID_HANDLE;
    b->valueSkip = pvskip;
    b->indicatorSkip = indskip;
    b->lengthSkip = alskip;
    b->returnCodeSkip = rcskip;
    return OCI_SUCCESS;
}

} // extern "C"
