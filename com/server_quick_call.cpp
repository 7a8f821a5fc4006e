// An incoming call answered without a frame: a DISPID whose kept row leads
// to a one-line function of a number, called with one number, answers as the
// whole road would, without the trap, the registers set aside, the argument
// made an array or the namespace's counts touched.
#include "server_dispatch.h"
#include "server_call_cache.h"
#include "names.h"
#include "nameclass.h"
#include "quickline.h"
#include "root.h"

namespace {

// The number the argument would be made, as read from that array; false for
// anything else (it goes the whole way).
bool number_argument(const VARIANT* v, quick_value& x) {
    if (v->vt == (VT_BYREF | VT_VARIANT)) {
        v = v->pvarVal;
        if (!v) return false;
    }
    x.source = 0;
    x.is_truth = 0;
    x.is_float = 0;
    switch (v->vt) {
        case VT_I4: case VT_INT: x.i = v->lVal; return true;
        case VT_I2: x.i = v->iVal; return true;
        case VT_UI1: x.i = v->bVal; return true;
        case VT_I1: x.i = v->cVal; return true;
        case VT_UI2: x.i = v->uiVal; return true;
        case VT_BOOL: x.i = v->boolVal ? 1 : 0; return true;
        case VT_R8: x.d = v->dblVal; break;
        case VT_R4: x.d = double(v->fltVal); break;
        default: return false;
    }
    // one that is not finite is refused with DOMAIN ERROR
    if (!__builtin_isfinite(x.d)) return false;
    x.is_float = 1;
    return true;
}

}  // namespace

bool server_quick_call(com_iface* p, DISPID id, uint16_t flags, DISPPARAMS* params, VARIANT* result, HRESULT* h,
                       bool* refused) {
    if (!params || params->cArgs != 1 || params->cNamedArgs) return false;
    const server_call_row* r = server_call_row_of(p, p->object_number, id, flags);
    // a declared result type has the answer changed to it
    if (!r || (result && r->result_type != VT_VARIANT && r->result_type != VT_EMPTY)) return false;
    pocket* node = r->node;
    if (sn_class(node) != NC_FUNCTION) return false;
    quick_value x, q;
    if (!number_argument(&params->rgvarg[0], x)) return false;
    // the call's namespace made current for its reading, without counts:
    // nothing here allocates, signals or runs
    pocket* ns = r->space;
    word space = root_slot(RS_CURRENT_SPACE), tree = root_slot(RS_CURRENT_TREE), vars = root_slot(RS_SYSVAR_RECORD);
    root_slot(RS_CURRENT_SPACE) = as_word(ns);
    root_slot(RS_CURRENT_TREE) = pword(ns, NS_TREE);
    root_slot(RS_SYSVAR_RECORD) = pword(ns, NS_SYSVARS);
    bool answered = quick_outside_call_value(sn_value(node), x, q);
    root_slot(RS_CURRENT_SPACE) = space;
    root_slot(RS_CURRENT_TREE) = tree;
    root_slot(RS_SYSVAR_RECORD) = vars;
    if (!answered) {
        *refused = true;
        return false;
    }
    if (result) {
        VariantInit(result);
        if (q.is_float) {
            result->vt = VT_R8;
            result->dblVal = q.d;
        } else {
            result->vt = VT_I4;
            result->lVal = q.i;
        }
    }
    *h = S_OK;
    return true;
}
