// LastError: the seven-item value that describes a COM failure (the
// HRESULT's name, then the exception's description, help file, help context,
// SCODE, error code and source), kept on the object and on the root object,
// and the report of a failure on the Status window.
#include <cstdio>
#include <cstring>

#include "../gui/gui_model.h"
#include "error.h"
#include "ole_client.h"
#include "status.h"

namespace {

constexpr uint32_t REPORT_MAX = 1024;   // report text, with the ending 0

void append(char16_t* out, uint32_t& k, const char16_t* s) {
    for (; s && *s && k + 1 < REPORT_MAX; s++) out[k++] = *s;
    out[k] = 0;
}

void report(HRESULT h, const EXCEPINFO* e) {
    static char16_t text[REPORT_MAX];
    char16_t name[64];
    uint32_t k = 0;
    hresult_name(h, name, 64);
    if (h == DISP_E_EXCEPTION && e) {
        append(text, k, name);
        if (e->scode) {
            char16_t code[64];
            hresult_name(e->scode, code, 64);
            append(text, k, u" (");
            append(text, k, code);
            append(text, k, u")");
        }
        if (e->bstrSource && *e->bstrSource) append(text, k, u": "), append(text, k, e->bstrSource);
        if (e->bstrDescription && *e->bstrDescription) append(text, k, u": "), append(text, k, e->bstrDescription);
    } else {
        append(text, k, u"Error: ");
        append(text, k, name);
        append(text, k, u".");
    }
    status_write(text, 2);
}

}  // namespace

pocket* bstr_to_array(const OLECHAR* s) {
    if (!s || !*s) return add_ref(shared_empty_char());
    return wide_string_array(s);
}

void excepinfo_clear(EXCEPINFO* e) {
    SysFreeString(e->bstrSource);
    SysFreeString(e->bstrDescription);
    SysFreeString(e->bstrHelpFile);
    memset(e, 0, sizeof *e);
}

pocket* ole_error_value_make(HRESULT h, const EXCEPINFO* e, bool report_it) {
    static const EXCEPINFO none = {};
    const EXCEPINFO* x = h == DISP_E_EXCEPTION && e ? e : &none;
    temps_node v;
    temps_push(&v, pocket_alloc(ET_NESTED, 1, 7));
    word* items = gui_items(v.pocket);
    for (int i = 0; i < 7; i++) items[i] = as_word(add_ref(shared_zero()));
    char16_t name[64];
    hresult_name(h, name, 64);
    pocket* made[7] = {};
    for (int i = 0; i < 7; i++) {
        switch (i) {
            case 0: made[i] = wide_string_array(name); break;
            case 1: made[i] = bstr_to_array(x->bstrDescription); break;
            case 2: made[i] = bstr_to_array(x->bstrHelpFile); break;
            case 3: made[i] = int_scalar_from_i64(int64_t(x->dwHelpContext)); break;
            case 4: made[i] = int_scalar_from_i64(x->scode); break;
            case 5: made[i] = int_scalar_from_i64(x->wCode); break;
            default: made[i] = bstr_to_array(x->bstrSource); break;
        }
        word* cell = &gui_items(v.pocket)[i];
        release_slot(cell);
        *cell = as_word(made[i]);
    }
    temps_pop(&v);
    if (report_it) report(h, e);
    return as_pocket(v.pocket);
}

void ole_record_error(int n, HRESULT h, const EXCEPINFO* e, bool report_it) {
    if (h == S_OK) return;
    temps_node v;
    temps_push(&v, ole_error_value_make(h, e, report_it));
    gui_table_check();
    if (n > 1 && gui_record(n)) gui_other_store(n, PID_LASTERROR, add_ref(as_pocket(v.pocket)));
    if (gui_record(1)) gui_other_store(1, PID_LASTERROR, add_ref(as_pocket(v.pocket)));
    temps_pop(&v);
    release_slot(&v.pocket);
}

pocket* ole_last_error(int n) {
    word v = gui_record(n) ? gui_other_value(n, PID_LASTERROR) : 0;
    if (v) return add_ref(as_pocket(v));
    return ole_error_value_make(S_OK, nullptr, false);
}

uint32_t ole_last_error_description(char16_t* buffer, uint32_t room) {
    buffer[0] = 0;
    word v = gui_record(1) ? gui_other_value(1, PID_LASTERROR) : 0;
    if (!v || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY || pocket_element_count(as_pocket(v)) < 2) return 0;
    word d = gui_items(v)[1];
    if (!gui_is_text(d)) return 0;
    char32_t t[1024];
    uint64_t n = gui_text(d, t, 1024);
    uint32_t k = 0;
    for (uint64_t i = 0; i < n && k + 1 < room; i++) buffer[k++] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
    buffer[k] = 0;
    return uint32_t(n);
}
