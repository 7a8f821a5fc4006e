// Writing the workspace's type library: per exported OLEServer a dispatch
// interface, an event interface and a coclass, every decision reported.
#include "tlib_export.h"
#include "export_class_types.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "../gui/gui_model.h"
#include "error.h"
#include "error_trap.h"
#include "fnbody.h"
#include "nameclass.h"
#include "names.h"
#include "ole_server.h"
#include "ole_standard_types.h"
#include "root.h"
#include "server_registration.h"
#include "si.h"
#include "status.h"
#include "sysvars.h"
#include "vt_names.h"

namespace {

// Bounds one status line, closing zero included; text beyond it is cut.
constexpr uint32_t LINE_UNITS = 600;
constexpr int DEFAULT_PARAMS = 16;   // an undescribed function's VARIANT parameters
// Keeps the low 32 bits of a member's export flags, which type_info_add_function uses as its
// INVOKEKIND.
constexpr uint64_t VT_TYPE_MASK = 0xFFFFFFFF;

// Indexed by the reason, so the order must follow the REFUSE_ values. Entry 0 is the empty text
// for a reason outside the table.
const char16_t* const refusal_texts[] = {
    u"", u"dyadic functions cannot be exported", u"external functions cannot be exported",
    u"derived functions cannot be exported", u"dfns cannot be exported", u"external variables cannot be exported",
    u"shared variables cannot be exported", u"Object does not exist", u"Unknown Error", u"Name too long",
    u"OLE call failed",
};

uint32_t units(const char16_t* s) {
    uint32_t k = 0;
    while (s && s[k]) k++;
    return k;
}

// ---- Status lines ----
struct line {
    // The buffer isn't zeroed at the start, so at least one << must come before to(). From then on
    // each << leaves the text closed.
    char16_t t[LINE_UNITS];
    uint32_t at = 0;
    line& operator<<(const char16_t* s) {
        // Testing at + 1 keeps the last unit for the zero, so a line holds at most 599 units and
        // the rest is dropped silently.
        for (; s && *s && at + 1 < LINE_UNITS; s++) t[at++] = *s;
        t[at] = 0;
        return *this;
    }
    line& operator<<(int64_t v) {
        char d[24];
        snprintf(d, sizeof d, "%lld", static_cast<long long>(v));
        for (char* c = d; *c && at + 1 < LINE_UNITS; c++) t[at++] = char16_t(*c);
        t[at] = 0;
        return *this;
    }
    void to(uint32_t channel) { status_write(t, channel); }
};

void export_report(const char16_t* name, const char16_t* kind, int reason, int64_t dispid) {
    line l;
    if (reason == REFUSE_NONE) {
        l << u"Exported " << kind << u" " << name << u" (DISPID: " << dispid << u").";
        l.to(STATUS_INFO);
        return;
    }
    // The bound is the last reason the table covers. A new reason added after REFUSE_OLE_CALL
    // would show empty brackets until both the table and this test take it in.
    const char16_t* why = reason > 0 && reason <= REFUSE_OLE_CALL ? refusal_texts[reason] : refusal_texts[0];
    l << u"Can't export " << kind << u" " << name << u" (DISPID: " << dispid << u") (" << why << u").";
    l.to(STATUS_WARNING);
}

// ---- the object's namespace ----
uint32_t node_name(pocket* node, char16_t* out, uint32_t room) {
    uint32_t k = 0;
    // A name is stored either as 16-bit units or as single bytes, and bytes are widened one to
    // one. A name that doesn't fit is cut to room - 1 units, and the length returned is that of
    // the cut text.
    if (node->flags & SN_WIDE) {
        for (const char16_t* s = sn_name(node); *s && k + 1 < room; s++) out[k++] = *s;
    } else {
        for (const uint8_t* s = reinterpret_cast<const uint8_t*>(sn_name(node)); *s && k + 1 < room; s++)
            out[k++] = *s;
    }
    out[k] = 0;
    return k;
}

pocket* tree_of(pocket* ns) {
    // Both the word and the kind of what it points to are checked, so a null namespace or one
    // without a symbol tree gives null, which space_names_read takes as no names.
    word h = ns ? pword(ns, NS_TREE) : 0;
    return is_pocket_word(h) && pocket_kind_of(as_pocket(h)) == KIND_TREE_NODE ? as_pocket(h) : nullptr;
}

// Null gives 0, which lies in neither of the ranges tested below.
int name_class(pocket* node) { return node ? symbol_name_class(node, 0, 0) : 0; }
// Classes are ten times their decimal form, so 3.1 is 31 and the whole function family falls in 30
// to 39, as variables do in 20 to 29.
bool is_function_class(int c) { return c >= 30 && c < 40; }
bool is_variable_class(int c) { return c >= 20 && c < 30; }

// The verdict on exporting a function, along with the header flags that later shape its default
// parameters and result.
struct function_shape {
    int reason;        // a refusal, or 0
    uint32_t header;   // header flags of a traditional function
};

function_shape shape_of(pocket* node) {
    int c = name_class(node);
    if (c == 31) {
        uint32_t h = 0;
        // The value is reached through any links to the function's own record. If it isn't such a
        // record the flags stay 0, which type_info_add_function reads as no right argument and no
        // result.
        word v = sn_value(follow_links(node));
        if (is_pocket_word(v) && is_function_record(as_pocket(v))) h = record_header_flags(as_pocket(v));
        // Only a required left argument bars a function: with an optional one it can still be
        // called with the right argument alone.
        if ((h & HF_LEFT) && !(h & HF_OPTIONAL_LEFT)) return {REFUSE_DYADIC, h};
        return {REFUSE_NONE, h};
    }
    if (c == 32) return {REFUSE_DFN, 0};
    if (c == 36) return {REFUSE_EXTERNAL_FN, 0};
    if (c == 33) return {REFUSE_DERIVED, 0};
    return {REFUSE_UNKNOWN, 0};
}

// The names of the object's namespace in its symbol tree's order, read in
// one walk that allocates nothing: Status lines and the library's calls
// may move the heap, so nothing of it is held past the walk.
struct space_name {
    // Has room for one unit more than the longest exportable name, plus the zero. An overlong name
    // is thus seen to be too long instead of being cut to one that looks valid.
    char16_t name[EXPORTED_NAME_MAX + 2];
    uint32_t length;       // EXPORTED_NAME_MAX + 1 for any longer name
    int cls;               // ten times the decimal name class
    function_shape shape;  // of a function
    int nested;            // the object number of another OLEServer whose namespace the name holds
};
struct space_names {
    space_name* items;
    uint32_t count;
};

// Fills out with the names, which the caller frees. With no names, or when memory runs out, items
// is null and count 0, so loops over the list do nothing.
void space_names_read(int n, space_names* out) {
    out->items = nullptr;
    out->count = 0;
    pocket* ns = gui_space_of_object(n);
    pocket* tree = tree_of(ns);
    uint32_t k = 0;
    // A first pass counts the names so that one calloc, outside the workspace heap, can hold them;
    // the second pass stops at that count as well as at the end of the tree.
    for (pocket* x = tree ? symtree_next_in(tree, nullptr) : nullptr; x; x = symtree_next_in(tree, x)) k++;
    if (!k) return;
    // The zeros matter: nested stays 0 for a name that holds no other OLEServer, and add_nested
    // skips such an entry.
    out->items = static_cast<space_name*>(calloc(k, sizeof(space_name)));
    if (!out->items) return;
    for (pocket* x = symtree_next_in(tree, nullptr); x && out->count < k; x = symtree_next_in(tree, x)) {
        space_name& e = out->items[out->count++];
        e.length = node_name(x, e.name, EXPORTED_NAME_MAX + 2);
        e.cls = name_class(x);
        if (is_function_class(e.cls)) e.shape = shape_of(x);
        word v = sn_value(follow_links(x));
        if (is_pocket_word(v)) {
            pocket* sp = as_pocket(v);
            // A name may hold a reference to a namespace and not the namespace itself; one step
            // leads to the target.
            if (is_namespace_ref(sp) && is_pocket_word(pword(sp, REF_TARGET))) sp = as_pocket(pword(sp, REF_TARGET));
            if (is_namespace_pocket(sp)) {
                int k2 = gui_object_of_space(sp);
                // The object itself is left out, since a name that points back to its own
                // namespace would otherwise make add_nested export the object inside itself.
                if (k2 != n && gui_class_of(k2) == GC_OLESERVER) e.nested = k2;
            }
        }
    }
}

const space_name* space_name_find(const space_names& t, const char16_t* name, uint32_t length) {
    // Lengths are compared first, so a name doesn't match a longer one that starts with it, and
    // memcmp reads no further than both names go.
    for (uint32_t i = 0; i < t.count; i++)
        if (t.items[i].length == length && !memcmp(t.items[i].name, name, length * sizeof(char16_t))) return &t.items[i];
    return nullptr;
}

// A parameter whose type is another exported class of the workspace refers
// to that class's coclass, where the library has made it already; else it
// stays as described (VT_DISPATCH).
void class_reference(const char16_t* full_name, TYPEDESC* out, TYPEDESC inner[2], ICreateTypeInfo* ti) {
    CLSID clsid;
    if (!full_name || out->vt != VT_DISPATCH || !export_class_of_full_name(full_name, &clsid)) return;
    ITypeInfo* self = nullptr;
    ITypeLib* lib = nullptr;
    ITypeInfo* coclass = nullptr;
    HREFTYPE ref = 0;
    // The coclass is looked up in the library that holds the type being built, and the reference
    // is made through that same type. Nested objects are added before the members, so their
    // coclasses can be found; if a step fails, the rest are skipped and out stays as it was.
    HRESULT h = ti->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&self));
    if (SUCCEEDED(h) && self) h = self->GetContainingTypeLib(&lib, nullptr);
    if (SUCCEEDED(h) && lib) h = lib->GetTypeInfoOfGuid(clsid, &coclass);
    if (SUCCEEDED(h) && coclass) h = ti->AddRefTypeInfo(coclass, &ref);
    if (SUCCEEDED(h) && coclass) {
        // The parameter becomes a pointer to a user-defined type. The pointer leads into the
        // caller's inner array, so that array must live until AddFuncDesc has read the descriptor.
        out->vt = VT_PTR;
        out->lptdesc = &inner[0];
        inner[0].vt = VT_USERDEFINED;
        inner[0].hreftype = ref;
    }
    if (coclass) coclass->Release();
    if (lib) lib->Release();
    if (self) self->Release();
}

// One function or event into the type: 0 or the reason it was not added.
int type_info_add_function(ICreateTypeInfo* ti, uint32_t index, int32_t dispid, const export_member* m,
                           const char16_t* name, const space_name* fn, bool event) {
    uint32_t header = 0;
    // An event has no function behind it in the namespace, so only functions are checked for
    // shape, and for an event the header flags stay 0.
    if (!event) {
        function_shape s = fn ? fn->shape : function_shape{REFUSE_UNKNOWN, 0};
        if (s.reason) return s.reason;
        header = s.header;
    }
    if (units(name) > EXPORTED_NAME_MAX) return REFUSE_NAME_LENGTH;
    FUNCDESC f;
    memset(&f, 0, sizeof f);
    f.memid = dispid;
    f.cScodes = -1;
    f.funckind = FUNC_DISPATCH;
    f.callconv = CC_STDCALL;
    const export_signature* sig = m ? m->signature : nullptr;
    uint32_t params;
    bool put = false;
    if (sig) {
        f.invkind = INVOKEKIND(uint32_t(m->export_flags & VT_TYPE_MASK));
        put = (f.invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) != 0;
        // types[0] is the result, so the count is one more than the parameters: 3 gives 2. A count
        // of 0 gives 0 instead of wrapping round.
        params = sig->count ? sig->count - 1 : 0;
        f.cParamsOpt = int16_t(comexport_optional_count(sig));
    } else {
        f.invkind = INVOKE_FUNC;
        // An undescribed function with a right argument gets 16 VARIANT parameters, 15 of them
        // optional, so a caller may pass from 1 to 16. One without a right argument gets none.
        params = (header & HF_RIGHT) ? DEFAULT_PARAMS : 0;
        f.cParamsOpt = int16_t(params ? params - 1 : 0);
    }
    f.cParams = int16_t(params);
    // At least one element is asked for, because calloc may return null for a size of 0 and the
    // test below would take that for a lack of memory.
    auto* elems = static_cast<ELEMDESC*>(calloc(params ? params : 1, sizeof(ELEMDESC)));
    // Holds two descriptors for each parameter and two for the result at 2 * params, for types
    // that have to point to another type.
    auto* inner = static_cast<TYPEDESC*>(calloc(2 * (params + 1), sizeof(TYPEDESC)));
    auto** names = static_cast<OLECHAR**>(calloc(params + 1, sizeof(OLECHAR*)));
    // Twelve units for each made-up name: the longest, Param16, takes seven, and the zeros from
    // calloc close it.
    auto* numbered = static_cast<char16_t*>(calloc(size_t(params ? params : 1) * 12, sizeof(char16_t)));
    if (!elems || !inner || !names || !numbered) {
        free(elems), free(inner), free(names), free(numbered);
        return REFUSE_OLE_CALL;
    }
    f.lprgelemdescParam = elems;
    uint32_t name_count = 1;
    names[0] = const_cast<OLECHAR*>(reinterpret_cast<const OLECHAR*>(name));
    for (uint32_t i = 0; i < params; i++) {
        if (sig) {
            ole_type_describe(sig->types[i + 1], &elems[i].tdesc, &inner[2 * i], ti);
            class_reference(sig->classes ? sig->classes[i + 1] : nullptr, &elems[i].tdesc, &inner[2 * i], ti);
            elems[i].paramdesc.wParamFlags = put ? PARAMFLAG_FIN : 0;
            // The value a put assigns is its last parameter, and SetFuncAndParamNames wants that
            // one left unnamed. With two parameters, names holds the member and the first
            // parameter, and name_count is 2.
            if (!put || i + 1 < params)
                names[name_count++] = reinterpret_cast<OLECHAR*>(sig->names[i + 1] ? sig->names[i + 1] : const_cast<char16_t*>(u""));
        } else {
            elems[i].tdesc.vt = VT_VARIANT;
            char16_t* t = numbered + 12 * i;
            char d[24];
            snprintf(d, sizeof d, "Param%u", i + 1);
            for (int k = 0; d[k] && k < 11; k++) t[k] = char16_t(d[k]);
            names[name_count++] = reinterpret_cast<OLECHAR*>(t);
        }
    }
    if (sig) {
        ole_type_describe(sig->types[0], &f.elemdescFunc.tdesc, &inner[2 * params], ti);
    } else if (event || !(header & HF_RESULT)) {
        f.elemdescFunc.tdesc.vt = VT_EMPTY;
    } else {
        // a result and an optional left argument beside the right one
        f.elemdescFunc.tdesc.vt = (header & HF_RIGHT) && (header & HF_OPTIONAL_LEFT) ? VT_DISPATCH : VT_VARIANT;
    }
    // A member without help gets -1, which becomes 0xFFFFFFFF in the unsigned help context.
    int64_t help_id = m && m->help ? m->help->help_id : -1;
    char16_t doc[EXPORT_NAME_MAX + 1] = {};
    if (m && m->help && m->help->text) {
        // Help text is cut to EXPORT_NAME_MAX units; the array has one more, already zero, that
        // keeps it closed.
        uint32_t k = units(m->help->text);
        if (k > EXPORT_NAME_MAX) k = EXPORT_NAME_MAX;
        memcpy(doc, m->help->text, k * sizeof(char16_t));
    }
    // Names, help context and text are set on the function at this index, so it has to be added
    // first. The arrays are freed only after these calls, because f and names point into them.
    HRESULT h = ti->AddFuncDesc(index, &f);
    if (SUCCEEDED(h)) h = ti->SetFuncAndParamNames(index, names, name_count);
    if (SUCCEEDED(h)) h = ti->SetFuncHelpContext(index, uint32_t(help_id));
    if (SUCCEEDED(h)) h = ti->SetFuncDocString(index, reinterpret_cast<OLECHAR*>(doc));
    free(elems), free(inner), free(names), free(numbered);
    return FAILED(h) ? REFUSE_OLE_CALL : REFUSE_NONE;
}

int type_info_add_variable(ICreateTypeInfo* ti, uint32_t index, int32_t dispid, const space_name* var) {
    // The length is tested first because an overlong name is held only in part, and that part must
    // not reach the library as if it were the name.
    if (var->length > EXPORTED_NAME_MAX) return REFUSE_NAME_LENGTH;
    if (var->cls == 26) return REFUSE_EXTERNAL_VAR;
    const char16_t* name = var->name;
    VARDESC v;
    memset(&v, 0, sizeof v);
    v.memid = dispid;
    v.elemdescVar.tdesc.vt = VT_VARIANT;
    // VAR_DISPATCH makes the variable a property reached through Invoke, so it needs neither an
    // offset nor a constant value.
    v.varkind = VAR_DISPATCH;
    HRESULT h = ti->AddVarDesc(index, &v);
    if (SUCCEEDED(h)) h = ti->SetVarName(index, reinterpret_cast<const OLECHAR*>(name));
    return FAILED(h) ? REFUSE_OLE_CALL : REFUSE_NONE;
}

// Returns a reference the caller must release, or null when a step fails, in which case the
// half-made type has been released here. The name and the suffix together keep an object's two
// interfaces apart in the library.
ICreateTypeInfo* type_info_new_dispinterface(ICreateTypeLib2* lib, const char16_t* name, const GUID& g,
                                             const char16_t* suffix) {
    char16_t full[EXPORT_NAME_MAX * 2 + 16];
    uint32_t k = 0;
    // The name is cut at EXPORT_NAME_MAX * 2 units. The 16 units kept beyond that take the suffix
    // and the zero, so a suffix may have at most 15.
    for (const char16_t* s = name; *s && k < EXPORT_NAME_MAX * 2; s++) full[k++] = *s;
    for (const char16_t* s = suffix; *s; s++) full[k++] = *s;
    full[k] = 0;
    ICreateTypeInfo* ti = nullptr;
    if (FAILED(lib->CreateTypeInfo(reinterpret_cast<OLECHAR*>(full), TKIND_DISPATCH, &ti)) || !ti) return nullptr;
    ITypeLib* stdole = nullptr;
    ITypeInfo* dispatch = nullptr;
    HREFTYPE ref = 0;
    // A dispatch interface names IDispatch as its base, and the description of IDispatch comes
    // from the registered stdole library. If that can't be loaded, no interface is made.
    HRESULT h = LoadRegTypeLib(LIBID_STDOLE, 2, 0, 0, &stdole);
    if (SUCCEEDED(h)) h = stdole->GetTypeInfoOfGuid(IID_IDispatch, &dispatch);
    if (SUCCEEDED(h)) h = ti->SetGuid(g);
    if (SUCCEEDED(h)) h = ti->SetVersion(1, 0);
    if (SUCCEEDED(h)) h = ti->AddRefTypeInfo(dispatch, &ref);
    if (SUCCEEDED(h)) h = ti->AddImplType(0, ref);
    if (dispatch) dispatch->Release();
    if (stdole) stdole->Release();
    if (FAILED(h)) {
        ti->Release();
        return nullptr;
    }
    return ti;
}

// Ties the two finished interfaces to the class's CLSID. Any failing step skips the ones after it
// and comes back as E_FAIL, whatever the OLE call returned.
HRESULT type_info_add_coclass(ICreateTypeLib2* lib, ICreateTypeInfo* disp, ICreateTypeInfo* events, const CLSID& clsid,
                              const char16_t* name, bool control) {
    ICreateTypeInfo* ti = nullptr;
    HRESULT h = lib->CreateTypeInfo(reinterpret_cast<const OLECHAR*>(name), TKIND_COCLASS, &ti);
    if (FAILED(h) || !ti) return E_FAIL;
    line doc;
    doc << u"CoClass for " << name;
    ITypeInfo *d = nullptr, *e = nullptr;
    HREFTYPE rd = 0, re = 0;
    h = ti->SetGuid(clsid);
    if (SUCCEEDED(h)) h = ti->SetDocString(reinterpret_cast<OLECHAR*>(doc.t));
    if (SUCCEEDED(h)) h = ti->SetVersion(1, 0);
    // AddRefTypeInfo takes an ITypeInfo, so each type under construction is first asked for that
    // interface; both references are released at the end.
    if (SUCCEEDED(h)) h = disp->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&d));
    if (SUCCEEDED(h)) h = events->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&e));
    if (SUCCEEDED(h)) h = ti->AddRefTypeInfo(d, &rd);
    if (SUCCEEDED(h)) h = ti->AddImplType(0, rd);
    // Entry 0 is the default interface that callers use; entry 1, flagged as a source, is the one
    // the object calls out on for its events. Flags can be set only once their entry has been
    // added.
    if (SUCCEEDED(h)) h = ti->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT);
    if (SUCCEEDED(h)) h = ti->AddRefTypeInfo(e, &re);
    if (SUCCEEDED(h)) h = ti->AddImplType(1, re);
    if (SUCCEEDED(h)) h = ti->SetImplTypeFlags(1, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    if (SUCCEEDED(h)) h = ti->SetTypeFlags(control ? 0x22 : TYPEFLAG_FCANCREATE);
    if (SUCCEEDED(h)) h = ti->LayOut();
    if (d) d->Release();
    if (e) e->Release();
    ti->Release();
    return FAILED(h) ? E_FAIL : S_OK;
}

// ---- the members of one object ----
struct object_pass {
    // What the steps of one object's export share, in one struct because the trapped call passes a
    // single pointer. The two counts are also the next free index for functions and for variables
    // in the type, so they grow only when a member was really added.
    ICreateTypeLib2* lib;
    int n;
    space_names names;
    ICreateTypeInfo* disp;
    uint32_t methods;     // methods and property functions added
    uint32_t variables;
    const char16_t* command_line;
    bool failed;
};

void export_methods(object_pass& p) {
    const export_member_list* fns = comexport_list(p.n, EXPORT_FUNCTIONS);
    // Goes through the namespace and not the export list, so methods are added in the symbol
    // tree's order.
    for (uint32_t i = 0; i < p.names.count; i++) {
        const space_name* x = &p.names.items[i];
        if (!is_function_class(x->cls)) continue;
        const char16_t* name = x->name;
        export_member* m;
        if (!comexport_is_exported(fns, name, x->length, p.n, &m)) continue;
        // Flags of 1 mark a plain function. An accessor with any other flags is left to
        // export_properties, which adds it under its property name. An exported name may come
        // without a member, hence the test.
        if (m && m->export_flags != 1) continue;   // a property function: below
        // A DISPID given by the member wins; otherwise the number of functions added so far is
        // used, so the third one gets 2.
        int32_t dispid = m && m->dispatch_id != NO_DISPATCH_ID ? int32_t(m->dispatch_id) : int32_t(p.methods);
        int reason = type_info_add_function(p.disp, p.methods, dispid, m, name, x, false);
        export_report(name, u"function", reason, dispid);
        if (!reason) p.methods++;
    }
}

void export_properties(object_pass& p) {
    const export_member_list* fns = comexport_list(p.n, EXPORT_FUNCTIONS);
    uint32_t count = 0;
    for (export_member* m = fns ? fns->first_member : nullptr; m; m = m->next) count++;
    // Marks the list positions already dealt with, so a later accessor of a property isn't taken
    // for the start of a new group. The indexes i and j must move in step with m and o.
    auto* visited = static_cast<bool*>(calloc(count ? count : 1, sizeof(bool)));
    if (!visited) return;
    uint32_t i = 0;
    for (export_member* m = fns ? fns->first_member : nullptr; m; m = m->next, i++) {
        if (visited[i] || m->export_flags == 1 || (m->export_flags & EXPORT_HIDDEN) || !m->property_name) continue;
        visited[i] = true;
        int32_t first = -1;
        uint32_t j = i;
        // The inner loop starts at m itself, so the first accessor is added by the same code as
        // those after it. It then gathers the later members whose property name is equal in length
        // and text.
        for (export_member* o = m; o; o = o->next, j++) {
            if (o != m && (visited[j] || o->export_flags == 1 || !o->property_name ||
                           units(o->property_name) != units(m->property_name) ||
                           memcmp(o->property_name, m->property_name, units(m->property_name) * sizeof(char16_t))))
                continue;
            visited[j] = true;
            const space_name* node = space_name_find(p.names, o->name, o->name_length);
            if (!node || !is_function_class(node->cls)) continue;   // reported with the names that do not exist
            // The accessor's own DISPID comes first, then that of the first accessor added in the
            // group, then the running count. If the get took 4, a put without a number gets 4 as
            // well, and so callers see one property.
            int32_t dispid = o->dispatch_id != NO_DISPATCH_ID ? int32_t(o->dispatch_id)
                             : first >= 0                      ? first
                                                               : int32_t(p.methods);
            int reason = type_info_add_function(p.disp, p.methods, dispid, o, o->property_name, node, false);
            export_report(o->property_name, u"function", reason, dispid);
            if (!reason) {
                p.methods++;
                if (first < 0) first = dispid;
            }
        }
    }
    free(visited);
    // variables
    const export_member_list* vars = comexport_list(p.n, EXPORT_VARIABLES);
    // Variables have their own index from 0, but their default DISPIDs go on after the functions:
    // with 5 functions and 2 variables added, the next variable gets index 2 and DISPID 7. The
    // functions must therefore all be in before this loop.
    for (uint32_t i = 0; i < p.names.count; i++) {
        const space_name* x = &p.names.items[i];
        if (!is_variable_class(x->cls)) continue;
        const char16_t* name = x->name;
        export_member* m;
        if (!comexport_is_exported(vars, name, x->length, p.n, &m)) continue;
        int32_t dispid = m && m->dispatch_id != NO_DISPATCH_ID ? int32_t(m->dispatch_id)
                                                               : int32_t(p.methods + p.variables);
        int reason = type_info_add_variable(p.disp, p.variables, dispid, x);
        export_report(name, u"variable", reason, dispid);
        if (!reason) p.variables++;
    }
}

void export_events(object_pass& p, ICreateTypeInfo* ti) {
    const export_member_list* events = comexport_list(p.n, EXPORT_EVENTS);
    uint32_t added = 0;
    for (export_member* m = events ? events->first_member : nullptr; m; m = m->next) {
        // Default numbers run up from FIRST_EVENT_DISPID by the events added so far.
        // exported_event_dispid repeats this count to find an event's number by name, so the two
        // must change together.
        int32_t dispid = m->dispatch_id != NO_DISPATCH_ID ? int32_t(m->dispatch_id) : int32_t(FIRST_EVENT_DISPID + added);
        int reason = type_info_add_function(ti, added, dispid, m, m->name, nullptr, true);
        export_report(m->name, u"event", REFUSE_NONE, dispid);
        if (!reason) added++;
    }
}

// Names an export list gives that the namespace does not define.
void report_missing(object_pass& p, int kind, const char16_t* word) {
    const export_member_list* l = comexport_list(p.n, kind);
    for (export_member* m = l ? l->first_member : nullptr; m; m = m->next) {
        if (m->export_flags & EXPORT_HIDDEN) continue;
        const space_name* node = space_name_find(p.names, m->name, m->name_length);
        int c = node ? node->cls : 0;
        // A name of the wrong class counts as missing too: a variable in the function list is
        // reported as a function that does not exist.
        bool defined = kind == EXPORT_FUNCTIONS ? is_function_class(c) : is_variable_class(c);
        if (!defined) export_report(m->name, word, REFUSE_MISSING, -1);
    }
}

// Nested OLEServers: names of the namespace whose value is another's namespace.
bool add_nested(object_pass& p) {
    // Each nested object goes into the same library but isn't registered. The first failure ends
    // the loop and makes the export of the outer object fail as well.
    for (uint32_t i = 0; i < p.names.count; i++)
        if (int k = p.names.items[i].nested)
            if (!type_library_add_object(p.lib, k, p.command_line, false)) return false;
    return true;
}

// an APL error inside becomes a failure
bool run_trapped(void (*fn)(void*), void* data) { return protected_call(fn, data, nullptr) != 0; }

void object_types(void* data) {
    object_pass& p = *static_cast<object_pass*>(data);
    server_object* so = ole_server_object(p.n);
    char16_t name[EXPORT_NAME_MAX + 2];
    ole_server_class_name(p.n, name, EXPORT_NAME_MAX + 2);
    // Set before the first way out and cleared only once the coclass has been made, so a return or
    // an APL error on the way counts as a failure.
    p.failed = true;
    if (!so) return;
    line saving;
    saving << u"Saving type information for " << name;
    saving.to(STATUS_INFO);
    // Being static, the buffer is shared with the nested objects that come through this function,
    // so its text is passed to the library before add_nested runs.
    static char16_t help[2 * HELP_FILE_MAX + 1];   // a character past the first plane takes two units
    help[0] = 0;
    if (word hf = gui_other_value(p.n, PID_HELPFILE); hf && gui_is_text(hf)) {
        static char32_t t[HELP_FILE_MAX + 1];
        uint64_t k = gui_text(hf, t, HELP_FILE_MAX + 1), u = 0;
        for (uint64_t i = 0; i < k; i++) {
            char32_t c = t[i];
            // Characters past the first plane become a surrogate pair: for U+1F600 the offset is
            // 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            if (c >= 0x10000 && c <= 0x10FFFF) {
                help[u++] = char16_t(0xD800 + ((c - 0x10000) >> 10));
                help[u++] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                help[u++] = char16_t(c);
            }
        }
        help[u] = 0;
    }
    p.lib->SetHelpFileName(reinterpret_cast<OLECHAR*>(help));
    p.disp = type_info_new_dispinterface(p.lib, name, so->dispatch_iid, u"Disp");
    if (!p.disp) return;
    ICreateTypeInfo* events = nullptr;
    // Nested objects go first, so that their coclasses are in the library when class_reference
    // looks for them.
    bool nested = add_nested(p);
    if (nested) {
        export_methods(p);
        export_properties(p);
        // The layout closes the interface, so it comes after the last member and before the
        // coclass refers to it.
        if (FAILED(p.disp->LayOut())) {
            line l;
            l << u"TypeInfo layout failed.";
            l.to(STATUS_ERROR);
            nested = false;
        } else {
            report_missing(p, EXPORT_FUNCTIONS, u"function");
            report_missing(p, EXPORT_VARIABLES, u"variable");
        }
    }
    if (nested) events = type_info_new_dispinterface(p.lib, name, so->event_iid, u"Events");
    if (events) {
        export_events(p, events);
        if (FAILED(events->LayOut())) {
            line l;
            l << u"TypeInfo layout of events failed.";
            l.to(STATUS_ERROR);
        } else if (SUCCEEDED(type_info_add_coclass(p.lib, p.disp, events, so->clsid, name, false))) {
            p.failed = false;
        }
    }
    if (events) events->Release();
    p.disp->Release();
    // Null tells type_info_add_object that the reference is gone; it releases p.disp itself when
    // an error cut this function short.
    p.disp = nullptr;
}

}  // namespace

void type_library_file_name(char16_t* out, uint32_t room) {
    out[0] = 0;
    // The loops below go on only while k + 8 < room, which leaves space for a slash, the four
    // units of the extension and the zero. With less than 8 units of room the result is empty.
    if (room < 8) return;
    uint32_t k = 0;
    pocket* w = wsid_value();
    uint64_t n = w ? pocket_element_count(w) : 0;
    const char32_t* t = w ? static_cast<const char32_t*>(pocket_data(w)) : nullptr;
    if (!n || t[0] != U'/') {
        // a relative name is under the working folder
        char cwd[1024];
        if (getcwd(cwd, sizeof cwd)) {
            for (const char* c = cwd; *c && k + 8 < room; c++) out[k++] = char16_t(uint8_t(*c));
            if (k && out[k - 1] != u'/') out[k++] = u'/';
        }
    }
    uint32_t start = k;
    for (uint64_t i = 0; i < n && k + 8 < room; i++) out[k++] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
    // only the last extension goes
    uint32_t dot = k;
    // Looks for the dot only within the workspace's name, never in the working folder, and stops
    // at a separator. So /tmp/my.ws.v2 becomes /tmp/my.ws.tlb, while /tmp/my.v1/ws keeps its
    // folder and becomes /tmp/my.v1/ws.tlb.
    for (uint32_t i = k; i > start; i--) {
        char16_t c = out[i - 1];
        if (c == u'/' || c == u'\\' || c == u':') break;
        if (c == u'.') {
            dot = i - 1;
            break;
        }
    }
    k = dot;
    for (const char16_t* e = u".tlb"; *e; e++) out[k++] = *e;
    out[k] = 0;
}

void type_library_names(char16_t* name, char16_t* doc, uint32_t room) {
    char16_t base[256];
    uint32_t k = 0;
    pocket* w = wsid_value();
    uint64_t n = w ? pocket_element_count(w) : 0;
    const char32_t* t = w ? static_cast<const char32_t*>(pocket_data(w)) : nullptr;
    uint64_t from = 0;
    // Ends with from just past the last separator, or at 0 when there is none, so that no folder
    // gets into the library's name.
    for (uint64_t i = 0; i < n; i++)
        if (t[i] == U'/' || t[i] == U'\\' || t[i] == U':') from = i + 1;
    // Stops at the first dot, whereas type_library_file_name drops just the last extension:
    // /tmp/my.ws.v2 gives my here.
    for (uint64_t i = from; i < n && t[i] != U'.' && k + 1 < 256; i++) base[k++] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
    base[k] = 0;
    line a, b;
    a << u"Tavrel" << base << u"Lib";
    b << u"Tavrel " << base << u" Objects";
    uint32_t i = 0;
    for (; a.t[i] && i + 1 < room; i++) name[i] = a.t[i];
    name[i] = 0;
    for (i = 0; b.t[i] && i + 1 < room; i++) doc[i] = b.t[i];
    doc[i] = 0;
}

ICreateTypeLib2* type_library_create(const char16_t* file) {
    line l;
    l << u"Saving type information in " << file;
    l.to(STATUS_INFO);
    ICreateTypeLib2* lib = nullptr;
    if (FAILED(CreateTypeLib2(SYS_WIN32, reinterpret_cast<const OLECHAR*>(file), &lib)) || !lib) return nullptr;
    char16_t name[300], doc[300];
    type_library_names(name, doc, 300);
    // The same GUID is stored as the libid of each object in type_library_add_object, which is
    // what links the objects to this library.
    GUID g = workspace_type_library_guid();
    HRESULT h = lib->SetLcid(0);
    if (SUCCEEDED(h)) h = lib->SetVersion(1, 0);
    if (SUCCEEDED(h)) h = lib->SetName(reinterpret_cast<OLECHAR*>(name));
    if (SUCCEEDED(h)) h = lib->SetGuid(g);
    if (SUCCEEDED(h)) h = lib->SetHelpContext(0);
    if (SUCCEEDED(h)) h = lib->SetDocString(reinterpret_cast<OLECHAR*>(doc));
    // A library that couldn't be fully set up is released here; one that is returned belongs to
    // the caller.
    if (FAILED(h)) {
        lib->Release();
        return nullptr;
    }
    return lib;
}

HRESULT type_info_add_object(ICreateTypeLib2* lib, int n, const char16_t* command_line) {
    // The last field, failed, starts true, so a run that stops before object_types sets it still
    // counts as a failure.
    object_pass p{lib, n, {nullptr, 0}, nullptr, 0, 0, command_line, true};
    space_names_read(n, &p.names);
    bool ran = run_trapped(object_types, &p);
    // The names and any interface left over are released here, outside the trapped call, so this
    // also happens when an APL error ends that call early.
    free(p.names.items);
    if (p.disp) p.disp->Release();
    if (!ran || p.failed) {
        line l;
        l << u"An error occurred creating the Type Library";
        l.to(STATUS_ERROR);
        return E_FAIL;
    }
    return S_OK;
}

int type_library_add_object(ICreateTypeLib2* lib, int n, const char16_t* command_line, bool register_it) {
    char16_t name[256];
    ole_server_class_name(n, name, 256);
    server_object* so = ole_server_object(n);
    if (so) {
        // the object belongs to the workspace's library
        so->libid = workspace_type_library_guid();
        // A GUID in braces has 38 units, and the zero makes 39.
        char16_t t[39];
        guid_text(so->libid, t);
        ole_server_store_libid_text(n, t);
    }
    // An object without a class name or server record fails here, and nothing of it is added to
    // the library.
    HRESULT h = name[0] && so ? type_info_add_object(lib, n, command_line) : E_FAIL;
    // Registration waits until the types have been added. add_nested passes false, so a nested
    // object is only described in the library.
    if (SUCCEEDED(h) && register_it) h = server_register(n, command_line, 0);
    line l;
    if (FAILED(h)) {
        l << u"Error Saving " << (name[0] ? name : u"[Unnamed]");
        l.to(STATUS_ERROR);
        return 0;
    }
    l << u"Done " << name;
    l.to(STATUS_INFO);
    return 1;
}

uint32_t exported_event_dispid(int n, const char16_t* name, uint32_t length) {
    const export_member_list* events = comexport_list(n, EXPORT_EVENTS);
    uint32_t added = 0;
    for (export_member* m = events ? events->first_member : nullptr; m; m = m->next) {
        uint32_t dispid = m->dispatch_id != NO_DISPATCH_ID ? m->dispatch_id : FIRST_EVENT_DISPID + added;
        if (m->name_length == length && !memcmp(m->name, name, length * sizeof(char16_t))) return dispid;
        // An overlong name was refused by type_info_add_function and used up no number, so it
        // isn't counted here either. If the second of three events is too long, the third gets
        // FIRST_EVENT_DISPID + 1.
        if (m->name_length <= EXPORTED_NAME_MAX) added++;
    }
    return NO_DISPATCH_ID;
}
