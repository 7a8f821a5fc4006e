// An in-process server for the COM layer's tests: a class factory whose
// objects keep a running total, and a scriptable object driven by a member
// table (properties, methods with optional and by-reference arguments, a
// child object, a collection with an enumerator, a failing method). It names
// its interface identifiers itself, as a server built apart from the
// interpreter would, and takes the string and variant services from the
// process that loads it, as a server takes them from the system.
#include <cstring>
#include <dlfcn.h>

#include "../../platform/com/com_types.h"

namespace {

// Serves two kinds of COM object from inside the test process. DllGetClassObject picks a static
// factory by class identifier, the factory makes a running total or a scriptable object, and the
// caller's Release ends its life. On the scriptable object GetIDsOfNames turns a name into a
// number through the member table, and Invoke switches on that number, checks the flags and
// argument count, and acts on the object's own fields. Strings and variants go through function
// pointers looked up once in the loading process, which Invoke requires before it does anything. A
// class identifier known to neither factory is passed on to typed_class_object.
const IID unknown_iid = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID factory_iid = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID dispatch_iid = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID enum_variant_iid = {0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {6D1E2F70-3A41-4C5B-9E7D-0123456789AB}
const CLSID total_clsid = {0x6D1E2F70, 0x3A41, 0x4C5B, {0x9E, 0x7D, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
// {6D1E2F71-3A41-4C5B-9E7D-0123456789AB}
const IID total_iid = {0x6D1E2F71, 0x3A41, 0x4C5B, {0x9E, 0x7D, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
// {6D1E2F72-3A41-4C5B-9E7D-0123456789AB}
const CLSID script_clsid = {0x6D1E2F72, 0x3A41, 0x4C5B, {0x9E, 0x7D, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};

// A GUID is 16 bytes with no padding between its fields, so comparing the raw bytes compares the
// values.
bool same(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof a) == 0; }

// Counting and QueryInterface of the fixture's objects: each answers IUnknown
// and its own interface, and goes at its last Release.
template <class Self, class Interface, const IID& own>
struct counted : Interface {
    // Starts at 1 because whoever calls new already holds a reference. That creator must release
    // it or hand it over, as Child does by storing the new object in the result.
    ULONG refs = 1;
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (same(iid, unknown_iid) || same(iid, own)) {
            // The reference is taken before the pointer is handed out, so the caller owes one
            // Release for each successful query.
            this->AddRef();
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        ULONG n = --refs;
        // The cast to Self makes delete run the derived destructor, because the interfaces declare
        // no virtual one here. The new count sits in a local since refs is gone once the object is
        // deleted.
        if (!n) delete static_cast<Self*>(this);
        return n;
    }
};

// The system's services, found in the loading process.
struct services {
    BSTR (*alloc_len)(const OLECHAR*, uint32_t);
    void (*free_string)(BSTR);
    uint32_t (*string_len)(BSTR);
    HRESULT (*clear)(VARIANT*);
    HRESULT (*copy_ind)(VARIANT*, const VARIANT*);
};
// The lookup runs on the first call and its result is kept for the life of the process. A symbol
// missing at that moment stays null afterwards, even if a library loaded later supplies it.
const services& sys() {
    static services s = [] {
        services r{};
        // The strings are C++ mangled names, so they encode the parameter types too. If the
        // loading process changes a signature, for example the length from a 32-bit unsigned to
        // another type, the lookup gives null and the pointer type here must change with it.
        r.alloc_len = reinterpret_cast<BSTR (*)(const OLECHAR*, uint32_t)>(dlsym(RTLD_DEFAULT, "_Z17SysAllocStringLenPKDsj"));
        r.free_string = reinterpret_cast<void (*)(BSTR)>(dlsym(RTLD_DEFAULT, "_Z13SysFreeStringPDs"));
        r.string_len = reinterpret_cast<uint32_t (*)(BSTR)>(dlsym(RTLD_DEFAULT, "_Z12SysStringLenPDs"));
        r.clear = reinterpret_cast<HRESULT (*)(VARIANT*)>(dlsym(RTLD_DEFAULT, "_Z12VariantClearP7VARIANT"));
        r.copy_ind = reinterpret_cast<HRESULT (*)(VARIANT*, const VARIANT*)>(
            dlsym(RTLD_DEFAULT, "_Z14VariantCopyIndP7VARIANTPKS_"));
        return r;
    }();
    return s;
}
// One missing pointer is enough to fail. Invoke asks this first so that its cases can call the
// services without testing each pointer.
bool have_services() {
    const services& s = sys();
    return s.alloc_len && s.free_string && s.string_len && s.clear && s.copy_ind;
}

// Counts UTF-16 units up to the terminator, so s must not be null. The string returned is a new
// allocation that passes to the caller.
BSTR text(const char16_t* s) {
    uint32_t n = 0;
    while (s[n]) n++;
    return sys().alloc_len(s, n);
}

// The interface is called through its vtable, where Add takes the slot right after the three of
// IUnknown. Callers bind to that position, so a method added above Add would shift it. Add returns
// the number itself, not an HRESULT, and has no way to report failure.
struct running_total : IUnknown {
    virtual int32_t Add(int32_t v) = 0;
};

// Each object has its own sum. On a new one, Add(3) answers 3 and a following Add(4) answers 7.
struct total final : counted<total, running_total, total_iid> {
    int32_t sum = 0;
    int32_t Add(int32_t v) override { return sum += v; }
};

// A value as a whole number; false when it is none.
bool int_of(const VARIANT& v0, int32_t* out) {
    const VARIANT* v = &v0;
    // One level of reference is followed, the form in which a variable is passed by reference.
    // Other by-reference types keep their flag in vt, match no case below and are refused.
    if (v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    switch (v->vt) {
        case VT_I1: *out = v->cVal; return true;
        case VT_UI1: *out = v->bVal; return true;
        case VT_I2: *out = v->iVal; return true;
        case VT_I4: *out = v->lVal; return true;
        // A true VARIANT_BOOL is stored as -1; it is turned into 1 so that it counts as one in
        // sums and indices.
        case VT_BOOL: *out = v->boolVal ? 1 : 0; return true;
        case VT_R8:
            // Casting to an integer and back exposes a fraction: 3.0 gives 3 and passes, 2.5 comes
            // back as 2.0 and is refused.
            if (v->dblVal != double(int32_t(v->dblVal))) return false;
            *out = int32_t(v->dblVal);
            return true;
        default: return false;
    }
}

// Follows the same single level as int_of, for callers that need the variant itself, such as Name,
// Echo and Sink. The pointer returned is borrowed from the arguments and must not be cleared.
const VARIANT* deref(const VARIANT* v) { return v->vt == (VT_BYREF | VT_VARIANT) ? v->pvarVal : v; }

// Numbering starts at 1 because 0 is DISPID_VALUE, the default member, which has its own case in
// Invoke. Parameter numbers are a separate series: the 1 that GetIDsOfNames gives for B of Add has
// nothing to do with ID_COUNT.
constexpr DISPID ID_COUNT = 1, ID_NAME = 2, ID_ADD = 3, ID_ECHO = 4, ID_FAIL = 5, ID_CHILD = 6, ID_SWAP = 7,
                 ID_ITEM = 8, ID_ITEMS = 9, ID_RESET = 10,
                 ID_METHOD_ENUM = 11, ID_CALLS = 12, ID_CELL = 13, ID_TICK = 14, ID_TICKS = 15,
                 ID_SINK = 16;
struct member_row {
    const char16_t* name;
    DISPID id;
};
// Names are matched here and numbers in Invoke, so a new member needs both a row and a case; a row
// alone resolves and then answers DISP_E_MEMBERNOTFOUND. _NewEnum carries the number that COM
// reserves for enumerators, which clients may use without asking for the name.
const member_row members[] = {{u"Count", ID_COUNT}, {u"Name", ID_NAME},   {u"Add", ID_ADD},
                              {u"Echo", ID_ECHO},   {u"Fail", ID_FAIL},   {u"Child", ID_CHILD},
                              {u"Swap", ID_SWAP},   {u"Item", ID_ITEM},   {u"Items", ID_ITEMS},
                              {u"Reset", ID_RESET}, {u"_NewEnum", DISPID_NEWENUM},
                              {u"MethodEnum", ID_METHOD_ENUM}, {u"Calls", ID_CALLS},
                              {u"Cell", ID_CELL},   {u"Tick", ID_TICK},   {u"Ticks", ID_TICKS},
                              {u"Sink", ID_SINK}};

// Letters a to z are raised to capitals on both sides, so "count" finds Count; other characters
// must match exactly.
bool same_name(const OLECHAR* a, const char16_t* b) {
    for (; *a && *b; a++, b++) {
        char16_t x = *a >= u'a' && *a <= u'z' ? char16_t(*a - 32) : *a;
        char16_t y = *b >= u'a' && *b <= u'z' ? char16_t(*b - 32) : *b;
        if (x != y) return false;
    }
    // The loop stops at the shorter name, so both must have ended. Otherwise "Item" would match
    // "Items" after four equal letters.
    return !*a && !*b;
}

struct enumerator final : counted<enumerator, IEnumVARIANT, enum_variant_iid> {
    // The count is fixed at construction, so changing the owner's Count later does not alter a
    // walk already begun.
    int32_t at = 0, count;
    explicit enumerator(int32_t n) : count(n) {}
    // the items are 10, 20, 30 ...
    HRESULT Next(ULONG n, VARIANT* items, ULONG* fetched) override {
        ULONG k = 0;
        // The position moves along with each item written, so the next call carries on from there.
        // With count 3 and at 1, asking for 5 writes 20 and 30, leaves at at 3, reports 2 fetched
        // and answers S_FALSE.
        for (; k < n && at < count; k++, at++) {
            // The slots are overwritten without being cleared, so the caller must pass variants
            // that own nothing.
            items[k].vt = VT_I4;
            items[k].lVal = 10 * (at + 1);
        }
        if (fetched) *fetched = k;
        return k == n ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG n) override {
        at = at + int32_t(n) > count ? count : at + int32_t(n);
        return at < count ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        at = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumVARIANT** out) override {
        // The copy starts at the same position and then moves independently. Its initial reference
        // goes to the caller, so no AddRef is needed.
        auto* e = new enumerator(count);
        e->at = at;
        *out = e;
        return S_OK;
    }
};

// The scriptable object. Property gets of methods and calls of properties
// are refused, as a strict server refuses them.
struct scriptable final : counted<scriptable, IDispatch, dispatch_iid> {
    int32_t count = 0;
    // When set, the enumerator request is refused unless it carries the method flag. Tests switch
    // it through the MethodEnum property.
    bool method_enum = false;
    int32_t cells[4][4] = {};   // Cell(i, [j]): a table read and set through an index
    int32_t item_calls = 0;     // calls of Item, so tests see which were made   // _NewEnum only as a method, as some collections offer it
    int32_t ticks = 0;          // calls of Tick
    // An owned reference: the Sink property takes it and the destructor gives it back.
    IDispatch* sink = nullptr;  // called back (its Poke) by each Tick
    // Owned by this object. Reads hand out a copy and writes store a copy, so no caller shares
    // this buffer.
    BSTR name = nullptr;
    ~scriptable() {
        sys().free_string(name);
        if (sink) sink->Release();
    }
    // The sink's Poke, called with no arguments; its answer is dropped.
    void poke() {
        OLECHAR* names[1] = {const_cast<OLECHAR*>(u"Poke")};
        DISPID id;
        // A sink without a Poke member is passed over silently, and Tick still succeeds.
        if (sink->GetIDsOfNames(GUID{}, names, 1, 0, &id) != S_OK) return;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT out;
        // Zeroed memory is a VT_EMPTY variant, so the clear below has a valid value to work on
        // even if the sink writes no answer.
        memset(&out, 0, sizeof out);
        // The HRESULT is ignored as well as the answer, so a Poke that fails does not make Tick
        // fail.
        sink->Invoke(id, GUID{}, 0, DISPATCH_METHOD, &none, &out, nullptr, nullptr);
        sys().clear(&out);
    }
    HRESULT GetTypeInfoCount(uint32_t* n) override {
        *n = 0;
        // A count of 0 tells the client that there is no type description, so it has to find
        // members through GetIDsOfNames.
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const IID&, OLECHAR** names, uint32_t n, LCID, DISPID* ids) override {
        HRESULT h = S_OK;
        // A name that fails does not end the loop: its slot holds DISPID_UNKNOWN, the remaining
        // slots are still filled, and the call as a whole reports DISP_E_UNKNOWNNAME. Asking for
        // "Add" and "B" gives 3 and 1.
        for (uint32_t i = 0; i < n; i++) {
            ids[i] = DISPID_UNKNOWN;
            // a second name is a parameter: Add's are A and B
            if (i > 0) {
                if (same_name(names[0], u"Add") && same_name(names[i], u"A")) ids[i] = 0;
                else if (same_name(names[0], u"Add") && same_name(names[i], u"B")) ids[i] = 1;
                else h = DISP_E_UNKNOWNNAME;
                continue;
            }
            bool found = false;
            // The scan has no early exit, which is harmless while names in the table are distinct;
            // with duplicates the last row would win.
            for (const member_row& m : members)
                if (same_name(names[0], m.name)) ids[0] = m.id, found = true;
            if (!found) h = DISP_E_UNKNOWNNAME;
        }
        return h;
    }
    // given a text, the description is that text
    HRESULT fail(EXCEPINFO* e, const VARIANT* given = nullptr) {
        // The caller may decline the details by passing null and still gets DISP_E_EXCEPTION. When
        // they are filled in, both strings are new allocations that the caller must free.
        if (e) {
            memset(e, 0, sizeof *e);
            e->wCode = 1001;
            e->bstrSource = text(u"TavrelTest.Automation");
            if (given && given->vt == VT_BSTR)
                e->bstrDescription = sys().alloc_len(given->bstrVal, sys().string_len(given->bstrVal));
            else
                e->bstrDescription = text(u"The fixture was asked to fail");
        }
        return DISP_E_EXCEPTION;
    }
    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO* e,
                   uint32_t* arg_error) override {
        if (!have_services()) return E_UNEXPECTED;
        uint32_t n = p ? p->cArgs : 0;
        // The flags are bits and may arrive together, as when a client cannot tell a read from a
        // call. Each case therefore tests the bit it needs and does not compare the whole value.
        bool get = flags & DISPATCH_PROPERTYGET, put = flags & DISPATCH_PROPERTYPUT,
             call = flags & DISPATCH_METHOD;
        // rgvarg holds the last argument first
        auto arg = [&](uint32_t k) -> VARIANT& { return p->rgvarg[n - 1 - k]; };
        // The type is set without clearing, so the result may arrive uninitialised but must not
        // own anything. Echo depends on this, because VariantCopyInd first clears its destination
        // and would otherwise act on garbage.
        if (result) result->vt = VT_EMPTY;
        switch (id) {
            case ID_COUNT:
                if (get && !n) {
                    if (result) result->vt = VT_I4, result->lVal = count;
                    return S_OK;
                }
                if (put && n == 1) {
                    int32_t v;
                    // The comma expression first stores 0, the index in rgvarg of the bad
                    // argument, if the caller asked for it, and then returns the error. The old
                    // count is kept because v is a separate local.
                    if (!int_of(arg(0), &v)) return arg_error && (*arg_error = 0), DISP_E_TYPEMISMATCH;
                    count = v;
                    return S_OK;
                }
                return n ? DISP_E_BADPARAMCOUNT : DISP_E_MEMBERNOTFOUND;
            case ID_NAME:
                if (get && !n) {
                    // The reader gets its own copy to free, so later changes to Name do not touch
                    // it.
                    if (result) result->vt = VT_BSTR, result->bstrVal = sys().alloc_len(name, sys().string_len(name));
                    return S_OK;
                }
                if (put && n == 1) {
                    const VARIANT* v = deref(&arg(0));
                    // Text is required; numbers are not converted. The test comes before the free
                    // below, so a refused value leaves the old name in place.
                    if (v->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
                    sys().free_string(name);
                    name = sys().alloc_len(v->bstrVal, sys().string_len(v->bstrVal));
                    return S_OK;
                }
                return DISP_E_MEMBERNOTFOUND;
            case ID_ADD: {
                // Add(A, [B = 1]): also takes A and B by name
                if (!call) return DISP_E_MEMBERNOTFOUND;
                if (n < 1 || n > 2) return DISP_E_BADPARAMCOUNT;
                // Holds A and B by slot. B starts at 1, so Add(3) answers 4, and Add(3, 5) answers
                // 8.
                int32_t v[2] = {0, 1};
                for (uint32_t k = 0; k < n; k++) {
                    uint32_t slot = k;
                    // Named arguments come first in rgvarg, and rgdispidNamedArgs gives the
                    // parameter number of each at the same index. These are the 0 and 1 that
                    // GetIDsOfNames gives for A and B; a larger number is refused before it can
                    // index v.
                    if (k < p->cNamedArgs) slot = uint32_t(p->rgdispidNamedArgs[k]);
                    const VARIANT& a = k < p->cNamedArgs ? p->rgvarg[k] : arg(k);
                    if (slot > 1 || !int_of(a, &v[slot])) return DISP_E_TYPEMISMATCH;
                }
                if (result) result->vt = VT_I4, result->lVal = v[0] + v[1];
                return S_OK;
            }
            case ID_ECHO:
                if (!call) return DISP_E_MEMBERNOTFOUND;
                if (n != 1) return DISP_E_BADPARAMCOUNT;
                // The copy gives the result its own string or object reference, independent of the
                // argument. Its HRESULT is passed on, so a failed copy is a failed call.
                if (result) return sys().copy_ind(result, deref(&arg(0)));
                return S_OK;
            case ID_FAIL: {
                if (!call) return DISP_E_MEMBERNOTFOUND;
                return fail(e, n == 1 ? deref(&arg(0)) : nullptr);
            }
            case ID_CHILD:
                if (!get || n) return DISP_E_MEMBERNOTFOUND;
                // A child is made just when someone will receive it, since its first reference
                // moves into the result. It is a new object on every read, with a Count one
                // higher: a parent at 4 gives a child at 5.
                if (result) {
                    auto* c = new scriptable;
                    c->count = count + 1;
                    result->vt = VT_DISPATCH;
                    result->pdispVal = c;
                }
                return S_OK;
            case ID_SWAP: {
                // Swap(a, b): both by reference, exchanged
                if (!call) return DISP_E_MEMBERNOTFOUND;
                if (n != 2) return DISP_E_BADPARAMCOUNT;
                if (arg(0).vt != (VT_BYREF | VT_VARIANT) || arg(1).vt != (VT_BYREF | VT_VARIANT))
                    return DISP_E_TYPEMISMATCH;
                // The variants are exchanged bit by bit, so ownership of strings and objects moves
                // with them. Nothing is copied or cleared, and no reference count changes.
                VARIANT t = *arg(0).pvarVal;
                *arg(0).pvarVal = *arg(1).pvarVal;
                *arg(1).pvarVal = t;
                return S_OK;
            }
            case ID_ITEM: {
                // Item(i, [j]): an indexed property, 10 times i plus j; an
                // empty argument counts as 0
                int32_t v[2] = {0, 0};
                if (!get || n < 1 || n > 2) return n ? DISP_E_MEMBERNOTFOUND : DISP_E_BADPARAMCOUNT;
                // An empty argument keeps the 0 already in v, whereas int_of alone would refuse
                // it. Item(2, 5) answers 25 and Item(2) answers 20.
                for (uint32_t k = 0; k < n; k++)
                    if (deref(&arg(k))->vt != VT_EMPTY && !int_of(arg(k), &v[k])) return DISP_E_TYPEMISMATCH;
                // Counted after the arguments have been accepted, so refused calls do not show in
                // Calls.
                item_calls++;
                if (result) result->vt = VT_I4, result->lVal = 10 * v[0] + v[1];
                return S_OK;
            }
            case ID_CELL: {
                // Cell(i, [j]) of 0 to 3 each, read, or set from the value given last
                uint32_t indices = put ? n - 1 : n;
                // A put carries the value as one extra argument, which is left out of the index
                // count. A put with no arguments wraps to a huge unsigned number and is refused
                // here by the upper bound.
                if (!(get || put) || indices < 1 || indices > 2) return DISP_E_BADPARAMCOUNT;
                // An omitted j stays 0. Both indices are range-checked before the table is
                // touched.
                int32_t at[2] = {0, 0};
                for (uint32_t k = 0; k < indices; k++)
                    if (!int_of(arg(k), &at[k]) || at[k] < 0 || at[k] > 3) return DISP_E_BADINDEX;
                if (put) {
                    int32_t v;
                    // For Cell(1, 2) set to 7, rgvarg holds 7, 2, 1: the indices come from arg(0)
                    // and arg(1), and the value from the front.
                    if (!int_of(p->rgvarg[0], &v)) return DISP_E_TYPEMISMATCH;
                    cells[at[0]][at[1]] = v;
                    return S_OK;
                }
                if (result) result->vt = VT_I4, result->lVal = cells[at[0]][at[1]];
                return S_OK;
            }
            case DISPID_VALUE:
                // the default member is Count
                if (get && !n) {
                    if (result) result->vt = VT_I4, result->lVal = count;
                    return S_OK;
                }
                if (put && n == 1) {
                    int32_t v;
                    if (!int_of(p->rgvarg[0], &v)) return DISP_E_TYPEMISMATCH;
                    count = v;
                    return S_OK;
                }
                return DISP_E_BADPARAMCOUNT;
            case ID_CALLS:
                if (!get || n) return DISP_E_MEMBERNOTFOUND;
                if (result) result->vt = VT_I4, result->lVal = item_calls;
                return S_OK;
            case ID_TICK: {
                // Tick(n): counts the call, and answers n times the count
                int32_t v;
                if (!call) return DISP_E_MEMBERNOTFOUND;
                if (n != 1) return DISP_E_BADPARAMCOUNT;
                // Refused before the count moves, so a bad argument leaves Ticks unchanged and
                // does not poke the sink.
                if (!int_of(arg(0), &v)) return arg_error && (*arg_error = 0), DISP_E_TYPEMISMATCH;
                // Raised before the poke, so a sink that reads Ticks from within Poke finds the
                // current call included. The third Tick, given 5, answers 15 if the sink makes no
                // calls of its own to Tick.
                ticks++;
                if (sink) poke();
                if (result) result->vt = VT_I4, result->lVal = v * ticks;
                return S_OK;
            }
            case ID_SINK: {
                // Sink←object: Tick calls its Poke
                if (!put || n != 1) return DISP_E_MEMBERNOTFOUND;
                const VARIANT* v = deref(&p->rgvarg[0]);
                if (v->vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
                // The new sink is referenced before the old one is released. In the other order,
                // setting the same object again could destroy it in between. A null object is
                // accepted and removes the sink.
                if (v->pdispVal) v->pdispVal->AddRef();
                if (sink) sink->Release();
                sink = v->pdispVal;
                return S_OK;
            }
            case ID_TICKS:
                if (!get || n) return DISP_E_MEMBERNOTFOUND;
                if (result) result->vt = VT_I4, result->lVal = ticks;
                return S_OK;
            case ID_RESET:
                if (!call) return DISP_E_MEMBERNOTFOUND;
                if (n) return DISP_E_BADPARAMCOUNT;
                // Resets Count alone; cells, Ticks, Calls, Name and the sink keep their values.
                count = 0;
                return S_OK;
            case ID_METHOD_ENUM:
                if (get && !n) {
                    // A VARIANT_BOOL is true as -1, all bits set, not as 1.
                    if (result) result->vt = VT_BOOL, result->boolVal = method_enum ? -1 : 0;
                    return S_OK;
                }
                if (put && n == 1) {
                    int32_t v;
                    if (!int_of(arg(0), &v)) return DISP_E_TYPEMISMATCH;
                    method_enum = v != 0;
                    return S_OK;
                }
                return DISP_E_MEMBERNOTFOUND;
            case ID_ITEMS:
            case DISPID_NEWENUM:
                if (n) return DISP_E_BADPARAMCOUNT;
                if (id == ID_ITEMS && !get) return DISP_E_MEMBERNOTFOUND;
                // Without method_enum, _NewEnum is answered however it is invoked; with it, the
                // method flag is required. Items is read as a property in either case.
                if (id == DISPID_NEWENUM && method_enum && !call) return DISP_E_MEMBERNOTFOUND;
                if (result) {
                    result->vt = VT_UNKNOWN;
                    // The enumerator's first reference passes to the result. It takes the present
                    // Count as its length, so a Count of 3 yields 10, 20 and 30.
                    result->punkVal = new enumerator(count);
                }
                return S_OK;
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }
};

// Both factories are static objects that exist as long as the library is loaded. Their reference
// counts are therefore constants, and no Release deletes them.
struct factory final : IClassFactory {
    bool scripted;
    explicit factory(bool s) : scripted(s) {}
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (same(iid, unknown_iid) || same(iid, factory_iid)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        // The two classes share no direct type, so both are cast to IUnknown for the conditional
        // to compile.
        IUnknown* t = scripted ? static_cast<IUnknown*>(new scriptable) : static_cast<IUnknown*>(new total);
        HRESULT h = t->QueryInterface(iid, out);
        // Drops the creator's reference. If the query succeeded, the count goes from 2 to 1 and
        // the caller owns the object; if it failed, it goes from 1 to 0 and the object is deleted.
        t->Release();
        return h;
    }
    HRESULT LockServer(int) override { return S_OK; }
};

factory total_factory(false), script_factory(true);

}  // namespace

// Declared outside the unnamed namespace so that it links to the definition in fixture_typed.cpp.
HRESULT typed_class_object(const CLSID& clsid, const IID& iid, void** out);

// C linkage and default visibility keep the plain name in the library's symbol table, where a
// loader can find it.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                            void** out) {
    if (same(clsid, total_clsid)) return total_factory.QueryInterface(iid, out);
    if (same(clsid, script_clsid)) return script_factory.QueryInterface(iid, out);
    *out = nullptr;
    // The out pointer is nulled first because typed_class_object leaves it untouched when it does
    // not know the class either.
    return typed_class_object(clsid, iid, out);
}
