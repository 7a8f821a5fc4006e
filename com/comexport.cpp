// Export lists of OLEServers: members and signatures, their lookups, and the
// text they are kept as with the object so the workspace saves them.
#include "comexport.h"
#include "export_class_types.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "../gui/gui_model.h"
#include "error.h"
#include "ole_server.h"
#include "root.h"
#include "member_description.h"
#include "vt_names.h"

namespace {

uint32_t units(const char16_t* s) {
    uint32_t k = 0;
    while (s && s[k]) k++;
    return k;
}

char16_t* dup16(const char16_t* s, uint32_t n) {
    auto* d = static_cast<char16_t*>(malloc((size_t(n) + 1) * sizeof(char16_t)));
    if (!d) return nullptr;
    if (n) memcpy(d, s, n * sizeof(char16_t));
    d[n] = 0;
    return d;
}

bool same_name(const char16_t* a, uint32_t an, const char16_t* b, uint32_t bn) {
    return an == bn && (!an || !memcmp(a, b, an * sizeof(char16_t)));
}

void signature_free(export_signature* s) {
    if (!s) return;
    for (uint32_t i = 0; i < s->count; i++) {
        free(s->names[i]);
        free(s->classes[i]);
    }
    free(s->names);
    free(s->classes);
    free(s->types);
    free(s);
}

export_signature* signature_new(uint32_t count) {
    auto* s = static_cast<export_signature*>(calloc(1, sizeof(export_signature)));
    if (!s) return nullptr;
    s->names = static_cast<char16_t**>(calloc(count ? count : 1, sizeof(char16_t*)));
    s->classes = static_cast<char16_t**>(calloc(count ? count : 1, sizeof(char16_t*)));
    s->types = static_cast<uint64_t*>(calloc(count ? count : 1, sizeof(uint64_t)));
    if (!s->names || !s->classes || !s->types) {
        signature_free(s);
        return nullptr;
    }
    s->count = count;
    return s;
}

void help_free(export_help* h) {
    if (!h) return;
    free(h->text);
    free(h);
}

void member_free(export_member* m) {
    free(m->name);
    signature_free(m->signature);
    help_free(m->help);
    free(m->property_name);
    free(m);
}

void list_free(export_member_list* l) {
    if (!l) return;
    for (export_member* m = l->first_member; m;) {
        export_member* next = m->next;
        member_free(m);
        m = next;
    }
    free(l);
}

export_member* member_new(const char16_t* name, uint32_t length) {
    auto* m = static_cast<export_member*>(calloc(1, sizeof(export_member)));
    if (!m) return nullptr;
    m->name = dup16(name, length);
    if (!m->name) {
        free(m);
        return nullptr;
    }
    m->name_length = length;
    m->dispatch_id = NO_DISPATCH_ID;
    return m;
}

void changed(int n) { ole_server_lists_changed(n); }

// ---- the kept text: numbers as digits and ";", texts as their length, ";" and the units ----
struct writer {
    char16_t* out;   // null: only counting
    uint64_t at;
    void unit(char16_t c) {
        if (out) out[at] = c;
        at++;
    }
    void number(int64_t v) {
        char t[24];
        int k = snprintf(t, sizeof t, "%lld", static_cast<long long>(v));
        for (int i = 0; i < k; i++) unit(char16_t(t[i]));
        unit(u';');
    }
    void text(const char16_t* s) {
        if (!s) return number(-1);
        uint32_t n = units(s);
        number(n);
        for (uint32_t i = 0; i < n; i++) unit(s[i]);
    }
};

void write_lists(writer& w, export_member_list* const lists[3]) {
    for (int k = 0; k < 3; k++) {
        const export_member_list* l = lists[k];
        if (!l) {
            w.number(-1);
            continue;
        }
        uint64_t count = 0;
        for (export_member* m = l->first_member; m; m = m->next) count++;
        w.number(l->mode);
        w.number(int64_t(count));
        for (export_member* m = l->first_member; m; m = m->next) {
            w.text(m->name);
            w.number(int64_t(m->export_flags));
            w.number(int64_t(m->dispatch_id));
            w.text(m->property_name);
            w.number(m->help ? 1 : 0);
            if (m->help) {
                w.text(m->help->text);
                w.number(m->help->help_id);
            }
            w.number(m->signature ? int64_t(m->signature->count) : -1);
            if (m->signature)
                for (uint32_t i = 0; i < m->signature->count; i++) {
                    w.text(m->signature->names[i]);
                    w.text(m->signature->classes[i]);
                    w.number(int64_t(m->signature->types[i]));
                }
        }
    }
}

struct reader {
    const char32_t* in;
    uint64_t n, at;
    bool bad;
    int64_t number() {
        bool minus = false;
        uint64_t v = 0;
        if (at < n && in[at] == U'-') minus = true, at++;
        while (at < n && in[at] >= U'0' && in[at] <= U'9') v = v * 10 + (in[at++] - U'0');
        if (at >= n || in[at] != U';') {
            bad = true;
            return 0;
        }
        at++;
        return minus ? -int64_t(v) : int64_t(v);
    }
    // A heap copy, or null for a text written as absent.
    char16_t* text() {
        int64_t k = number();
        if (bad || k < 0) return nullptr;
        if (uint64_t(k) > n - at) {
            bad = true;
            return nullptr;
        }
        auto* d = static_cast<char16_t*>(malloc((size_t(k) + 1) * sizeof(char16_t)));
        if (!d) {
            bad = true;
            return nullptr;
        }
        for (int64_t i = 0; i < k; i++) d[i] = char16_t(in[at++]);
        d[k] = 0;
        return d;
    }
};

export_member_list* read_list(reader& r) {
    int64_t mode = r.number();
    if (r.bad || mode < 0) return nullptr;
    auto* l = static_cast<export_member_list*>(calloc(1, sizeof(export_member_list)));
    if (!l) return nullptr;
    l->mode = int32_t(mode);
    int64_t count = r.number();
    export_member** tail = &l->first_member;
    for (int64_t i = 0; i < count && !r.bad; i++) {
        auto* m = static_cast<export_member*>(calloc(1, sizeof(export_member)));
        if (!m) break;
        *tail = m;
        tail = &m->next;
        m->name = r.text();
        m->name_length = units(m->name);
        if (!m->name) m->name = dup16(u"", 0);
        m->export_flags = uint64_t(r.number());
        m->dispatch_id = uint32_t(r.number());
        m->property_name = r.text();
        if (r.number() == 1) {
            m->help = static_cast<export_help*>(calloc(1, sizeof(export_help)));
            if (m->help) {
                m->help->text = r.text();
                m->help->help_id = r.number();
            }
        }
        int64_t entries = r.number();
        if (entries >= 0 && !r.bad) {
            m->signature = signature_new(uint32_t(entries));
            for (int64_t e = 0; m->signature && e < entries && !r.bad; e++) {
                m->signature->names[e] = r.text();
                m->signature->classes[e] = r.text();
                m->signature->types[e] = uint64_t(r.number());
            }
        }
    }
    return l;
}

// Items of a nested value (0-ended, room units) as a text.
uint32_t text_of_item(word v, char16_t* out, uint32_t room) {
    out[0] = 0;
    if (!is_pocket_word(v) || !gui_is_text(v)) return 0;
    char32_t t[EXPORT_NAME_MAX + 1];
    uint64_t n = gui_text(v, t, EXPORT_NAME_MAX);
    uint32_t k = 0;
    for (uint64_t i = 0; i < n && k + 1 < room; i++) out[k++] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
    out[k] = 0;
    return k;
}

int description_item(int n, word item, export_param* p) {
    static_assert(sizeof p->name == DESCRIPTION_TEXT_UNITS * sizeof(char16_t));
    int32_t code = 0;
    void* info = nullptr;
    if (int f = ::description_item(n, item, p->name, &p->optional, &code, &info)) return f;
    p->type = uint32_t(code);
    // for an exported object the type parser answers the class of another one
    p->has_class = info != nullptr;
    if (info) p->class_id = *static_cast<const CLSID*>(info);
    return 0;
}

const char16_t* type_name(uint64_t type) {
    const char16_t* s = vt_name(uint32_t(type));
    return s ? s : u"VT_UNSUPPORTED";
}

}  // namespace

void comexport_description_free(export_description* d) {
    if (!d) return;
    free(d->params);
    d->params = nullptr;
    d->count = 0;
}

export_member_list* comexport_list(int n, int kind) {
    export_member_list** l = ole_server_lists(n);
    return l && kind >= 0 && kind < 3 ? l[kind] : nullptr;
}

bool comexport_find_member(const export_member_list* l, const char16_t* name, uint32_t length, export_member** out) {
    *out = nullptr;
    if (!l) return false;
    for (export_member* m = l->first_member; m; m = m->next)
        if (same_name(m->name, m->name_length, name, length)) {
            *out = m;
            return true;
        }
    return false;
}

export_member* comexport_find_function(int n, const char16_t* name, uint32_t length) {
    export_member* m;
    if (!comexport_find_member(comexport_list(n, EXPORT_FUNCTIONS), name, length, &m)) return nullptr;
    return m->export_flags & EXPORT_HIDDEN ? nullptr : m;
}

export_member* comexport_find_by_property_name(const export_member_list* l, uint64_t kind_bits, const char16_t* name,
                                               uint32_t length) {
    if (!l) return nullptr;
    for (export_member* m = l->first_member; m; m = m->next)
        if (m->property_name && (m->export_flags & kind_bits) &&
            same_name(m->property_name, units(m->property_name), name, length))
            return m;
    return nullptr;
}

bool comexport_is_exported(const export_member_list* l, const char16_t* name, uint32_t length, int n,
                           export_member** out) {
    *out = nullptr;
    if (!l) return gui_class_of(n) != GC_ACTIVEXCONTROL;
    export_member* m;
    if (comexport_find_member(l, name, length, &m)) {
        if (m->export_flags & EXPORT_HIDDEN) return false;
        *out = m;
        return true;
    }
    return (l->mode & LIST_ALL_EXPORTED) != 0;
}

const char16_t* comexport_resolve_name(int n, const char16_t* com_name, uint32_t length, uint32_t invoke_flags,
                                       uint32_t* out_length) {
    *out_length = length;
    if (invoke_flags & (2 | 4 | 8)) {
        // a property reaches the function that gets or puts it
        if (export_member* m =
                comexport_find_by_property_name(comexport_list(n, EXPORT_FUNCTIONS), 2 | 4, com_name, length)) {
            *out_length = m->name_length;
            return m->name;
        }
    }
    return com_name;
}

uint16_t comexport_param_type(const export_member* m, uint32_t i) {
    if (!m || !m->signature || i >= m->signature->count) return VT_VARIANT;
    return uint16_t(m->signature->types[i] & 0xFFFF);
}

uint32_t comexport_optional_count(const export_signature* s) {
    uint32_t k = 0;
    for (uint32_t i = 0; s && i < s->count; i++) k += (s->types[i] & ENTRY_OPTIONAL) != 0;
    return k;
}

export_member* comexport_add_member(int n, const char16_t* name, uint32_t length, int kind) {
    export_member_list** lists = ole_server_lists(n);
    if (!lists || kind < 0 || kind > 2) return nullptr;
    if (!lists[kind]) {
        lists[kind] = static_cast<export_member_list*>(calloc(1, sizeof(export_member_list)));
        if (!lists[kind]) return nullptr;
    }
    export_member* m;
    if (comexport_find_member(lists[kind], name, length, &m)) return m;
    m = member_new(name, length);
    if (!m) return nullptr;
    m->next = lists[kind]->first_member;
    lists[kind]->first_member = m;
    changed(n);
    return m;
}

bool comexport_remove_member(int n, const char16_t* name, uint32_t length, int kind) {
    export_member_list* l = comexport_list(n, kind);
    if (!l) return false;
    for (export_member** at = &l->first_member; *at; at = &(*at)->next)
        if (same_name((*at)->name, (*at)->name_length, name, length)) {
            export_member* m = *at;
            *at = m->next;
            member_free(m);
            changed(n);
            return true;
        }
    return false;
}

void comexport_set_list(int n, int kind, word value) {
    export_member_list** lists = ole_server_lists(n);
    if (!lists || kind < 0 || kind > 2) return;
    list_free(lists[kind]);
    lists[kind] = static_cast<export_member_list*>(calloc(1, sizeof(export_member_list)));
    export_member_list* l = lists[kind];
    if (!l) return;
    if (is_pocket_word(value) && pocket_kind_of(as_pocket(value)) == KIND_NESTED_ARRAY) {
        l->mode = 1;
        uint64_t k = pocket_element_count(as_pocket(value));
        // pushed from the last so the list keeps the vector's order
        for (uint64_t i = k; i-- > 0;) {
            char16_t t[EXPORT_NAME_MAX + 1];
            uint32_t len = text_of_item(gui_items(value)[i], t, EXPORT_NAME_MAX + 1);
            export_member* m = member_new(t, len);
            if (!m) break;
            m->export_flags = kind == EXPORT_VARIABLES ? 0 : 1;
            m->next = l->first_member;
            l->first_member = m;
        }
    } else {
        bool ok = false;
        int64_t x = is_pocket_word(value) && gui_count(value) ? gui_int_of(value, &ok) : 0;
        l->mode = 1 + (ok && x ? 1 : 0);
    }
    changed(n);
}

pocket* comexport_list_names(int n, int kind) {
    const export_member_list* l = comexport_list(n, kind);
    if (!l) return kind == EXPORT_EVENTS ? add_ref(shared_empty_numeric()) : add_ref(shared_one());
    uint64_t k = 0;
    for (export_member* m = l->first_member; m; m = m->next) k += !(m->export_flags & EXPORT_HIDDEN);
    if (!k) return add_ref((l->mode & LIST_ALL_EXPORTED) ? shared_one() : shared_zero());
    temps_node list;
    temps_push(&list, pocket_alloc(ET_NESTED, 1, k));
    for (uint64_t i = 0; i < k; i++) gui_items(list.pocket)[i] = as_word(add_ref(shared_zero()));
    uint64_t i = 0;
    for (export_member* m = l->first_member; m; m = m->next) {
        if (m->export_flags & EXPORT_HIDDEN) continue;
        pocket* t = wide_string_array(m->name);
        word* cell = &gui_items(list.pocket)[i++];
        release_slot(cell);
        *cell = as_word(t);
    }
    temps_pop(&list);
    return as_pocket(list.pocket);
}

void comexport_for_each_member(int n, void (*fn)(int n, int kind, export_member* m, void* data), void* data) {
    for (int kind : {EXPORT_FUNCTIONS, EXPORT_VARIABLES, EXPORT_EVENTS}) {
        const export_member_list* l = comexport_list(n, kind);
        for (export_member* m = l ? l->first_member : nullptr; m;) {
            export_member* next = m->next;
            if (!(m->export_flags & EXPORT_HIDDEN)) fn(n, kind, m, data);
            m = next;
        }
    }
}

export_member* comexport_define_member(int n, int kind, const export_description* d, const char16_t* property_name) {
    export_member* m = comexport_add_member(n, d->name, units(d->name), kind);
    if (!m) return nullptr;
    export_signature* s = signature_new(d->count + 1);
    if (s) {
        s->names[0] = dup16(d->result.name[0] ? d->result.name : u"Result", units(d->result.name[0] ? d->result.name : u"Result"));
        s->types[0] = d->result.type;
        for (uint32_t i = 0; i < d->count; i++) {
            s->names[i + 1] = dup16(d->params[i].name, units(d->params[i].name));
            // the trailing ones, as many as the description counts, are optional
            s->types[i + 1] = d->params[i].type | (i + d->optional_count >= d->count ? ENTRY_OPTIONAL : 0);
            char16_t full[EXPORT_NAME_MAX + 1];
            if (d->params[i].has_class && export_class_full_name(d->params[i].class_id, full, EXPORT_NAME_MAX + 1))
                s->classes[i + 1] = dup16(full, units(full));
        }
    }
    signature_free(m->signature);
    m->signature = s;
    help_free(m->help);
    m->help = nullptr;
    if (d->help_text[0] || d->help_id != -1) {
        m->help = static_cast<export_help*>(calloc(1, sizeof(export_help)));
        if (m->help) {
            m->help->text = dup16(d->help_text, units(d->help_text));
            m->help->help_id = d->help_id;
        }
    }
    free(m->property_name);
    m->property_name = kind != EXPORT_EVENTS && property_name ? dup16(property_name, units(property_name)) : nullptr;
    m->export_flags = d->invoke_kind;
    m->dispatch_id = d->dispatch_id;
    changed(n);
    return m;
}

int comexport_parse_description(int n, word value, export_description* d) {
    d->count = 0;
    d->optional_count = 0;
    d->result.name[0] = 0;
    d->result.type = VT_EMPTY;
    d->result.optional = false;
    if (!is_pocket_word(value)) return 11;
    pocket* p = as_pocket(value);
    if (pocket_rank(p) > 1) return 4;
    bool text = gui_is_text(value);
    bool nested = pocket_kind_of(p) == KIND_NESTED_ARRAY;
    uint64_t k = text ? 1 : pocket_element_count(p);
    if (!text && !nested && k) return 11;
    if (!nested) k = text ? 1 : 0;
    free(d->params);
    d->params = k > 1 ? static_cast<export_param*>(calloc(k - 1, sizeof(export_param))) : nullptr;
    if (k > 1 && !d->params) return 11;
    for (uint64_t i = 0; i < k; i++) {
        word item = text ? value : gui_items(value)[i];
        if (!text && is_pocket_word(item) && pocket_rank(as_pocket(item)) != 1) return 4;
        export_param* q = i == 0 ? &d->result : &d->params[i - 1];
        if (int f = description_item(n, item, q)) return f;
        if (i) d->count++;
        if (q->optional) d->optional_count++;
    }
    return 0;
}

pocket* comexport_signature_array(int n, int kind, const char16_t* name, uint32_t length) {
    export_member* m;
    if (!comexport_find_member(comexport_list(n, kind), name, length, &m)) return nullptr;
    uint64_t count = m->signature ? m->signature->count : 1;
    temps_node list;
    temps_push(&list, pocket_alloc(ET_NESTED, 1, count));
    for (uint64_t i = 0; i < count; i++) gui_items(list.pocket)[i] = as_word(add_ref(shared_zero()));
    for (uint64_t i = 0; i < count; i++) {
        char16_t shown[EXPORT_NAME_MAX + 3];
        const char16_t* first;
        const char16_t* second;
        if (i == 0) {
            first = m->help && m->help->text ? m->help->text : u"";
            second = m->signature ? type_name(m->signature->types[0]) : u"VT_VARIANT";
        } else {
            const char16_t* pn = m->signature->names[i] ? m->signature->names[i] : u"";
            if (m->signature->types[i] & ENTRY_OPTIONAL) {
                uint32_t k = 0;
                shown[k++] = u'[';
                for (uint32_t j = 0; pn[j] && k < EXPORT_NAME_MAX + 1; j++) shown[k++] = pn[j];
                shown[k++] = u']';
                shown[k] = 0;
                first = shown;
            } else {
                first = pn;
            }
            second = type_name(m->signature->types[i]);
        }
        temps_node pair;
        temps_push(&pair, pocket_alloc(ET_NESTED, 1, 2));
        gui_items(pair.pocket)[0] = as_word(add_ref(shared_zero()));
        gui_items(pair.pocket)[1] = as_word(add_ref(shared_zero()));
        pocket* a = wide_string_array(first);
        release_slot(&gui_items(pair.pocket)[0]);
        gui_items(pair.pocket)[0] = as_word(a);
        pocket* b = wide_string_array(second);
        release_slot(&gui_items(pair.pocket)[1]);
        gui_items(pair.pocket)[1] = as_word(b);
        temps_pop(&pair);
        word* cell = &gui_items(list.pocket)[i];
        release_slot(cell);
        *cell = pair.pocket;
    }
    temps_pop(&list);
    return as_pocket(list.pocket);
}

export_description* comexport_describe_event(int n, const char16_t* name, uint32_t length) {
    export_member* m;
    if (!comexport_find_member(comexport_list(n, EXPORT_EVENTS), name, length, &m)) return nullptr;
    auto* d = static_cast<export_description*>(calloc(1, sizeof(export_description)));
    if (!d) return nullptr;
    uint32_t k = m->name_length < EXPORT_NAME_MAX ? m->name_length : EXPORT_NAME_MAX;
    memcpy(d->name, m->name, k * sizeof(char16_t));
    d->result.type = VT_VARIANT;
    memcpy(d->result.name, u"Result", 7 * sizeof(char16_t));
    d->locale = 2048;
    d->invoke_kind = 1;
    d->dispatch_id = m->dispatch_id;
    d->help_id = m->help ? m->help->help_id : -1;
    if (m->help && m->help->text) {
        uint32_t h = units(m->help->text);
        if (h > EXPORT_NAME_MAX) h = EXPORT_NAME_MAX;
        memcpy(d->help_text, m->help->text, h * sizeof(char16_t));
    }
    if (const export_signature* s = m->signature) {
        if (s->names[0]) {
            uint32_t r = units(s->names[0]);
            if (r > EXPORT_NAME_MAX) r = EXPORT_NAME_MAX;
            memcpy(d->result.name, s->names[0], r * sizeof(char16_t));
            d->result.name[r] = 0;
        }
        d->result.type = s->types[0] & 0xFFFF;
        d->count = s->count - 1;
        d->params = d->count ? static_cast<export_param*>(calloc(d->count, sizeof(export_param))) : nullptr;
        if (d->count && !d->params) d->count = 0;
        for (uint32_t i = 0; i < d->count; i++) {
            const char16_t* pn = s->names[i + 1] ? s->names[i + 1] : u"";
            uint32_t r = units(pn);
            if (r > EXPORT_NAME_MAX) r = EXPORT_NAME_MAX;
            memcpy(d->params[i].name, pn, r * sizeof(char16_t));
            d->params[i].type = s->types[i + 1] & 0xFFFF;
            d->params[i].optional = (s->types[i + 1] & ENTRY_OPTIONAL) != 0;
            d->optional_count += d->params[i].optional;
        }
    }
    return d;
}

void comexport_lists_free(export_member_list* lists[3]) {
    for (int k = 0; k < 3; k++) {
        list_free(lists[k]);
        lists[k] = nullptr;
    }
}

pocket* comexport_lists_saved(export_member_list* const lists[3]) {
    writer count{nullptr, 0};
    write_lists(count, lists);
    pocket* v = pocket_alloc(ET_WCHAR16, 1, count.at);
    writer w{static_cast<char16_t*>(pocket_data(v)), 0};
    write_lists(w, lists);
    return v;
}

void comexport_lists_restore(word saved, export_member_list* lists[3]) {
    comexport_lists_free(lists);
    if (!is_pocket_word(saved) || !gui_is_text(saved)) return;
    uint64_t n = pocket_element_count(as_pocket(saved));
    auto* t = static_cast<char32_t*>(malloc((n + 1) * sizeof(char32_t)));
    if (!t) return;
    uint64_t k = gui_text(saved, t, n + 1);
    reader r{t, k, 0, false};
    for (int i = 0; i < 3 && !r.bad; i++) lists[i] = read_list(r);
    free(t);
}
