// LastError: the seven-item value that describes a COM failure (the
// HRESULT's name, then the exception's description, help file, help context,
// SCODE, error code and source), kept on the object and on the root object,
// and the report of a failure on the Status window.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "../gui/gui_model.h"
#include "utf8form.h"
#include "error.h"
#include "ole_client.h"
#include "status.h"
#include "text.h"
#include "variant_convert.h"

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
    // a character beyond the first plane is one item, not its two halves
    uint64_t n = 0;
    while (s[n]) n++;
    return utf16_to_char32_array(s, nullptr, 0, n, 0);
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

void ole_last_error_check(word value) {
    word checked = as_word(ole_error_from_value(value, nullptr));
    release_slot(&checked);
}

pocket* ole_last_error(int n) {
    word v = gui_record(n) ? gui_other_value(n, PID_LASTERROR) : 0;
    // an assigned value was checked when it was given: it reads normalised
    if (v) return ole_error_from_value(v, nullptr);
    return ole_error_value_make(S_OK, nullptr, false);
}

uint64_t ole_text_units(word v, char16_t* out, uint64_t room, uint64_t* chars) {
    if (chars) *chars = 0;
    if (!gui_is_text(v)) return 0;
    pocket* p = as_pocket(v);
    uint64_t n = pocket_element_count(p), k = 0;
    unsigned type = pocket_type(p);
    const void* data = pocket_data(p);
    for (uint64_t i = 0; i < n; i++) {
        char32_t c = type == ET_WCHAR8    ? static_cast<const uint8_t*>(data)[i]
                     : type == ET_WCHAR16 ? static_cast<const char16_t*>(data)[i]
                                          : static_cast<const char32_t*>(data)[i];
        unsigned units = utf16_length(c);
        if (k + units > room) break;
        if (out) utf16_encode_char(c, out + k);
        k += units;
    }
    if (chars) *chars = n;
    return k;
}

BSTR ole_text_bstr(word v) {
    if (!gui_is_text(v)) return nullptr;
    uint64_t units = ole_text_units(v, nullptr, UINT32_MAX);
    // made by the system allocator: the text's place in the heap stays put
    BSTR b = SysAllocStringLen(nullptr, uint32_t(units));
    if (b) ole_text_units(v, b, units);
    return b;
}

uint32_t ole_last_error_description(char16_t* buffer, uint32_t room) {
    buffer[0] = 0;
    word v = gui_record(1) ? gui_other_value(1, PID_LASTERROR) : 0;
    if (!v || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY || pocket_element_count(as_pocket(v)) < 2) return 0;
    word d = gui_items(v)[1];
    if (!gui_is_text(d) || room == 0) return 0;
    // cut to the buffer, the ending 0 kept
    uint64_t chars = 0;
    buffer[ole_text_units(d, buffer, room - 1, &chars)] = 0;
    return uint32_t(chars);
}

namespace {

// One item of an assigned error value as a text: a simple character array
// of rank 0 or 1, else a fault.
bool is_plain_text(word v) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY) return false;
    pocket* p = as_pocket(v);
    return pocket_rank(p) <= 1 && (element_type_table[pocket_type(p)].class_bits & ETC_CHAR);
}

// One real number, truncated to an integer, within [low, high].
bool single_number(word v, int64_t low, int64_t high, int64_t* out) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY) return false;
    if (pocket_element_count(as_pocket(v)) != 1) return false;
    unsigned type = pocket_type(as_pocket(v));
    if (!(element_type_table[type].class_bits & ETC_NUMERIC) || type == ET_CMPX) return false;
    double x = std::trunc(gui_num_at(v, 0));
    if (!(x >= double(low) && x <= double(high))) return false;
    *out = int64_t(x);
    return true;
}

// A 32-bit field takes its signed or its unsigned reading; wCode is 16 bits.
constexpr int64_t LOW_32 = INT32_MIN, HIGH_32 = UINT32_MAX, HIGH_16 = UINT16_MAX;

[[noreturn]] void fault(int line) { signal_error(ERR_DOMAIN, 0, 0, "ocxclass", line); }

}  // namespace

pocket* ole_error_from_value(word value, HRESULT* out) {
    // a simple array of rank 1 or more names the HRESULT alone
    bool alone = is_pocket_word(value) && pocket_kind_of(as_pocket(value)) == KIND_SIMPLE_ARRAY &&
                 pocket_rank(as_pocket(value)) >= 1;
    bool nested = is_pocket_word(value) && pocket_kind_of(as_pocket(value)) == KIND_NESTED_ARRAY;
    uint64_t n = alone || !nested ? 1 : pocket_element_count(as_pocket(value));
    if (n > 7 || n == 0) fault(__LINE__);
    word item[7] = {};
    for (uint64_t i = 0; i < n; i++) item[i] = alone || !nested ? value : gui_items(value)[i];
    // the HRESULT: a name of the table, or one number
    HRESULT h = 0;
    word first = item[0];
    if (!is_pocket_word(first) || pocket_kind_of(as_pocket(first)) != KIND_SIMPLE_ARRAY ||
        pocket_rank(as_pocket(first)) > 1)
        fault(__LINE__);
    if (element_type_table[pocket_type(as_pocket(first))].class_bits & ETC_CHAR) {
        uint64_t k = pocket_element_count(as_pocket(first));
        if (k > 256) fault(__LINE__);
        char32_t t[257];
        char16_t name[257];
        gui_text(first, t, 257);
        for (uint64_t i = 0; i < k; i++) name[i] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
        name[k] = 0;
        if (!hresult_from_name(name, uint32_t(k), &h)) fault(__LINE__);
    } else {
        int64_t v;
        if (!single_number(first, LOW_32, HIGH_32, &v)) fault(__LINE__);
        h = HRESULT(int32_t(uint32_t(uint64_t(v))));
    }
    // the texts and numbers are checked before anything is made of them
    for (int i : {1, 2, 6})
        if (item[i] && !is_plain_text(item[i])) fault(__LINE__);
    int64_t number[3] = {};
    for (int i : {3, 4, 5})
        if (item[i] && !single_number(item[i], i == 5 ? 0 : LOW_32, i == 5 ? HIGH_16 : HIGH_32, &number[i - 3]))
            fault(__LINE__);
    if (number[1] && number[2]) fault(__LINE__);   // an exception has an SCODE or an error code, not both
    EXCEPINFO e;
    memset(&e, 0, sizeof e);
    e.dwHelpContext = uint32_t(number[0]);
    e.scode = HRESULT(int32_t(uint32_t(number[1])));
    e.wCode = uint16_t(number[2]);
    if (h == DISP_E_EXCEPTION) {
        // nothing below signals once the strings exist
        if (item[1]) e.bstrDescription = ocx_prop_from_array(as_pocket(item[1]));
        if (item[2]) e.bstrHelpFile = ocx_prop_from_array(as_pocket(item[2]));
        if (item[6]) e.bstrSource = ocx_prop_from_array(as_pocket(item[6]));
    }
    pocket* made = ole_error_value_make(h, &e, false);
    excepinfo_clear(&e);
    if (out) *out = h;
    return made;
}
