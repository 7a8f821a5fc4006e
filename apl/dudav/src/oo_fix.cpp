// ⎕FIX: a script's definitions become namespaces, classes and interfaces
// with their members; its statements and field initialisers run afterwards,
// one by one through the machine, and only a script without errors binds its
// definitions to their names. (:Signature statements: oo_signature.cpp; the
// functions a fix writes for itself: oo_fix_runner.cpp; properties and
// triggers: oo_fix_properties.cpp.)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include "error.h"
#include "heap.h"
#include "file_links.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "nspath.h"
#include "fnattr.h"
#include "nameclass.h"
#include "oo.h"
#include "net_names.h"
#include "match.h"
#include "oo_outline.h"
#include "oo_generated.h"
#include "oo_script.h"
#include "oo_internal_names.h"
#include "op.h"
#include "si.h"
#include "source_ref.h"
#include "sysvars.h"
#include "text.h"
#include "util.h"
#include "op.h"
#include "arrutil.h"
#include "oo_entries.h"
#include "oo_fix_shared.h"

using namespace oo_fix;

namespace {

// The continuation frame of a fix: its reference slots and plain words.
enum { FX_JOBS = 1, FX_RUNNER, FX_DEFS, FX_BINDS, FX_SOURCE, FX_NAMES, FX_CODE, FX_REFS = FX_CODE };
enum { FXP_INDEX, FXP_ERRORS, FXP_MODE, FXP_RESULT_EXPECTED, FXP_WANTED, FXP_QUIET, FXP_REQUIRING, FXP_CURSOR, FXP_PLAIN };
// A job: (namespace, text, kind, name, line).
// An :Attribute record (tag 0x5A65), its link word the next of its list.
constexpr unsigned OO_ATTRIBUTE_KIND = 0xA6;
enum attribute_word : int { AR_TYPE = 5, AR_VALUES = 6, AR_TARGET = 7 };
enum { JOB_STATEMENT = 0, JOB_SHARED_FIELD = 1, JOB_INSTANCE_FIELD = 2, JOB_REQUIRE = 3, JOB_ATTRIBUTE = 4 };
// fix mode bits
constexpr int FIX_NO_BIND = 1, FIX_SEVERAL = 2;
// A fix run by :Require: a name that already has a value keeps it.
constexpr int FIX_REQUIRED = 4;
// Set while a :Require job starts its ⎕FIX; the next fix takes it.
int g_next_fix_required = 0;

// The folder of the script file being fixed (with its last "/"), for the
// relative names of :Require; empty for a script given as lines.
char32_t g_script_folder[SCRIPT_LINES_MAX];
uint32_t g_script_folder_length = 0;
void fix_requires();

}  // namespace

namespace oo_fix {

word* items_of(pocket* v) { return static_cast<word*>(pocket_data(v)); }
word* items_of(word v) { return items_of(as_pocket(v)); }

void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

pocket* int_scalar(int64_t v) { return int_scalar_from_i64(v); }

int64_t oo_first_int_or_none(word v) { return oo_first_int(v, -1); }

bool is_char_array(pocket* p) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return false;
    unsigned t = pocket_type(p);
    return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32;
}

void append_item(word* slot, word value);

// A new nested vector of the values held (counted again) by the temporaries
// nodes, read after the allocation; a null node gives a null item.
pocket* nested_of(std::initializer_list<temps_node*> items) {
    pocket* v = pocket_alloc(ET_NESTED, 1, items.size());
    uint64_t i = 0;
    for (temps_node* t : items) {
        word w = t ? t->pocket : 0;
        if (is_pocket_word(w)) add_ref(as_pocket(w));
        items_of(v)[i++] = w;
    }
    return v;
}

// Appends (counted) the value to the nested vector in the slot.
void append_item(word* slot, word value) {
    temps_node hv;
    temps_push(&hv, add_ref(as_pocket(value)));
    uint64_t n = is_pocket_word(*slot) ? pocket_element_count(as_pocket(*slot)) : 0;
    pocket* v = pocket_alloc(ET_NESTED, 1, n + 1);
    for (uint64_t i = 0; i < n; i++) {
        word w = items_of(*slot)[i];
        if (is_pocket_word(w)) add_ref(as_pocket(w));
        items_of(v)[i] = w;
    }
    items_of(v)[n] = hv.pocket;  // the count moves in
    temps_pop(&hv);
    word old = *slot;
    *slot = as_word(v);
    release_word(old);
}

pocket* fix_frame() { return operator_frame_top(OO_FIX_KIND); }

// Appends the value to the nested vector in reference slot r of the fix's
// frame (the frame moves when the vector is made).
void append_to_frame(unsigned r, word value) {
    temps_node hl;
    word cur = of_ref(fix_frame(), r);
    temps_push(&hl, is_pocket_word(cur) ? add_ref(as_pocket(cur)) : nullptr);
    append_item(&hl.pocket, value);
    word old = of_ref(fix_frame(), r);
    of_ref(fix_frame(), r) = hl.pocket;  // the count moves in
    temps_pop(&hl);
    release_word(old);
}

// Looks a name up in the current namespace, inserting it.
pocket* lookup_insert(const char32_t* text, uint64_t n) {
    return symbol_lookup(text, n, ET_WCHAR32, new_symbol_node, 0);
}
pocket* lookup_span(text_span s) { return lookup_insert(g_script.text + s.at, s.length); }

pocket* lookup_text_array(pocket* name) { return lookup_name_array(new_symbol_node, name); }

}  // namespace oo_fix

// The namespace of item k of the definitions, or the space the fix runs in.
word oo_fix::def_space(int32_t k, temps_node* home) {
    if (k < 0) return home->pocket;
    return items_of(of_ref(fix_frame(), FX_DEFS))[k];
}

void oo_fix::set_member_flags(pocket* node, uint32_t flags) {
    node->flags &= ~(SN_PUBLIC | SN_SHARED | SN_READONLY | SN_NOT_BY_NAME | SN_OVERRIDE);
    if (flags & MF_PUBLIC) node->flags |= SN_PUBLIC;
    if (flags & MF_SHARED) node->flags |= SN_SHARED;
    if (flags & MF_READONLY) node->flags |= SN_READONLY;
    if (flags & (MF_CONSTRUCTOR | MF_DESTRUCTOR)) node->flags |= SN_NOT_BY_NAME;
    if (flags & MF_OVERRIDE) node->flags |= SN_OVERRIDE;
}

namespace {

// The member checks of an operator, a constructor or a destructor.
void check_member(const script_item& it, pocket* fn) {
    uint32_t h = is_function_record(fn) ? record_header_flags(fn) : 0;
    if ((it.flags & MF_PUBLIC) && (h & HF_LEFT_OPERAND)) script_report(570, it.first, 0);
    if (it.flags & (MF_CONSTRUCTOR | MF_DESTRUCTOR)) {
        if (h & HF_RESULT) script_report(563, it.first, 0);
        if (h & HF_LEFT) script_report(564, it.first, 0);
    }
    if (it.flags & MF_CONSTRUCTOR) {
        if (it.flags & MF_SHARED) script_report(568, it.first, 0);
        if (!(it.flags & MF_PUBLIC)) script_report(567, it.first, 0);
    } else if (it.flags & MF_DESTRUCTOR) {
        if (h & HF_RIGHT) script_report(565, it.first, 0);
        if (it.flags & MF_SHARED) script_report(569, it.first, 0);
        if (it.flags & MF_PUBLIC) script_report(566, it.first, 0);
    }
}

// A job: (space text kind name line), and an attribute's target after them.
// A function's attribute names the function last.
void add_job(int kind, temps_node* ns, pocket* text, text_span name, uint32_t line, text_span target = {},
             text_span member = {}) {
    temps_node ht, hn;
    temps_push(&ht, text);
    temps_push(&hn, name.length ? script_span_text(name) : add_ref(shared_empty_char()));
    pocket* l = int_scalar(line);
    temps_node hl;
    temps_push(&hl, l);
    pocket* k = int_scalar(kind);
    temps_node hk;
    temps_push(&hk, k);
    temps_node hx, hm;
    temps_push(&hx, target.length ? script_span_text(target) : nullptr);
    temps_push(&hm, member.length ? script_span_text(member) : nullptr);
    pocket* job = kind != JOB_ATTRIBUTE ? nested_of({ns, &ht, &hk, &hn, &hl})
                  : member.length       ? nested_of({ns, &ht, &hk, &hn, &hl, &hx, &hm})
                                        : nested_of({ns, &ht, &hk, &hn, &hl, &hx});
    temps_pop(&hm);
    release_word(hm.pocket);
    temps_pop(&hx);
    release_word(hx.pocket);
    temps_node hj;
    temps_push(&hj, job);
    append_to_frame(FX_JOBS, hj.pocket);
    temps_pop(&hj);
    release_word(hj.pocket);
    temps_pop(&hk);
    release_word(hk.pocket);
    temps_pop(&hl);
    release_word(hl.pocket);
    temps_pop(&hn);
    release_word(hn.pocket);
    temps_pop(&ht);
    release_word(ht.pocket);
}

// Finds the namespace a base-list name denotes: a definition of the same
// script beside the class first, then the name seen from the class's parent.
word find_base(const script_item& cls, text_span name, temps_node* home) {
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        const script_item& o = g_script.items[k];
        // a nested class's own name stands for it in the definition around it
        if (o.type != SI_OPEN || o.parent != cls.parent || (&o == &cls && cls.parent < 0) ||
            o.name.length != name.length)
            continue;
        if (!memcmp(g_script.text + o.name.at, g_script.text + name.at, name.length * sizeof(char32_t)))
            return def_space(int32_t(k), home);
    }
    set_current_space(def_space(cls.parent, home));
    int64_t r = walk_path_text(g_script.text + name.at, name.length, 1, 0, nullptr, nullptr);
    if (r >= 0) return as_word(current_space());
    // a name no namespace holds may be a .NET type that ⎕USING reaches
    if (!net_name_hook) return 0;
    for (uint32_t i = 0; i < name.length; i++)
        if (g_script.text[name.at + i] == U'.') return 0;
    set_current_space(def_space(cls.parent, home));
    pocket* node = symbol_lookup(g_script.text + name.at, name.length, ET_WCHAR32, lookup_no_insert, 0);
    if (node && sn_class(node) != NC_UNDEFINED) return 0;
    if (!node) node = symbol_lookup(g_script.text + name.at, name.length, ET_WCHAR32, new_symbol_node, 0);
    pocket* ns = net_name_hook(node);
    if (!ns) return 0;
    // the name keeps the namespace it now stands for
    word w = as_word(ns);
    release_word(w);
    return w;
}

void resolve_bases(temps_node* home) {
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        const script_item& it = g_script.items[k];
        if (it.type != SI_OPEN || !it.base.length) continue;
        uint32_t a = it.base.at, e = it.base.at + it.base.length;
        bool first = true;
        while (a < e) {
            while (a < e && (g_script.text[a] == U' ' || g_script.text[a] == U',')) a++;
            if (first && a < e && g_script.text[a] == U'\'') {
                // a GUI class in quotes: the class that stands for it is the base
                const char32_t* t = g_script.text;
                uint32_t b = a + 1;
                while (b < e && t[b] == U' ') b++;
                uint32_t w = b;
                while (w < e && t[w] != U' ' && t[w] != U'\'') w++;
                int code = w > b && oo_gui.class_code ? oo_gui.class_code(t + b, w - b) : -1;
                uint32_t q = w;
                while (q < e && t[q] == U' ') q++;
                if (code < 0 || q >= e || t[q] != U'\'') {
                    script_report(530, it.first, 0);
                    break;
                }
                a = q + 1;
                first = false;
                temps_node hs, hg;
                temps_push(&hs, add_ref(as_pocket(def_space(int32_t(k), home))));
                temps_push(&hg, oo_gui_base_class(code));
                class_info_store(&hs.pocket, CI_BASE, hg.pocket);
                temps_pop(&hg);
                release_word(hg.pocket);
                temps_pop(&hs);
                release_word(hs.pocket);
                continue;
            }
            uint32_t b = a;
            while (b < e && g_script.text[b] != U',' && g_script.text[b] != U' ') b++;
            if (b == a) break;
            text_span name{a, b - a};
            a = b;
            word found = find_base(it, name, home);
            temps_node hf;
            temps_push(&hf, is_pocket_word(found) ? add_ref(as_pocket(found)) : nullptr);
            pocket* f = as_pocket(hf.pocket);
            word self = def_space(int32_t(k), home);
            if (first && f && is_namespace_pocket(f) && (ns_flags(f) & (NSF_NET_TYPE | NSF_CLASS)) == NSF_NET_TYPE) {
                // a .NET type: the class stands for a .NET type derived from it
                temps_node hs;
                temps_push(&hs, add_ref(as_pocket(self)));
                class_info_store(&hs.pocket, CI_BASE, hf.pocket);
                oo_attach_net_type_object(&hs.pocket);
                temps_pop(&hs);
                release_word(hs.pocket);
            } else if (!f || !is_namespace_pocket(f) || !(ns_flags(f) & (NSF_CLASS | NSF_INTERFACE))) {
                script_report(first ? 515 : 526, it.first, 0);
            } else if (ns_flags(f) & NSF_INTERFACE) {
                temps_node hs;
                temps_push(&hs, add_ref(as_pocket(self)));
                word list = class_info_item(as_pocket(self), CI_INTERFACES);
                temps_node hl;
                temps_push(&hl, is_pocket_word(list) ? add_ref(as_pocket(list)) : nullptr);
                append_item(&hl.pocket, hf.pocket);
                class_info_store(&hs.pocket, CI_INTERFACES, hl.pocket);
                temps_pop(&hl);
                release_word(hl.pocket);
                temps_pop(&hs);
                release_word(hs.pocket);
            } else if (!first) {
                script_report(528, it.first, 0);
            } else {
                // a class cannot be its own ancestor
                bool loop = false;
                for (pocket* c = f; c; c = base_class_of(c))
                    if (c == as_pocket(self)) loop = true;
                if (loop) {
                    script_report(529, it.first, 0);
                } else {
                    temps_node hs;
                    temps_push(&hs, add_ref(as_pocket(self)));
                    class_info_store(&hs.pocket, CI_BASE, hf.pocket);
                    temps_pop(&hs);
                    release_word(hs.pocket);
                }
            }
            first = false;
            temps_pop(&hf);
            release_word(hf.pocket);
        }
    }
}


}  // namespace

// The name in a function's header line.
text_span oo_fix::header_function_name(const script_item& it, bool* takes_argument) {
    const char32_t* h = g_script.text + g_script.line_start[it.first];
    uint32_t n = g_script.line_length[it.first], i = 0;
    while (i < n && (h[i] == U' ' || h[i] == U'∇')) i++;
    uint32_t arrow = n;
    for (uint32_t j = i; j < n && h[j] != U';'; j++)
        if (h[j] == U'←') arrow = j;
    if (arrow < n) i = arrow + 1;
    // one word: the name; two: the name and its argument; three: the left
    // argument, the name and the right argument (a group in parentheses is one word)
    uint32_t at[3] = {0, 0, 0}, len[3] = {0, 0, 0}, words = 0;
    while (words < 3) {
        while (i < n && h[i] == U' ') i++;
        if (i >= n || h[i] == U';' || h[i] == U'⍝') break;
        uint32_t a = i;
        if (h[i] == U'(') {
            while (i < n && h[i] != U')') i++;
            if (i < n) i++;
        } else {
            while (i < n && h[i] != U' ' && h[i] != U';' && h[i] != U'(') i++;
        }
        at[words] = a, len[words] = i - a, words++;
    }
    uint32_t w = words == 3 ? 1 : 0;
    if (takes_argument) *takes_argument = words >= 2;
    return {g_script.line_start[it.first] + at[w], len[w]};
}

namespace {

// :Implements Method Interface.Member: the class records the pairing, so that
// a call through the interface reaches the implementing function whatever
// its own name.
void build_implementations(temps_node* home) {
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        script_item& it = g_script.items[k];
        if (it.type != SI_FUNCTION || !it.implements.length || it.parent < 0) continue;
        const script_item& cls = g_script.items[it.parent];
        if (!cls.kind) continue;  // a namespace's: checked where it is included
        uint32_t dot = it.implements.length;
        while (dot > 0 && g_script.text[it.implements.at + dot - 1] != U'.') dot--;
        if (dot < 2 || dot == it.implements.length) {
            script_report(592, it.implements_line, it.implements_col);
            continue;
        }
        text_span prefix{it.implements.at, dot - 1};
        text_span member{it.implements.at + dot, it.implements.length - dot};
        word found = find_base(cls, prefix, home);
        temps_node hi;
        temps_push(&hi, is_pocket_word(found) ? add_ref(as_pocket(found)) : nullptr);
        word self = def_space(it.parent, home);
        word list = class_info_item(as_pocket(self), CI_INTERFACES);
        uint64_t ni = is_pocket_word(list) ? pocket_element_count(as_pocket(list)) : 0;
        bool listed = false;
        for (uint64_t i = 0; i < ni && hi.pocket; i++) listed |= items_of(list)[i] == hi.pocket;
        if (!listed) {
            script_report(592, it.implements_line, it.implements_col);
        } else {
            // the interface must have the member
            pocket* iface = as_pocket(hi.pocket);
            pocket* m = symbol_lookup_in_tree(as_pocket(pword(iface, NS_TREE)), g_script.text + member.at,
                                              member.length, ET_WCHAR32, true);
            if (!m || (sn_class(m) != NC_FUNCTION && sn_class(m) != NC_OPERATOR)) {
                script_report(520, it.implements_line, it.implements_col);
            } else {
                temps_node hm, hs, hfn;
                temps_push(&hm, add_ref(m));
                temps_push(&hs, add_ref(as_pocket(def_space(it.parent, home))));
                // a function implementing an interface member is a public
                // instance member, whatever its :Access says
                set_current_space(hs.pocket);
                pocket* fnode = lookup_span(header_function_name(it, nullptr));
                temps_push(&hfn, sn_class(fnode) == NC_FUNCTION ? add_ref(as_pocket(sn_value(fnode))) : nullptr);
                if (sn_class(fnode) == NC_FUNCTION) fnode->flags = (fnode->flags | SN_PUBLIC) & ~SN_SHARED;
                if (hfn.pocket) oo_impl_add(&hs.pocket, hi.pocket, hm.pocket, hfn.pocket);
                temps_release_above(&hm);
                temps_pop(&hm);
                release_word(hm.pocket);
            }
        }
        temps_pop(&hi);
        release_word(hi.pocket);
    }
}

// :Property I.P: the class answers its interface's property P through the
// property named so; AC0592 when the class does not implement I.
void build_property_implementations(temps_node* home) {
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        script_item& it = g_script.items[k];
        if (it.type != SI_PROPERTY || it.parent < 0) continue;
        const script_item& cls = g_script.items[it.parent];
        if (!cls.kind) continue;  // a namespace's: checked where it is included
        for (text_span name = it.name; name.length; name = next_section_name(it, name)) {
            uint32_t dot = name.length;
            while (dot > 0 && g_script.text[name.at + dot - 1] != U'.') dot--;
            if (!dot) continue;
            text_span prefix{name.at, dot - 1};
            text_span member{name.at + dot, name.length - dot};
            temps_node hi;
            temps_push(&hi, nullptr);
            if (cls.kind == NSF_CLASS) {
                word found = find_base(cls, prefix, home);
                if (is_pocket_word(found)) hi.pocket = as_word(add_ref(as_pocket(found)));
            }
            word list = class_info_item(as_pocket(def_space(it.parent, home)), CI_INTERFACES);
            uint64_t ni = is_pocket_word(list) ? pocket_element_count(as_pocket(list)) : 0;
            bool listed = false;
            for (uint64_t i = 0; i < ni && hi.pocket; i++) listed |= items_of(list)[i] == hi.pocket;
            if (!listed) {
                script_report(592, it.first, name.at - g_script.line_start[it.first]);
            } else if (pocket* m = symbol_lookup_in_tree(as_pocket(pword(as_pocket(hi.pocket), NS_TREE)),
                                                         g_script.text + member.at, member.length, ET_WCHAR32,
                                                         true);
                       m && sn_class(m) != NC_UNDEFINED) {
                temps_node hm, hs, hn;
                temps_push(&hm, add_ref(m));
                temps_push(&hs, add_ref(as_pocket(def_space(it.parent, home))));
                temps_push(&hn, script_span_text(name));
                oo_impl_add(&hs.pocket, hi.pocket, hm.pocket, hn.pocket);
                temps_release_above(&hm);
                temps_pop(&hm);
                release_word(hm.pocket);
            }
            temps_pop(&hi);
            release_word(hi.pocket);
        }
    }
}

// Two functions have the same syntax when these header flags agree.
constexpr uint32_t SYNTAX_FLAGS = HF_RIGHT | HF_LEFT | HF_RESULT | HF_RIGHT_LIST | HF_RESULT_LIST;

// The node of the class's own function named n when it is Overridable and
// has the syntax given, else nullptr.
pocket* overridable_match(pocket* cls, const char32_t* name, uint64_t n, uint32_t syntax) {
    word header = pword(cls, NS_TREE);
    if (!is_pocket_word(header)) return nullptr;
    pocket* m = symbol_lookup_in_tree(as_pocket(header), name, n, ET_WCHAR32, true);
    if (!m || sn_class(m) != NC_FUNCTION) return nullptr;
    pocket* a = function_attributes_of(m);
    word v = sn_value(m);
    if (!a || !(pword(a, FS_FLAGS) & MF_OVERRIDABLE) || !is_pocket_word(v) || !is_function_record(as_pocket(v)))
        return nullptr;
    return (record_header_flags(as_pocket(v)) & SYNTAX_FLAGS) == syntax ? m : nullptr;
}

// A record (target, the target's member, the class's function) in the
// class's item 9: the class's function of that name replaces the target's;
// a class fixed again in place keeps one.
void add_override_entry(temps_node* hcls, pocket* target, pocket* member, pocket* fn_node) {
    for (pocket* r = oo_impl_first(as_pocket(hcls->pocket)); r; r = oo_impl_next(r))
        if (oo_impl_target(r) == target && oo_impl_member_is(r, member)) return;
    temps_node ht, hm, hf;
    temps_push(&ht, add_ref(target));
    temps_push(&hm, add_ref(member));
    temps_push(&hf, add_ref(as_pocket(sn_value(fn_node))));
    oo_impl_add(&hcls->pocket, ht.pocket, hm.pocket, hf.pocket);
    temps_release_above(&ht);
    temps_pop(&ht);
    release_word(ht.pocket);
}

// Each base class down the chain whose function named by the wide text in
// hname is Overridable with the syntax given gets an entry for the class's
// own function of that name; false when none does (AC0521).
bool enter_overrides(temps_node* hcls, temps_node* hname, uint32_t syntax) {
    bool any = false;
    // the walk counts its steps: a base chain is finite, but bounded here
    for (uint64_t depth = 1; depth < 4096; depth++) {
        pocket* c = as_pocket(hcls->pocket);
        for (uint64_t d = 0; c && d < depth; d++) c = base_class_of(c);
        if (!c) break;
        // read at each round: an entry made before may have moved the text
        pocket* text = as_pocket(hname->pocket);
        const char32_t* t = static_cast<const char32_t*>(pocket_data(text));
        uint64_t n = pocket_element_count(text);
        pocket* target = overridable_match(c, t, n, syntax);
        if (!target) continue;
        any = true;
        pocket* own = symbol_lookup_in_tree(as_pocket(pword(as_pocket(hcls->pocket), NS_TREE)), t, n, ET_WCHAR32, true);
        add_override_entry(hcls, c, target, own);
    }
    return any;
}

// Override: each base class down the chain that has an Overridable function
// of the same name and syntax gets an entry, so that its code and the code
// of the classes between reach the override; none at all is AC0521.
void build_overrides(temps_node* home) {
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        script_item& it = g_script.items[k];
        if (it.type != SI_FUNCTION || !(it.flags & MF_OVERRIDE) || it.parent < 0) continue;
        if (g_script.items[it.parent].kind != NSF_CLASS) continue;
        text_span name = header_function_name(it, nullptr);
        temps_node hcls, hn;
        temps_push(&hcls, add_ref(as_pocket(def_space(it.parent, home))));
        temps_push(&hn, line_builder().put(name).done());
        pocket* own = symbol_lookup_in_tree(as_pocket(pword(as_pocket(hcls.pocket), NS_TREE)), g_script.text + name.at,
                                            name.length, ET_WCHAR32, true);
        word fv = own && sn_class(own) == NC_FUNCTION ? sn_value(own) : 0;
        if (is_pocket_word(fv) && is_function_record(as_pocket(fv)) &&
            !enter_overrides(&hcls, &hn, record_header_flags(as_pocket(fv)) & SYNTAX_FLAGS))
            script_report(521, it.first, 0);
        temps_pop(&hn);
        release_word(hn.pocket);
        temps_pop(&hcls);
        release_word(hcls.pocket);
    }
}

// An Override accessor of a property: each base class down the chain whose
// accessor of that property and role is Overridable gets an entry, so that
// its property reaches the override; none is AC0521, as for a method.
void build_accessor_overrides(temps_node* home) {
    static const char32_t* const roles[] = {U"get", U"set", U"shape"};
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        script_item& it = g_script.items[k];
        if (it.type != SI_PROPERTY || it.parent < 0 || !it.name.length) continue;
        if (g_script.items[it.parent].kind != NSF_CLASS) continue;
        temps_node hcls;
        temps_push(&hcls, add_ref(as_pocket(def_space(it.parent, home))));
        for (const char32_t* role : roles) {
            line_builder nb;
            nb.put(role).put(U"_");
            nb.put_ident(it.name);
            pocket* name = nb.done();
            temps_node hn;
            temps_push(&hn, name);
            const char32_t* t = static_cast<const char32_t*>(pocket_data(name));  // text32: wide
            uint64_t n = pocket_element_count(name);
            pocket* own = symbol_lookup_in_tree(as_pocket(pword(as_pocket(hcls.pocket), NS_TREE)), t, n, ET_WCHAR32, true);
            word fv = own && sn_class(own) == NC_FUNCTION && (own->flags & SN_OVERRIDE) ? sn_value(own) : 0;
            if (is_pocket_word(fv) && is_function_record(as_pocket(fv)) &&
                !enter_overrides(&hcls, &hn, record_header_flags(as_pocket(fv)) & SYNTAX_FLAGS))
                script_report(521, it.first, 0);
            temps_pop(&hn);
            release_word(hn.pocket);
        }
        temps_pop(&hcls);
        release_word(hcls.pocket);
    }
}

// The field's trigger entry in the class, when it has one: its function
// becomes the given one. Whether there was one.
bool replace_trigger_entry(temps_node* cls, text_span field, temps_node* function) {
    temps_node hname;
    temps_push(&hname, script_span_text(field));
    // read after the allocation: the heap may have moved
    word list = class_info_item(as_pocket(cls->pocket), CI_PROPERTIES);
    bool found = false;
    if (!is_pocket_word(list)) list = 0;
    uint64_t n = list ? pocket_element_count(as_pocket(list)) : 0;
    for (uint64_t i = 0; i < n && !found; i++) {
        word e = items_of(list)[i];
        if (!is_pocket_word(e) || !(oo_first_int(items_of(e)[3]) & MF_TRIGGER)) continue;
        if (!arrays_match(as_pocket(items_of(e)[0]), as_pocket(hname.pocket))) continue;
        store_counted(&items_of(e)[2], function->pocket);
        found = true;
    }
    temps_pop(&hname);
    release_word(hname.pocket);
    return found;
}

// A trigger function takes the assignment's news as its one argument, or
// none: one with a left argument, or an operator, is refused on the status
// output and left undefined. Whether it was refused.
bool trigger_refused(script_item& it, pocket* node) {
    if (!(it.flags & MF_TRIGGER)) return false;
    word fn = sn_value(node);
    if (!is_pocket_word(fn) || !is_function_record(as_pocket(fn))) return false;
    uint32_t h = record_header_flags(as_pocket(fn));
    const char* why = (h & (HF_LEFT_OPERAND | HF_RIGHT_OPERAND)) ? "An operator cannot act as a trigger function"
                      : (h & (HF_LEFT | HF_OPTIONAL_LEFT))       ? "A trigger function can only take a single argument"
                                                                 : nullptr;
    if (!why) return false;
    fprintf(stderr, "%s\n", why);
    fflush(stderr);
    symbol_expunge(node);
    it.flags &= ~MF_TRIGGER;
    return true;
}

// :Implements Trigger: each field named keeps the trigger function itself
// in its entry; an assignment to the field queues a call of it.
void build_triggers(temps_node* home) {
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        script_item& it = g_script.items[k];
        if (it.type != SI_FUNCTION || !(it.flags & MF_TRIGGER) || it.parent < 0) continue;
        temps_node hcls, hfn;
        temps_push(&hcls, add_ref(as_pocket(def_space(it.parent, home))));
        set_current_space(hcls.pocket);
        pocket* fnode = lookup_span(header_function_name(it, nullptr));
        word fn = sn_value(fnode);
        bool defined = sn_class(fnode) == NC_FUNCTION && is_pocket_word(fn) && is_function_record(as_pocket(fn));
        temps_push(&hfn, defined ? add_ref(as_pocket(fn)) : nullptr);
        uint32_t e = it.extra.at + it.extra.length, p = it.extra.at;
        while (defined && p < e) {
            while (p < e && (g_script.text[p] == U' ' || g_script.text[p] == U',')) p++;
            uint32_t q = p;
            while (q < e && g_script.text[q] != U' ' && g_script.text[q] != U',') q++;
            if (q == p) break;
            text_span field{p, q - p};
            p = q;
            temps_node hnone;
            temps_push(&hnone, nullptr);
            // a later trigger function for the field takes the earlier one's place
            if (!replace_trigger_entry(&hcls, field, &hfn)) add_property_entry(&hcls, field, &hnone, &hfn, MF_TRIGGER);
            // the field's own node carries the mark (an instance takes it along)
            set_current_space(hcls.pocket);
            pocket* node = lookup_span(field);
            node->flags = (node->flags & ~SN_PROPERTY_MARKS) | SN_NOT_BY_NAME;
            temps_pop(&hnone);
        }
        temps_pop(&hfn);
        release_word(hfn.pocket);
        temps_pop(&hcls);
        release_word(hcls.pocket);
    }
}


// The functions of a space: a nested vector of (name node, value) pairs, made
// while the space's tree is the current one.
pocket* space_functions(word space) {
    temps_node hs;
    temps_push(&hs, add_ref(as_pocket(space)));
    set_current_space(hs.pocket);
    uint64_t n = 0;
    for (pocket* p = symtree_next(nullptr); p; p = symtree_next(p))
        if (sn_class(p) == NC_FUNCTION || sn_class(p) == NC_OPERATOR) n++;
    pocket* v = pocket_alloc(ET_NESTED, 1, n);
    uint64_t k = 0;
    for (pocket* p = symtree_next(nullptr); p && k < n; p = symtree_next(p))
        if (sn_class(p) == NC_FUNCTION || sn_class(p) == NC_OPERATOR) items_of(v)[k++] = as_word(add_ref(p));
    temps_pop(&hs);
    release_word(hs.pocket);
    return v;
}

// The :Signature statements that do not read in the function of that name
// in the script the namespace was fixed from (the function's own text keeps
// the keyword alone). No allocation: the lines stay where they are.
uint64_t invalid_signatures(pocket* space, const char32_t* name, uint64_t len) {
    word src = class_info_item(space, CI_SOURCE);
    if (!is_pocket_word(src)) return 0;
    pocket* lines = as_pocket(items_of(src)[0]);
    if (pocket_kind_of(lines) != KIND_NESTED_ARRAY) return 0;
    int64_t first = oo_first_int_or_none(items_of(src)[1]), count = oo_first_int_or_none(items_of(src)[2]);
    uint64_t n = pocket_element_count(lines);
    uint64_t from = count > 0 && first >= 0 ? uint64_t(first) : 0;
    uint64_t to = count > 0 && first >= 0 ? std::min<uint64_t>(n, uint64_t(first + count)) : n;
    uint64_t bad = 0;
    bool inside = false, wanted = false;
    for (uint64_t i = from; i < to; i++) {
        word w = items_of(as_word(lines))[i];
        if (!is_pocket_word(w) || pocket_kind_of(as_pocket(w)) != KIND_SIMPLE_ARRAY) continue;
        uint32_t l = script_extra_line(as_pocket(w));
        if (l == UINT32_MAX) return bad;
        uint32_t k = 0, m = g_script.line_length[l];
        const char32_t* t = g_script.text + g_script.line_start[l];
        while (k < m && (t[k] == U' ' || t[k] == U'\t')) k++;
        if (k < m && t[k] == U'∇') {
            inside = !inside;
            wanted = false;
            if (inside) {
                script_item it{};
                it.first = l;
                text_span h = header_function_name(it, nullptr);
                wanted = h.length == len && !memcmp(g_script.text + h.at, name, len * sizeof(char32_t));
            }
            continue;
        }
        if (wanted) bad += script_signature_line_invalid(l);
    }
    return bad;
}

// A class fixed again whose new version derives, directly or through its
// bases, from the class it replaces would make its chain a ring (603).
void check_recursive_redefinitions(temps_node* home) {
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        const script_item& it = g_script.items[k];
        if (it.type != SI_OPEN || it.kind != NSF_CLASS || it.parent >= 0 || !it.name.length) continue;
        set_current_space(home->pocket);
        pocket* node = symbol_lookup(g_script.text + it.name.at, it.name.length, ET_WCHAR32, lookup_no_insert, 0);
        if (!node || sn_class(node) != NC_NAMESPACE) continue;
        pocket* old = space_of_ref(sn_value(node));
        pocket* fresh = as_pocket(def_space(int32_t(k), home));
        if (!old || old == fresh || !(ns_flags(old) & NSF_CLASS)) continue;
        int steps = 0;
        for (pocket* c = base_class_of(fresh); c && steps < MAX_SPACE_ANCESTORS; c = base_class_of(c), steps++)
            if (c == old) {
                script_report(603, it.close >= 0 ? g_script.items[it.close].first : it.first, 0);
                break;
            }
    }
}

// An include record (tag 0x5AB5): its link word the next record of its
// class level's list, its payload the namespace included (counted).
constexpr unsigned OO_INCLUDE_KIND = 0xAB;
constexpr int IR_SPACE = 5;

// The include record for the namespace that a level of the space holds.
pocket* include_record_for(pocket* space, pocket* ns) {
    for (pocket* l = oo_first_level(space); l; l = oo_level_next(l))
        for (word r = pword(l, LV_EXTRA); is_pocket_word(r); r = pword(as_pocket(r), 3))
            if (pword(as_pocket(r), IR_SPACE) == as_word(ns)) return as_pocket(r);
    return nullptr;
}

// A new record for the namespace in front of the class's own level's list.
void add_include_record(temps_node* hcls, temps_node* hns) {
    temps_node hr;
    temps_push(&hr, new_slots_frame(OO_INCLUDE_KIND, 1, 1));
    store_counted(&pword(as_pocket(hr.pocket), IR_SPACE), hns->pocket);
    pocket* own = oo_find_instance_class(as_pocket(hcls->pocket), as_pocket(hcls->pocket));
    if (own) {
        store_counted(&pword(as_pocket(hr.pocket), 3), pword(own, LV_EXTRA));
        own = oo_find_instance_class(as_pocket(hcls->pocket), as_pocket(hcls->pocket));
        store_counted(&pword(own, LV_EXTRA), hr.pocket);
    }
    temps_pop(&hr);
    release_word(hr.pocket);
}

// The member flags of a namespace's function that its attributes record
// keeps for the classes that include the namespace.
constexpr uint32_t INCLUDED_ROLE_FLAGS = MF_PUBLIC | MF_SHARED | MF_CONSTRUCTOR | MF_DESTRUCTOR | MF_TRIGGER;

// Copies every function and operator of the namespace into the class; a
// name the class already has is overwritten (557, a warning). Its
// :Signature statements are read again, each that does not read a problem
// (609). The number of problems.
uint64_t include_functions(temps_node* hcls, temps_node* hfrom, uint32_t line) {
    uint64_t problems = 0;
    temps_node hf;
    temps_push(&hf, space_functions(hfrom->pocket));
    push_space_frame();
    set_current_space(hcls->pocket);
    uint64_t n = pocket_element_count(as_pocket(hf.pocket));
    for (uint64_t i = 0; i < n; i++) {
        pocket* src = as_pocket(items_of(hf.pocket)[i]);
        pocket* node = lookup_node_name(new_symbol_node, src);
        src = as_pocket(items_of(hf.pocket)[i]);
        uint64_t len = 0;
        char32_t name[256];
        if (src->flags & SN_WIDE) {
            for (; sn_name(src)[len] && len < 255; len++) name[len] = sn_name(src)[len];
        } else {
            for (; reinterpret_cast<const uint8_t*>(sn_name(src))[len] && len < 255; len++)
                name[len] = reinterpret_cast<const uint8_t*>(sn_name(src))[len];
        }
        // a class that holds this very function already keeps its name
        if (sn_value(node) != sn_value(src)) {
            if (sn_class(node) != NC_UNDEFINED) script_report(557, line, 0, name, uint32_t(len));
            store_counted(&sn_value(node), sn_value(src));
            sn_set_class(node, sn_class(src));
            node->flags &= ~(SN_PUBLIC | SN_SHARED);
        }
        // the access and role its own statements give it hold in the class
        src = as_pocket(items_of(hf.pocket)[i]);
        pocket* fa = function_attributes_of(src);
        uint32_t role = fa ? uint32_t(pword(fa, FS_FLAGS)) : 0;
        if (role & INCLUDED_ROLE_FLAGS)
            if (pocket* mine = lookup_node_name(lookup_no_insert, src)) set_member_flags(mine, role);
        // the function was fixed outside this script: its :Signature
        // statements are read again, each that does not read an error
        bool defined = is_pocket_word(sn_value(src)) && is_function_record(as_pocket(sn_value(src)));
        for (uint64_t bad = defined ? invalid_signatures(as_pocket(hfrom->pocket), name, len) : 0; bad; bad--) {
            script_report(609, line, 0, name, uint32_t(len));
            problems++;
        }
    }
    pop_space_frame();
    temps_pop(&hf);
    release_word(hf.pocket);
    return problems;
}

// The class lists that an included namespace's functions add to: the
// constructors, and the property entries (its triggers only).
constexpr int INCLUDED_LISTS[2] = {CI_CONSTRUCTORS, CI_PROPERTIES};

bool is_included_entry(int which, word e) {
    return which == CI_CONSTRUCTORS || (oo_first_int(items_of(e)[3]) & MF_TRIGGER);
}

// The constructors and triggers that the namespace's functions declare hold
// in the class too: the class shares the namespace's entries, each once. A
// triggered field's node in the class carries the mark. The namespace's
// destructor is the class's when the class has none of its own.
void include_roles(temps_node* hcls, temps_node* hfrom) {
    word d = class_info_item(as_pocket(hfrom->pocket), CI_DESTRUCTOR);
    if (is_pocket_word(d) && !is_pocket_word(class_info_item(as_pocket(hcls->pocket), CI_DESTRUCTOR))) {
        class_info_store(&hcls->pocket, CI_DESTRUCTOR, d);
        ns_flags(as_pocket(hcls->pocket)) |= NSF_NEEDS_DESTRUCTOR;
    }
    for (int which : INCLUDED_LISTS) {
        word from = class_info_item(as_pocket(hfrom->pocket), which);
        uint64_t n = is_pocket_word(from) ? pocket_element_count(as_pocket(from)) : 0;
        for (uint64_t i = 0; i < n; i++) {
            from = class_info_item(as_pocket(hfrom->pocket), which);
            word e = items_of(from)[i];
            if (!is_included_entry(which, e)) continue;
            word mine = class_info_item(as_pocket(hcls->pocket), which);
            uint64_t m = is_pocket_word(mine) ? pocket_element_count(as_pocket(mine)) : 0;
            bool has = false;
            for (uint64_t j = 0; j < m && !has; j++) has = items_of(mine)[j] == e;
            if (has) continue;
            temps_node he, hl;
            temps_push(&he, add_ref(as_pocket(e)));
            temps_push(&hl, is_pocket_word(mine) ? add_ref(as_pocket(mine)) : nullptr);
            append_item(&hl.pocket, he.pocket);
            class_info_store(&hcls->pocket, which, hl.pocket);
            if (which == CI_PROPERTIES) {
                push_space_frame();
                set_current_space(hcls->pocket);
                pocket* node = lookup_name_array(new_symbol_node, as_pocket(items_of(he.pocket)[0]));
                node->flags = (node->flags & ~SN_PROPERTY_MARKS) | SN_NOT_BY_NAME;
                pop_space_frame();
            }
            temps_pop(&hl);
            release_word(hl.pocket);
            temps_pop(&he);
            release_word(he.pocket);
        }
    }
}

// The entries the class shares with the old namespace go (it was fixed
// again: the new one's come in through include_roles).
void drop_included_roles(temps_node* hcls, temps_node* hold) {
    word d = class_info_item(as_pocket(hold->pocket), CI_DESTRUCTOR);
    if (is_pocket_word(d) && class_info_item(as_pocket(hcls->pocket), CI_DESTRUCTOR) == d) {
        class_info_store(&hcls->pocket, CI_DESTRUCTOR, 0);
        ns_flags(as_pocket(hcls->pocket)) &= ~NSF_NEEDS_DESTRUCTOR;
    }
    for (int which : INCLUDED_LISTS) {
        word mine = class_info_item(as_pocket(hcls->pocket), which);
        word old = class_info_item(as_pocket(hold->pocket), which);
        uint64_t m = is_pocket_word(mine) ? pocket_element_count(as_pocket(mine)) : 0;
        uint64_t o = is_pocket_word(old) ? pocket_element_count(as_pocket(old)) : 0;
        auto shared = [&](word e) {
            for (uint64_t j = 0; j < o; j++)
                if (items_of(old)[j] == e) return true;
            return false;
        };
        uint64_t keep = 0;
        for (uint64_t j = 0; j < m; j++) keep += !shared(items_of(mine)[j]);
        if (keep == m) continue;
        temps_node hv;
        temps_push(&hv, keep ? pocket_alloc(ET_NESTED, 1, keep) : nullptr);
        mine = class_info_item(as_pocket(hcls->pocket), which);
        old = class_info_item(as_pocket(hold->pocket), which);
        for (uint64_t j = 0, k = 0; j < m && keep; j++)
            if (!shared(items_of(mine)[j])) items_of(hv.pocket)[k++] = as_word(add_ref(as_pocket(items_of(mine)[j])));
        class_info_store(&hcls->pocket, which, hv.pocket);
        temps_pop(&hv);
        release_word(hv.pocket);
    }
}

// :Include: the functions of the namespace named are copied into the class,
// once: a namespace the class already includes adds nothing.
void build_includes(temps_node* home) {
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        script_item& it = g_script.items[k];
        if (it.type != SI_INCLUDE || it.parent < 0 || !it.name.length) continue;
        temps_node hcls;
        temps_push(&hcls, add_ref(as_pocket(def_space(it.parent, home))));
        set_current_space(def_space(g_script.items[it.parent].parent, home));
        int64_t found = walk_path_text(g_script.text + it.name.at, it.name.length, 1, 0, nullptr, nullptr);
        pocket* from = found >= 0 ? current_space() : nullptr;
        if (!from || is_oo_space(from)) {
            script_report(556, it.first, 0);
            temps_pop(&hcls);
            release_word(hcls.pocket);
            continue;
        }
        ns_flags(from) |= NSF_INCLUDED;
        temps_node hfrom;
        temps_push(&hfrom, add_ref(from));
        it.flags = 0;
        if (!include_record_for(as_pocket(hcls.pocket), from)) {
            add_include_record(&hcls, &hfrom);
            include_functions(&hcls, &hfrom, it.first);
            include_roles(&hcls, &hfrom);
            it.flags = 1;   // its :Implements statements are checked once
        }
        set_current_space(hcls.pocket);
        temps_pop(&hfrom);
        release_word(hfrom.pocket);
        temps_pop(&hcls);
        release_word(hcls.pocket);
    }
}

// An included function's :Implements Method Interface.Member, checked in
// the class that includes it: the interface must be one the class
// implements and have the member; then the class lists the implementation
// and the function is a public instance member. False: a problem (counted,
// without a message).
bool recheck_included_implements(temps_node* hcls, pocket* fn_node) {
    pocket* a = function_attributes_of(fn_node);
    if (!a || !(pword(a, FS_FLAGS) & MF_METHOD) || !is_pocket_word(pword(a, FS_SLOT4))) return true;
    pocket* t = as_pocket(pword(a, FS_SLOT4));
    char32_t text[256];
    uint64_t n = std::min<uint64_t>(pocket_element_count(t), 255);
    for (uint64_t i = 0; i < n; i++)
        text[i] = pocket_type(t) == ET_WCHAR32   ? static_cast<uint32_t*>(pocket_data(t))[i]
                  : pocket_type(t) == ET_WCHAR16 ? static_cast<uint16_t*>(pocket_data(t))[i]
                                                 : static_cast<uint8_t*>(pocket_data(t))[i];
    uint64_t dot = n;
    while (dot > 0 && text[dot - 1] != U'.') dot--;
    if (dot < 2 || dot == n) return false;
    temps_node hf;
    temps_push(&hf, add_ref(fn_node));
    push_space_frame();
    pocket* cls = as_pocket(hcls->pocket);
    set_current_space(as_word(space_parent(cls) ? space_parent(cls) : cls));
    pocket* iface = walk_path_text(text, dot - 1, 1, 0, nullptr, nullptr) >= 0 ? current_space() : nullptr;
    pop_space_frame();
    bool listed = false;
    word list = class_info_item(as_pocket(hcls->pocket), CI_INTERFACES);
    uint64_t ni = is_pocket_word(list) ? pocket_element_count(as_pocket(list)) : 0;
    for (uint64_t i = 0; i < ni && iface; i++) listed |= items_of(list)[i] == as_word(iface);
    pocket* m = listed ? symbol_lookup_in_tree(as_pocket(pword(iface, NS_TREE)), text + dot, n - dot, ET_WCHAR32, true)
                       : nullptr;
    bool good = m && (sn_class(m) == NC_FUNCTION || sn_class(m) == NC_OPERATOR);
    if (good) {
        temps_node hi, hm, hn;
        temps_push(&hi, add_ref(iface));
        temps_push(&hm, add_ref(m));
        temps_push(&hn, add_ref(as_pocket(sn_value(as_pocket(hf.pocket)))));
        oo_impl_add(&hcls->pocket, hi.pocket, hm.pocket, hn.pocket);
        push_space_frame();
        set_current_space(hcls->pocket);
        pocket* mine = lookup_node_name(lookup_no_insert, as_pocket(hf.pocket));
        if (mine && sn_class(mine) == NC_FUNCTION) mine->flags = (mine->flags | SN_PUBLIC) & ~SN_SHARED;
        pop_space_frame();
        temps_release_above(&hi);
        temps_pop(&hi);
        release_word(hi.pocket);
    }
    temps_pop(&hf);
    release_word(hf.pocket);
    return good;
}

// The class's listed implementations by the function of that name go (the
// function included under it was replaced).
void drop_implementations_by(temps_node* hcls, pocket* name_node) {
    oo_impl_drop_function(&hcls->pocket, name_node);
}

// The :Implements statements of the functions each class includes, once the
// class knows its interfaces.
void check_included_implementations(temps_node* home) {
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        script_item& it = g_script.items[k];
        if (it.type != SI_INCLUDE || it.parent < 0 || !it.name.length || !it.flags) continue;
        temps_node hcls, hout;
        temps_push(&hcls, add_ref(as_pocket(def_space(it.parent, home))));
        // read before the space frame goes on top of the fix's frame
        temps_push(&hout, add_ref(as_pocket(def_space(g_script.items[it.parent].parent, home))));
        push_space_frame();
        set_current_space(hout.pocket);
        int64_t found = walk_path_text(g_script.text + it.name.at, it.name.length, 1, 0, nullptr, nullptr);
        pocket* from = found >= 0 ? current_space() : nullptr;
        pop_space_frame();
        temps_pop(&hout);
        release_word(hout.pocket);
        if (from && !is_oo_space(from)) {
            temps_node hf;
            temps_push(&hf, space_functions(as_word(from)));
            uint64_t n = pocket_element_count(as_pocket(hf.pocket));
            for (uint64_t i = 0; i < n; i++)
                if (!recheck_included_implements(&hcls, as_pocket(items_of(hf.pocket)[i]))) g_script.errors++;
            temps_pop(&hf);
            release_word(hf.pocket);
        }
        temps_pop(&hcls);
        release_word(hcls.pocket);
    }
}

// Each function of an interface a class implements must be a member of the
// class or of a base class (a warning).
void check_interfaces(temps_node* home) {
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        script_item& it = g_script.items[k];
        if (it.type != SI_OPEN || it.kind != NSF_CLASS) continue;
        temps_node hcls;
        temps_push(&hcls, add_ref(as_pocket(def_space(int32_t(k), home))));
        word list = class_info_item(as_pocket(hcls.pocket), CI_INTERFACES);
        uint64_t ni = is_pocket_word(list) ? pocket_element_count(as_pocket(list)) : 0;
        for (uint64_t i = 0; i < ni; i++) {
            list = class_info_item(as_pocket(hcls.pocket), CI_INTERFACES);
            temps_node hf;
            temps_push(&hf, space_functions(items_of(list)[i]));
            uint64_t n = pocket_element_count(as_pocket(hf.pocket));
            for (uint64_t j = 0; j < n; j++) {
                pocket* m = as_pocket(items_of(hf.pocket)[j]);
                // the code behind the interface's properties is no member to implement
                set_current_space(items_of(class_info_item(as_pocket(hcls.pocket), CI_INTERFACES))[i]);
                if (is_property_internal_name(m)) continue;
                bool wide = m->flags & SN_WIDE;
                uint64_t len = 0;
                char32_t name[256];
                for (; len < 255 && (wide ? sn_name(m)[len] : reinterpret_cast<const uint8_t*>(sn_name(m))[len]); len++)
                    name[len] = wide ? sn_name(m)[len] : reinterpret_cast<const uint8_t*>(sn_name(m))[len];
                list = class_info_item(as_pocket(hcls.pocket), CI_INTERFACES);
                bool has = oo_implementing_member(as_pocket(hcls.pocket), as_pocket(items_of(list)[i]), m) != nullptr ||
                           oo_implements_by_property(as_pocket(hcls.pocket), as_pocket(items_of(list)[i]), m);
                for (pocket* c = as_pocket(hcls.pocket); c && !has; c = base_class_of(c)) {
                    pocket* x = symbol_lookup_in_tree(as_pocket(pword(c, NS_TREE)), sn_name(m), len,
                                                      wide ? ET_WCHAR16 : ET_WCHAR8, true);
                    has = x && (sn_class(x) == NC_FUNCTION || sn_class(x) == NC_OPERATOR);
                }
                // a property of the same name answers the interface's
                for (pocket* c = as_pocket(hcls.pocket); c && !has; c = base_class_of(c)) {
                    word props = class_info_item(c, CI_PROPERTIES);
                    uint64_t np = is_pocket_word(props) ? pocket_element_count(as_pocket(props)) : 0;
                    for (uint64_t q = 0; q < np && !has; q++) {
                        word e = items_of(props)[q];
                        has = !(oo_first_int(items_of(e)[3]) & MF_TRIGGER) && same_name(as_pocket(items_of(e)[0]), m);
                    }
                }
                if (!has) {
                    // the warning names the member as Interface.Member, the
                    // interface by its path less the root's "#."
                    pocket* iface = as_pocket(items_of(class_info_item(as_pocket(hcls.pocket), CI_INTERFACES))[i]);
                    char16_t path[512];
                    uint64_t pl = space_path_length(iface);
                    char32_t full[768];
                    uint64_t fl = 0;
                    if (pl < 512) {
                        write_space_path(iface, path + pl);
                        uint64_t from = pl > 2 && path[0] == u'#' && path[1] == u'.' ? 2 : 0;
                        for (uint64_t c = from; c < pl; c++) full[fl++] = path[c];
                        full[fl++] = U'.';
                    }
                    for (uint64_t c = 0; c < len; c++) full[fl++] = name[c];
                    script_report(608, it.first, 0, full, uint32_t(fl));
                }
            }
            temps_pop(&hf);
            release_word(hf.pocket);
        }
        temps_pop(&hcls);
        release_word(hcls.pocket);
    }
}

// The definitions and members, made from the items (no APL runs here).
}  // namespace

// A member function's attributes record: its member flags, the argument
// text of its :Base call and the names its :Implements statement gives.
void oo_fix::attach_attributes(temps_node* hnode, const script_item& it, uint32_t flags) {
    temps_node ha;
    temps_push(&ha, alloc_function_attributes());
    pword(as_pocket(ha.pocket), FS_FLAGS) = flags;
    if ((flags & MF_BASE_CALL) && it.extra.length) {
        pocket* t = script_span_text(it.extra);
        pword(as_pocket(ha.pocket), FS_SLOT1) = as_word(t);
    }
    text_span named = (flags & MF_TRIGGER) ? it.extra : it.implements;
    if (named.length) {
        pocket* t = script_span_text(named);
        pword(as_pocket(ha.pocket), FS_SLOT4) = as_word(t);
    }
    function_attributes_set(as_pocket(hnode->pocket), ha.pocket);
    temps_pop(&ha);
    release_word(ha.pocket);
}

namespace {

// One outline entry for each definition and function of the script, kept
// with the source of every definition, so that a function's lines can be
// found in the script again.
void record_outline(temps_node* home) {
    temps_node hl;
    temps_push(&hl, nullptr);
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        script_item& it = g_script.items[k];
        unsigned kind;
        uint32_t flags = 0;
        if (it.type == SI_OPEN) kind = it.kind == NSF_CLASS ? OK_CLASS : it.kind == NSF_INTERFACE ? OK_INTERFACE : OK_NAMESPACE;
        else if (it.type == SI_FUNCTION) kind = OK_FUNCTION, flags = it.kind == 1 ? MF_PROPERTY_GET | MF_PROPERTY_SET : it.flags;
        else if (it.type == SI_DFN) kind = OK_DFN, flags = it.flags;
        else continue;
        temps_node hn;
        temps_push(&hn, nullptr);
        if (it.type == SI_OPEN) {
            word ns = items_of(of_ref(fix_frame(), FX_DEFS))[k];
            word n = is_pocket_word(ns) ? pword(as_pocket(ns), NS_NAME) : 0;
            if (is_pocket_word(n)) hn.pocket = as_word(add_ref(as_pocket(n)));
        } else {
            set_current_space(def_space(it.parent, home));
            text_span name = it.type == SI_FUNCTION ? header_function_name(it, nullptr) : it.name;
            pocket* n = name.length ? symbol_lookup(g_script.text + name.at, name.length, ET_WCHAR32, lookup_no_insert, 0)
                                    : nullptr;
            if (n) hn.pocket = as_word(add_ref(n));
        }
        pocket* e = outline_entry_new(&hn.pocket, it.first, it.last, kind);
        unsigned level = 0;
        for (int32_t p = it.parent; p >= 0; p = g_script.items[p].parent) level++;
        pword(e, OE_LEVEL) = level;
        pword(e, OE_FLAGS) = flags;
        outline_insert_sorted(&hl.pocket, e);
        temps_pop(&hn);
        release_word(hn.pocket);
    }
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        if (g_script.items[k].type != SI_OPEN) continue;
        word ns = items_of(of_ref(fix_frame(), FX_DEFS))[k];
        word src = is_pocket_word(ns) ? class_info_item(as_pocket(ns), CI_SOURCE) : 0;
        if (!is_pocket_word(src) || pocket_element_count(as_pocket(src)) < 4) continue;
        store_counted(&items_of(src)[3], hl.pocket);
    }
    temps_pop(&hl);
    release_word(hl.pocket);
}

void build_definitions(temps_node* home, int mode) {
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        script_item& it = g_script.items[k];
        switch (it.type) {
            case SI_OPEN: {
                set_current_space(def_space(it.parent, home));
                pocket* node = it.name.length ? lookup_span(it.name) : nullptr;
                temps_node hn;
                temps_push(&hn, node ? add_ref(node) : nullptr);
                pocket* ns = new_namespace(nullptr);
                temps_node hs;
                temps_push(&hs, ns);
                ns_flags(ns) |= it.kind;
                if (it.kind && !(it.flags & MF_PUBLIC)) ns_flags(ns) |= 0x10000000;
                if (it.kind) oo_make_own_level(&hs.pocket);
                ns = as_pocket(hs.pocket);
                store_counted(&items_of(of_ref(fix_frame(), FX_DEFS))[k], hs.pocket);
                if (hn.pocket) {
                    bool nested = it.parent >= 0;
                    space_import_symbol(as_pocket(hs.pocket), as_pocket(hn.pocket), nested);
                    if (nested) {
                        node = as_pocket(hn.pocket);
                        if (it.kind && !(it.flags & MF_PUBLIC)) node->flags &= ~SN_PUBLIC;
                        else node->flags |= SN_PUBLIC;
                    }
                }
                // the source: the whole script, or for a nested definition (and
                // one of several) its own lines
                bool own = it.parent >= 0 || (mode & FIX_SEVERAL);
                pocket* first = int_scalar(own ? it.first : 0);
                temps_node h1;
                temps_push(&h1, first);
                pocket* count = int_scalar(own ? it.last - it.first + 1 : 0);
                temps_node h2;
                temps_push(&h2, count);
                temps_node hsrc;
                temps_push(&hsrc, add_ref(as_pocket(of_ref(fix_frame(), FX_SOURCE))));
                // (lines first count outline): the outline comes when every
                // definition of the script is made
                pocket* src = nested_of({&hsrc, &h1, &h2, nullptr});
                temps_pop(&hsrc);
                release_word(hsrc.pocket);
                temps_node h3;
                temps_push(&h3, src);
                class_info_store(&hs.pocket, CI_SOURCE, h3.pocket);
                temps_pop(&h3);
                release_word(h3.pocket);
                if (it.pragma_file.length) {
                    // the file a line-end pragma named
                    temps_node hp;
                    temps_push(&hp, script_span_text(it.pragma_file));
                    class_info_store(&hs.pocket, CI_PRAGMA_FILE, hp.pocket);
                    temps_pop(&hp);
                    release_word(hp.pocket);
                }
                temps_pop(&h2);
                release_word(h2.pocket);
                temps_pop(&h1);
                release_word(h1.pocket);
                bool keep_old = (mode & FIX_REQUIRED) && it.parent < 0 && hn.pocket &&
                                sn_class(as_pocket(hn.pocket)) != NC_UNDEFINED;
                if (keep_old)
                    script_report(616, it.first, 0, g_script.text + it.name.at, it.name.length);
                if (it.parent < 0 && hn.pocket && !keep_old) {
                    pocket* name = script_span_text(it.name);
                    temps_node hname;
                    temps_push(&hname, name);
                    pocket* b = nested_of({home, &hname, &hs});
                    temps_node hb;
                    temps_push(&hb, b);
                    append_to_frame(FX_BINDS, hb.pocket);
                    temps_pop(&hb);
                    release_word(hb.pocket);
                    temps_pop(&hname);
                    release_word(hname.pocket);
                }
                if (it.parent < 0 || (mode & FIX_SEVERAL)) {
                    pocket* nm = it.name.length ? script_span_text(it.name) : add_ref(shared_empty_char());
                    temps_node hname;
                    temps_push(&hname, nm);
                    if (it.parent < 0) append_to_frame(FX_NAMES, hname.pocket);
                    temps_pop(&hname);
                    release_word(hname.pocket);
                }
                set_current_space(hs.pocket);
                script_apply_usings(it.first);
                temps_pop(&hs);
                release_word(hs.pocket);
                temps_pop(&hn);
                release_word(hn.pocket);
                break;
            }
            case SI_FUNCTION: {
                if (it.kind == 1) break;  // a property's accessor
                set_current_space(def_space(it.parent, home));
                if (it.last >= g_script.lines) break;
                if (it.flags & MF_TRIGGER) script_check_trigger_targets(it);
                pocket* node = fix_bound(del_function_lines(it));
                if (!node) {
                    script_report(537, it.first, 0);
                    break;
                }
                if (trigger_refused(it, node)) break;
                word fn = sn_value(node);
                if (!is_pocket_word(fn) || script_dfn_between_dels(it, fn)) break;
                temps_node hnode;
                temps_push(&hnode, add_ref(node));
                {
                    // the function remembers where its lines lie in the script
                    temps_node hfn, hsrc;
                    temps_push(&hfn, add_ref(as_pocket(fn)));
                    temps_push(&hsrc, add_ref(as_pocket(of_ref(fix_frame(), FX_SOURCE))));
                    source_ref_set(&hfn.pocket, &hsrc.pocket, it.first, it.last - it.first + 1);
                    temps_pop(&hsrc);
                    release_word(hsrc.pocket);
                    temps_pop(&hfn);
                    release_word(hfn.pocket);
                }
                if (it.parent < 0) {
                    pocket* nm = symbol_name_vector(as_pocket(hnode.pocket));
                    temps_node hname;
                    temps_push(&hname, nm);
                    append_to_frame(FX_NAMES, hname.pocket);
                    temps_pop(&hname);
                    release_word(hname.pocket);
                }
                node = as_pocket(hnode.pocket);
                uint32_t flags = it.flags;
                pocket* space = current_space();
                if (ns_flags(space) & NSF_INTERFACE) flags = (flags | 0x8021) & ~MF_SHARED;
                if (flags & MF_DESTRUCTOR) flags = (flags | MF_INSTANCE) & ~MF_SHARED;
                if (is_oo_space(space)) {
                    set_member_flags(node, flags);
                    attach_attributes(&hnode, it, flags);
                    node = as_pocket(hnode.pocket);
                } else if (it.implements.length || (flags & INCLUDED_ROLE_FLAGS)) {
                    // checked and taken in each class that includes the namespace
                    attach_attributes(&hnode, it, flags | (it.implements.length ? MF_METHOD : 0));
                    node = as_pocket(hnode.pocket);
                }
                check_member(it, as_pocket(sn_value(node)));
                if (flags & (MF_CONSTRUCTOR | MF_DESTRUCTOR)) {
                    temps_node hsp;
                    temps_push(&hsp, add_ref(current_space()));
                    if (flags & MF_DESTRUCTOR) {
                        // a destructor takes no argument: the machine calls it
                        // through its monadic caller
                        pocket* w = niladic_caller(as_pocket(hnode.pocket));
                        temps_node hw;
                        temps_push(&hw, w);
                        class_info_store(&hsp.pocket, CI_DESTRUCTOR,
                                         hw.pocket ? hw.pocket : sn_value(as_pocket(hnode.pocket)));
                        temps_pop(&hw);
                        release_word(hw.pocket);
                        // a plain namespace keeps it for the classes that include it
                        if (is_oo_space(as_pocket(hsp.pocket))) ns_flags(as_pocket(hsp.pocket)) |= NSF_NEEDS_DESTRUCTOR;
                    } else {
                        // ":Base" with no text calls the base with no argument
                        pocket* base =
                            (flags & MF_BASE_CALL) && it.extra.length ? base_argument_function(it) : nullptr;
                        temps_node hbase;
                        temps_push(&hbase, base ? base : add_ref(shared_zero()));
                        temps_node hfn;
                        temps_push(&hfn, add_ref(as_pocket(sn_value(as_pocket(hnode.pocket)))));
                        if (header_arity(it) < 0) {
                            // a niladic call comes back to the walk that made it:
                            // the machine calls it through a monadic function
                            pocket* w = niladic_caller(as_pocket(hnode.pocket));
                            if (w) {
                                release_word(hfn.pocket);
                                hfn.pocket = as_word(w);
                            }
                        }
                        temps_node har;
                        temps_push(&har, int_scalar(header_arity(it)));
                        pocket* pair = nested_of({&hfn, &hbase, &har});
                        temps_pop(&har);
                        release_word(har.pocket);
                        temps_pop(&hfn);
                        release_word(hfn.pocket);
                        temps_node hp;
                        temps_push(&hp, pair);
                        word list = class_info_item(as_pocket(hsp.pocket), CI_CONSTRUCTORS);
                        temps_node hl;
                        temps_push(&hl, is_pocket_word(list) ? add_ref(as_pocket(list)) : nullptr);
                        append_item(&hl.pocket, hp.pocket);
                        class_info_store(&hsp.pocket, CI_CONSTRUCTORS, hl.pocket);
                        temps_pop(&hl);
                        release_word(hl.pocket);
                        temps_pop(&hp);
                        release_word(hp.pocket);
                        temps_pop(&hbase);
                        release_word(hbase.pocket);
                    }
                    temps_pop(&hsp);
                    release_word(hsp.pocket);
                }
                temps_pop(&hnode);
                release_word(hnode.pocket);
                break;
            }
            case SI_DFN: {
                set_current_space(def_space(it.parent, home));
                pocket* node = fix_bound(script_lines_vector(it.first, it.last));
                if (!node && it.first == it.last && it.parent >= 0) {
                    // a one-line dfn the tokeniser reads as an idiom ({⍵})
                    // is no definition text: its assignment runs at fix time
                    temps_node hs;
                    temps_push(&hs, add_ref(as_pocket(def_space(it.parent, home))));
                    add_job(JOB_STATEMENT, &hs, script_line_text(it.first), {}, it.first);
                    temps_pop(&hs);
                    release_word(hs.pocket);
                    break;
                }
                if (!node) {
                    script_report(537, it.first, 0);
                    break;
                }
                node->flags &= ~SN_PUBLIC;
                if (it.parent < 0) {
                    pocket* nm = script_span_text(it.name);
                    temps_node hname;
                    temps_push(&hname, nm);
                    append_to_frame(FX_NAMES, hname.pocket);
                    temps_pop(&hname);
                    release_word(hname.pocket);
                }
                break;
            }
            case SI_FIELD: {
                if (!it.name.length || it.parent < 0) break;
                temps_node hcls;
                temps_push(&hcls, add_ref(as_pocket(def_space(it.parent, home))));
                set_current_space(hcls.pocket);
                pocket* node = lookup_span(it.name);
                if (sn_class(node) != NC_UNDEFINED && sn_class(node) != NC_VARIABLE) {
                    script_report(536, it.first, 0, g_script.text + it.name.at, it.name.length);
                    temps_pop(&hcls);
                    release_word(hcls.pocket);
                    break;
                }
                set_member_flags(node, it.flags);
                if (it.flags & MF_SHARED) {
                    if (it.init.length) add_job(JOB_SHARED_FIELD, &hcls, script_span_text(it.init), it.name, it.first);
                    temps_pop(&hcls);
                    release_word(hcls.pocket);
                    break;
                }
                temps_node hnode;
                temps_push(&hnode, add_ref(node));
                // seen from the class, an instance field is a definition only
                pocket* ph = alloc_ref_pocket(9, PH_FIELD_DEF);
                pword(ph, FD_FLAGS) = it.flags;
                temps_node hph;
                temps_push(&hph, ph);
                node = as_pocket(hnode.pocket);
                store_counted(&sn_value(node), hph.pocket);
                sn_set_class(node, NC_VARIABLE);
                temps_pop(&hph);
                release_word(hph.pocket);
                temps_pop(&hnode);
                release_word(hnode.pocket);
                if (it.init.length) add_job(JOB_INSTANCE_FIELD, &hcls, script_span_text(it.init), it.name, it.first);
                temps_pop(&hcls);
                release_word(hcls.pocket);
                break;
            }
            case SI_ATTRIBUTE: {
                // the type must name a class (or a type ⎕USING reaches); the
                // field values are worked out with the statements
                check_signature_type(it.name, it.parent, home, it.first);
                temps_node hs;
                temps_push(&hs, add_ref(as_pocket(def_space(it.parent, home))));
                // an attribute stated inside a function belongs to the function
                text_span member = it.kind ? header_function_name(g_script.items[it.kind - 1], nullptr) : text_span{};
                add_job(JOB_ATTRIBUTE, &hs, script_span_text(it.init), it.name, it.first, it.extra, member);
                temps_pop(&hs);
                release_word(hs.pocket);
                break;
            }
            case SI_STATEMENT: {
                temps_node hs;
                temps_push(&hs, add_ref(as_pocket(def_space(it.parent, home))));
                add_job(JOB_STATEMENT, &hs, script_line_text(it.first), {}, it.first);
                temps_pop(&hs);
                release_word(hs.pocket);
                break;
            }
            default: break;
        }
    }
    build_properties(home);
    build_triggers(home);
    build_includes(home);
    resolve_bases(home);
    check_recursive_redefinitions(home);
    build_implementations(home);
    build_property_implementations(home);
    build_overrides(home);
    build_accessor_overrides(home);
    check_included_implementations(home);
    check_interfaces(home);
    build_signatures(home);
    record_outline(home);
}

// A finished :Attribute: a record (type, field values, target, none) put in
// front of the definition's attribute list, so the newest comes first.
void attribute_done(pocket* job, word value) {
    temps_node hj, hv;
    temps_push(&hj, add_ref(job));
    temps_push(&hv, is_pocket_word(value) ? add_ref(as_pocket(value)) : nullptr);
    pocket* v = as_pocket(hv.pocket);
    if (v && is_simple_char_array(v) && pocket_rank(v) == 1) {
        // a simple character vector is one value: enclosed
        pocket* e = pocket_alloc(ET_NESTED, 0, 1);
        items_of(e)[0] = hv.pocket;   // the count moves in
        hv.pocket = as_word(e);
    }
    temps_node hr;
    temps_push(&hr, new_slots_frame(OO_ATTRIBUTE_KIND, 4, 4));
    pocket* r = as_pocket(hr.pocket);
    job = as_pocket(hj.pocket);
    store_counted(&pword(r, AR_TYPE), items_of(job)[3]);
    store_counted(&pword(r, AR_VALUES), hv.pocket);
    store_counted(&pword(r, AR_TARGET), items_of(job)[5]);
    temps_node hs;
    temps_push(&hs, add_ref(as_pocket(items_of(job)[0])));
    if (pocket_element_count(job) > 6) {
        // a function's: in front of its attributes record's list
        push_space_frame();
        set_current_space(hs.pocket);
        pocket* node = lookup_name_array(lookup_no_insert, as_pocket(items_of(hj.pocket)[6]));
        if (node && function_attributes_slot(node)) {
            temps_node hn;
            temps_push(&hn, add_ref(node));
            if (!function_attributes_of(as_pocket(hn.pocket))) {
                temps_node ha;
                temps_push(&ha, alloc_function_attributes());
                function_attributes_set(as_pocket(hn.pocket), ha.pocket);
                temps_pop(&ha);
                release_word(ha.pocket);
            }
            pocket* fa = function_attributes_of(as_pocket(hn.pocket));
            store_counted(&pword(as_pocket(hr.pocket), 3), pword(fa, FS_SLOT3));
            store_counted(&pword(function_attributes_of(as_pocket(hn.pocket)), FS_SLOT3), hr.pocket);
            temps_pop(&hn);
            release_word(hn.pocket);
        }
        pop_space_frame();
    } else {
        store_counted(&pword(r, 3), class_info_item(as_pocket(hs.pocket), CI_ATTRIBUTES));
        class_info_store(&hs.pocket, CI_ATTRIBUTES, hr.pocket);
    }
    temps_pop(&hs);
    release_word(hs.pocket);
    temps_pop(&hr);
    release_word(hr.pocket);
    temps_pop(&hv);
    release_word(hv.pocket);
    temps_pop(&hj);
    release_word(hj.pocket);
}

// Stores the value of a finished job.
void job_done(pocket* job, word value) {
    int64_t kind = oo_first_int_or_none(items_of(job)[2]);
    if (kind == JOB_STATEMENT || kind == JOB_REQUIRE) return;
    if (kind == JOB_ATTRIBUTE) {
        attribute_done(job, value);
        return;
    }
    temps_node hv, hj;
    temps_push(&hv, add_ref(as_pocket(value)));
    temps_push(&hj, add_ref(job));
    push_space_frame();
    set_current_space(items_of(hj.pocket)[0]);
    pocket* name = as_pocket(items_of(hj.pocket)[3]);
    if (kind == JOB_SHARED_FIELD) {
        pocket* node = lookup_text_array(name);
        store_counted(&sn_value(node), hv.pocket);
        if (sn_class(node) == NC_UNDEFINED) sn_set_class(node, is_space_value(hv.pocket) ? NC_NAMESPACE : NC_VARIABLE);
    } else {
        // the initial value of an instance field: its definition keeps it
        pocket* node = lookup_name_array(lookup_no_insert, name);
        if (node && is_pocket_word(sn_value(node)) && pocket_kind_of(as_pocket(sn_value(node))) == KIND_PLACEHOLDER &&
            placeholder_subtype(as_pocket(sn_value(node))) == PH_FIELD_DEF)
            store_counted(&pword(as_pocket(sn_value(node)), FD_VALUE), hv.pocket);
    }
    pop_space_frame();
    temps_pop(&hj);
    release_word(hj.pocket);
    temps_pop(&hv);
    release_word(hv.pocket);
}

const char32_t* error_name(int64_t en) {
    switch (en) {
        case 1: return U"WS FULL";
        case 2: return U"SYNTAX ERROR";
        case 3: return U"INDEX ERROR";
        case 4: return U"RANK ERROR";
        case 5: return U"LENGTH ERROR";
        case 6: return U"VALUE ERROR";
        case 10: return U"LIMIT ERROR";
        case 11: return U"DOMAIN ERROR";
        case 16: return U"NONCE ERROR";
        default: return U"ERROR";
    }
}

// Binds the outermost definitions and leaves the result.
void finish_fix() {
    pocket* f = fix_frame();
    uint64_t errors = of_plain(f, FXP_ERRORS);
    int mode = int(of_plain(f, FXP_MODE));
    if (errors) {
        if (!of_plain(f, FXP_QUIET))
            fprintf(stderr, "Complete: %ju error%s.\n", uintmax_t(errors), errors > 1 ? "s" : ""), fflush(stderr);
        result_expected = uint8_t(of_plain(f, FXP_RESULT_EXPECTED));
        if (of_ref(f, FX_CODE) == code_register.pocket && code_register.cursor)
            code_register.cursor = cursor_from_offset(code_register.pocket, of_plain(f, FXP_CURSOR));
        operator_frame_pop();
        pop_space_frame();
        signal_error(ERR_DOMAIN, 103, 0, "oo_fix", __LINE__);
    }
    if (!(mode & FIX_NO_BIND)) {
        word binds = of_ref(fix_frame(), FX_BINDS);
        uint64_t n = is_pocket_word(binds) ? pocket_element_count(as_pocket(binds)) : 0;
        for (uint64_t i = 0; i < n; i++) {
            pocket* b = as_pocket(items_of(of_ref(fix_frame(), FX_BINDS))[i]);
            set_current_space(items_of(b)[0]);
            b = as_pocket(items_of(of_ref(fix_frame(), FX_BINDS))[i]);
            pocket* node = lookup_text_array(as_pocket(items_of(b)[1]));
            b = as_pocket(items_of(of_ref(fix_frame(), FX_BINDS))[i]);
            pocket* ns = as_pocket(items_of(b)[2]);
            unsigned c = sn_class(node);
            // after a call that may move pockets, the binding is read again
            auto reload = [&] {
                b = as_pocket(items_of(of_ref(fix_frame(), FX_BINDS))[i]);
                ns = as_pocket(items_of(b)[2]);
                set_current_space(items_of(b)[0]);
                b = as_pocket(items_of(of_ref(fix_frame(), FX_BINDS))[i]);
                node = lookup_text_array(as_pocket(items_of(b)[1]));
                b = as_pocket(items_of(of_ref(fix_frame(), FX_BINDS))[i]);
                ns = as_pocket(items_of(b)[2]);
            };
            // a class fixed again replaces the old one everywhere
            pocket* old = c == NC_NAMESPACE ? space_of_ref(sn_value(node)) : nullptr;
            if (old && old != ns && is_namespace_pocket(old) && (ns_flags(old) & NSF_INCLUDED) && !is_oo_space(old) &&
                !is_oo_space(ns)) {
                oo_refresh_includes(old, ns);
                reload();
                old = nullptr;
            }
            if (old && old != ns && is_namespace_pocket(old) && (ns_flags(old) & NSF_CLASS) && (ns_flags(ns) & NSF_CLASS)) {
                oo_replace_class(old, ns);
                reload();
            }
            if (c != NC_UNDEFINED && c != NC_NAMESPACE && c != NC_SPACE_LIKE && c != NC_VARIABLE) {
                // the name holds a function: the definition cannot take it
                of_plain(fix_frame(), FXP_ERRORS)++;
                continue;
            }
            store_counted(&sn_value(node), as_word(ns));
            sn_set_class(node, NC_NAMESPACE);
            if (ns_flags(ns) & 0x10000000) node->flags &= ~SN_PUBLIC;
            else node->flags |= SN_PUBLIC;
        }
        // problems found while binding (a name that holds a function, an
        // included function that no longer fits a class that includes it)
        // fail the fix like any other; what was bound stays
        f = fix_frame();
        if (uint64_t late = of_plain(f, FXP_ERRORS)) {
            if (!of_plain(f, FXP_QUIET))
                fprintf(stderr, "Complete: %ju error%s.\n", uintmax_t(late), late > 1 ? "s" : ""), fflush(stderr);
            result_expected = uint8_t(of_plain(f, FXP_RESULT_EXPECTED));
            operator_frame_pop();
            pop_space_frame();
            signal_error(ERR_DOMAIN, 103, 0, "oo_fix", __LINE__);
        }
    }
    f = fix_frame();
    temps_node hr;
    temps_push(&hr, nullptr);
    if (mode & FIX_SEVERAL) {
        // newest first: the object fixed last leads
        word names = of_ref(f, FX_NAMES);
        if (is_pocket_word(names)) {
            uint64_t n = pocket_element_count(as_pocket(names));
            pocket* r = pocket_alloc(ET_NESTED, 1, n);
            names = of_ref(fix_frame(), FX_NAMES);
            for (uint64_t i = 0; i < n; i++) items_of(r)[i] = as_word(add_ref(as_pocket(items_of(names)[n - 1 - i])));
            hr.pocket = as_word(r);
        }
        if (!hr.pocket) {
            pocket* e = pocket_alloc(ET_NESTED, 1, 0);
            items_of(e)[0] = as_word(add_ref(shared_empty_char()));
            hr.pocket = as_word(e);
        }
    } else {
        word defs = of_ref(f, FX_DEFS);
        uint64_t n = pocket_element_count(as_pocket(defs));
        for (uint64_t i = 0; i < n && !hr.pocket; i++)
            if (is_pocket_word(items_of(defs)[i])) hr.pocket = as_word(add_ref(as_pocket(items_of(defs)[i])));
    }
    f = fix_frame();
    bool wanted = of_plain(f, FXP_WANTED);
    result_expected = uint8_t(of_plain(f, FXP_RESULT_EXPECTED));
    temps_pop(&hr);
    operator_frame_pop();
    pop_space_frame();
    release_register(Larg);
    release_register(Rarg);
    release_slot(&PFUNCTION);
    if (hr.pocket && wanted) set_result(as_pocket(hr.pocket));
    else release_word(hr.pocket);
}

// Runs the jobs from the frame's index; returns when all are done (the fix
// is then finished) or never, when a job went through the machine.
void fix_after_requires();
void fix_definitions_and_run();

void run_jobs(int returned) {
    for (;;) {
        pocket* f = fix_frame();
        if (returned) {
            // the runner's value: (1 value) or (0 error number)
            returned = 0;
            g_next_fix_required = 0;
            temps_node hv;
            temps_push(&hv, nullptr);
            hv.pocket = Rslt.pocket;
            Rslt.pocket = 0;
            Rslt.accessor = 0;
            release_register(Larg);
            release_register(Rarg);
            f = fix_frame();
            uint64_t k = of_plain(f, FXP_INDEX);
            pocket* job = as_pocket(items_of(of_ref(f, FX_JOBS))[k]);
            pocket* r = as_pocket(hv.pocket);
            bool ok = is_pocket_word(hv.pocket) && pocket_is_array(r) && pocket_element_count(r) == 2 &&
                      oo_first_int_or_none(pocket_kind_of(r) == KIND_NESTED_ARRAY ? items_of(r)[0] : hv.pocket) == 1;
            if (ok) {
                // the value: the runner's second item (a scalar in a simple result)
                temps_node hval, hjob;
                temps_push(&hjob, add_ref(job));
                temps_push(&hval, nullptr);
                array_item_at(&hval.pocket, as_pocket(hv.pocket), 1);
                job_done(as_pocket(hjob.pocket), hval.pocket);
                temps_pop(&hval);
                release_word(hval.pocket);
                temps_pop(&hjob);
                release_word(hjob.pocket);
            } else {
                int64_t kind = oo_first_int_or_none(items_of(job)[2]);
                int64_t en = pocket_kind_of(r) == KIND_SIMPLE_ARRAY && pocket_type(r) != ET_NESTED
                                 ? (pocket_type(r) == ET_INT8 ? static_cast<int8_t*>(pocket_data(r))[1]
                                    : pocket_type(r) == ET_INT16 ? static_cast<int16_t*>(pocket_data(r))[1]
                                    : pocket_type(r) == ET_INT32 ? static_cast<int32_t*>(pocket_data(r))[1]
                                                                 : 0)
                                 : 0;
                uint32_t line = uint32_t(oo_first_int_or_none(items_of(job)[4]));
                // the script text is read again: a fix run by a statement used it
                script_load(as_pocket(of_ref(fix_frame(), FX_SOURCE)));
                g_script.quiet = int(of_plain(fix_frame(), FXP_QUIET));
                const char32_t* en_text = error_name(en);
                uint32_t en_length = 0;
                while (en_text[en_length]) en_length++;
                if (kind == JOB_STATEMENT || kind == JOB_ATTRIBUTE) script_report(505, line, 0, en_text, en_length);
                else if (kind == JOB_REQUIRE) script_report(614, line, 0);
                else script_report(540, line, 0);
                of_plain(fix_frame(), FXP_ERRORS)++;
            }
            temps_pop(&hv);
            release_word(hv.pocket);
            f = fix_frame();
            of_plain(f, FXP_INDEX)++;
        }
        f = fix_frame();
        word jobs = of_ref(f, FX_JOBS);
        uint64_t k = of_plain(f, FXP_INDEX);
        if (!is_pocket_word(jobs) || k >= pocket_element_count(as_pocket(jobs))) break;
        // one job: ⍺ 1 when the value is wanted, ⍵ the text, in the namespace
        pocket* job = as_pocket(items_of(jobs)[k]);
        if (oo_first_int_or_none(items_of(job)[2]) == JOB_ATTRIBUTE && !pocket_element_count(as_pocket(items_of(job)[1]))) {
            // an attribute without field values: nothing to run
            attribute_done(job, 0);
            of_plain(fix_frame(), FXP_INDEX)++;
            continue;
        }
        set_current_space(items_of(job)[0]);
        job = as_pocket(items_of(of_ref(fix_frame(), FX_JOBS))[k]);
        release_register(Larg);
        release_register(Rarg);
        int64_t job_kind = oo_first_int_or_none(items_of(job)[2]);
        g_next_fix_required = job_kind == JOB_REQUIRE;
        Larg.pocket = as_word(int_scalar(job_kind != JOB_STATEMENT && job_kind != JOB_REQUIRE));
        job = as_pocket(items_of(of_ref(fix_frame(), FX_JOBS))[k]);
        Rarg.pocket = as_word(add_ref(as_pocket(items_of(job)[1])));
        release_slot(&PFUNCTION);
        PFUNCTION = as_word(add_ref(as_pocket(of_ref(fix_frame(), FX_RUNNER))));
        result_expected = 1;
        returned = 1;
        apply_function(0);
        // a function that returned at once: its value is in Rslt
    }
    if (of_plain(fix_frame(), FXP_REQUIRING)) {
        // the required files are fixed: the script itself now
        fix_after_requires();
        return;
    }
    finish_fix();
}

// The fix of a function script: the function is bound, its name the result.
void fix_function_script(int mode, bool wanted, temps_node* holder = nullptr) {
    pocket* lines = as_pocket(Rarg.pocket);
    uint64_t n = pocket_element_count(lines);
    // a leading del and a closing one are not part of the function
    uint32_t first = 0, last = uint32_t(n ? n - 1 : 0);
    while (first < n && g_script.line_length[first] == 0) first++;
    script_item it{};
    it.first = first;
    bool del = false;
    {
        const char32_t* s = g_script.text + g_script.line_start[first];
        for (uint32_t i = 0; i < g_script.line_length[first]; i++)
            if (s[i] == U'∇') del = true;
            else if (s[i] != U' ') break;
    }
    uint32_t end = last;
    if (del) {
        end = first + 1;  // a header on the last line is the whole function
        for (uint32_t l = first + 1; l < n; l++) {
            const char32_t* s = g_script.text + g_script.line_start[l];
            uint32_t i = 0;
            while (i < g_script.line_length[l] && s[i] == U' ') i++;
            if (i < g_script.line_length[l] && s[i] == U'∇') {
                end = l;
                break;
            }
            end = l + 1;
        }
        // a second function (or any statement) after the first makes a
        // script of several objects: only left argument 2 fixes those
        if (!(mode & FIX_SEVERAL))
            for (uint32_t l = end + 1; l < n; l++) {
                const char32_t* s = g_script.text + g_script.line_start[l];
                uint32_t i = 0;
                while (i < g_script.line_length[l] && (s[i] == U' ' || s[i] == U'\t')) i++;
                if (i < g_script.line_length[l] && s[i] != U'⍝') signal_error(ERR_DOMAIN, 103, 0, "oo_fix", __LINE__);
            }
    } else {
        end = last + 1;
    }
    it.last = end;
    pocket* node = fix_bound(del_function_lines(it));
    if (!node) signal_error(ERR_DOMAIN, 103, 0, "oo_fix", __LINE__);
    // a function fixed from a file stays tied to it
    if (holder && is_pocket_word(sn_value(node))) {
        temps_node hnode;
        temps_push(&hnode, add_ref(node));
        linked_item_register(sn_value(node), holder->pocket, it.first, int64_t(it.last - it.first), as_word(node));
        temps_pop(&hnode);
        node = as_pocket(hnode.pocket);
        release_word(hnode.pocket);  // the tree keeps the node
    }
    temps_node hn;
    temps_push(&hn, symbol_name_vector(node));
    release_register(Larg);
    release_register(Rarg);
    if (mode & FIX_SEVERAL) {
        pocket* v = nested_of({&hn});
        temps_pop(&hn);
        release_word(hn.pocket);
        if (wanted) set_result(v);
        else release_word(as_word(v));
        return;
    }
    temps_pop(&hn);
    if (wanted) set_result(as_pocket(hn.pocket));
    else release_word(hn.pocket);
}

// Whether the script is a function: the first significant line decides; 2
// when it begins with a del (which may open several functions).
int is_function_script() {
    for (uint32_t l = 0; l < g_script.lines; l++) {
        const char32_t* s = g_script.text + g_script.line_start[l];
        uint32_t n = g_script.line_length[l], i = 0;
        while (i < n && s[i] == U' ') i++;
        if (i == n || s[i] == U'⍝') continue;
        if (s[i] == U':') {
            char32_t w[12];
            uint32_t k = 0;
            for (uint32_t j = i + 1; j < n && k < 11; j++) w[k++] = (s[j] >= U'a' && s[j] <= U'z') ? s[j] - 32 : s[j];
            w[k] = 0;
            if (k >= 7 && !memcmp(w, U"REQUIRE", 7 * sizeof(char32_t))) continue;
            return 0;
        }
        if (s[i] == U'∇') return 2;
        // a stray line before a definition's header: a script all the same
        for (uint32_t k = l + 1; k < g_script.lines; k++) {
            const char32_t* t = g_script.text + g_script.line_start[k];
            uint32_t m = g_script.line_length[k], j = 0;
            while (j < m && (t[j] == U' ' || t[j] == U'\t')) j++;
            if (j == m || t[j] != U':') continue;
            char32_t w[12];
            uint32_t q = 0;
            for (uint32_t a = j + 1; a < m && q < 11 && t[a] != U' ' && t[a] != U'⍝'; a++)
                w[q++] = (t[a] >= U'a' && t[a] <= U'z') ? t[a] - 32 : t[a];
            w[q] = 0;
            if ((q == 9 && !memcmp(w, U"NAMESPACE", 9 * sizeof(char32_t))) ||
                (q == 5 && !memcmp(w, U"CLASS", 5 * sizeof(char32_t))) ||
                (q == 9 && !memcmp(w, U"INTERFACE", 9 * sizeof(char32_t))))
                return 0;
        }
        return 1;
    }
    return 0;
}

bool result_used() { return shy_result_wanted(); }

// Whether the function of a required script is named by a name that already
// has a value (warned about, then kept).
bool required_function_kept() {
    for (uint32_t l = 0; l < g_script.lines; l++) {
        const char32_t* t = g_script.text + g_script.line_start[l];
        uint32_t n = g_script.line_length[l], i = 0;
        while (i < n && t[i] == U' ') i++;
        if (i == n || t[i] == U'⍝' || (t[i] == U':' && n - i >= 8)) continue;
        uint64_t at, len;
        if (!header_line_name(t, n, &at, &len)) return false;
        pocket* node = symbol_lookup(t + at, len, ET_WCHAR32, lookup_no_insert, 0);
        if (!node || sn_class(node) == NC_UNDEFINED) return false;
        script_report(616, l, 0, t + at, uint32_t(len));
        return true;
    }
    return false;
}

// The checked right argument: a vector of lines, each a simple character
// vector (a scalar becomes a one-item vector).
void check_lines() {
    pocket* r = as_pocket(Rarg.pocket);
    if (pocket_kind_of(r) != KIND_NESTED_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "oo_fix", __LINE__);
    if (pocket_rank(r) != 1) signal_error(ERR_RANK, 0, 0, "oo_fix", __LINE__);
    uint64_t n = pocket_element_count(r);
    for (uint64_t i = n; i-- > 0;) {
        word w = items_of(as_pocket(Rarg.pocket))[i];
        if (!is_pocket_word(w) || !is_char_array(as_pocket(w))) signal_error(ERR_DOMAIN, 0, 0, "oo_fix", __LINE__);
        pocket* l = as_pocket(w);
        if (pocket_rank(l) > 1) signal_error(ERR_RANK, 0, 0, "oo_fix", __LINE__);
        if (pocket_rank(l) == 0) {
            uint32_t c = pocket_type(l) == ET_WCHAR32 ? static_cast<uint32_t*>(pocket_data(l))[0]
                         : pocket_type(l) == ET_WCHAR16 ? static_cast<uint16_t*>(pocket_data(l))[0]
                                                        : static_cast<uint8_t*>(pocket_data(l))[0];
            // unshared first: the new line must not lie unheld across an allocation
            array_unshare(&Rarg.pocket);
            pocket* v = pocket_alloc(ET_WCHAR32, 1, 1);
            static_cast<uint32_t*>(pocket_data(v))[0] = c;
            store_counted(&items_of(as_pocket(Rarg.pocket))[i], as_word(v));
            v->ref_count--;
        }
    }
}

// The "QUIET_FIX" value, read once.
int quiet_fix() {
    static int value = -1;
    if (value < 0) {
        const char* s = getenv("QUIET_FIX");
        value = s && *s ? atoi(s) != 0 : 0;
    }
    return value;
}

// ⎕FIX's result when it fixed nothing: an empty vector of names.
static void set_no_names_result() {
    pocket* none = pocket_alloc(ET_NESTED, 1, 0);
    items_of(none)[0] = as_word(add_ref(shared_empty_char()));
    set_result(none);
}

void fix_entry(bool has_left) {
    bool wanted = result_used();
    int mode = 0;
    temps_node file_holder;
    bool from_file = false;
    bool required = g_next_fix_required;
    g_next_fix_required = 0;
    if (has_left) {
        pocket* l = as_pocket(Larg.pocket);
        if (!pocket_is_array(l) || pocket_rank(l) != 0) signal_error(ERR_RANK, 0, 0, "oo_fix", __LINE__);
        int64_t v = pocket_kind_of(l) == KIND_SIMPLE_ARRAY ? oo_first_int_or_none(Larg.pocket) : -1;
        if (v == 0) mode = FIX_NO_BIND;
        else if (v == 2) mode = FIX_SEVERAL;
    }
    if (required) mode |= FIX_REQUIRED;
    pocket* r = as_pocket(Rarg.pocket);
    if (is_char_array(r)) {
        if (pocket_rank(r) != 1) signal_error(ERR_DOMAIN, 0, 0, "oo_fix", __LINE__);
        uint64_t n = pocket_element_count(r);
        static char32_t name[SCRIPT_LINES_MAX];
        if (n < 7 || n >= SCRIPT_LINES_MAX) signal_error(ERR_DOMAIN, 0, 0, "oo_fix", __LINE__);
        for (uint64_t i = 0; i < n; i++) {
            unsigned t = pocket_type(r);
            name[i] = t == ET_WCHAR32 ? static_cast<uint32_t*>(pocket_data(r))[i]
                      : t == ET_WCHAR16 ? static_cast<uint16_t*>(pocket_data(r))[i]
                                        : static_cast<uint8_t*>(pocket_data(r))[i];
        }
        if (memcmp(name, U"file://", 7 * sizeof(char32_t))) signal_error(ERR_DOMAIN, 0, 0, "oo_fix", __LINE__);
        // a :Require in the file is relative to its folder
        g_script_folder_length = 0;
        for (uint64_t i = 7; i < n; i++)
            if (name[i] == U'/') g_script_folder_length = uint32_t(i - 7 + 1);
        memcpy(g_script_folder, name + 7, g_script_folder_length * sizeof(char32_t));
        // a longer name would be cut and open another file
        if (n - 7 > 259) signal_error(ERR_LIMIT, 0, 0, "oo_fix", __LINE__);
        temps_node hl;
        temps_push(&file_holder, nullptr);
        temps_push(&hl, nullptr);
        int kind = 0;
        int e = script_file_load(name + 7, n - 7, &hl.pocket, &file_holder.pocket, &kind);
        // the read's own error (FILE NAME ERROR for a file that is not there)
        if (e) signal_error(uint32_t(e), 0, 0, "oo_fix", __LINE__);
        release_register(Rarg);
        temps_pop(&hl);
        Rarg.pocket = hl.pocket;
        if (!kind) {
            // blank lines, comments and :Require lines only: nothing to fix
            temps_pop(&file_holder);
            release_word(file_holder.pocket);
            release_register(Rarg);
            if (wanted) set_no_names_result();
            return;
        }
        // the script's namespaces share these lines as their source
        linked_item_register(Rarg.pocket, file_holder.pocket, 0, 0);
        from_file = true;
    }
    else {
        g_script_folder_length = 0;
    }
    check_lines();
    g_script.requires_done = 0;
    script_load(as_pocket(Rarg.pocket));
    g_script.quiet = quiet_fix();
    int function_kind = is_function_script();
    if ((function_kind == 1 || function_kind == 2) && (mode & FIX_REQUIRED) && required_function_kept()) {
        // a required function whose name has a value: the value stays
        if (from_file) {
            temps_pop(&file_holder);
            release_word(file_holder.pocket);
        }
        release_register(Rarg);
        if (wanted) set_no_names_result();
        return;
    }
    if (function_kind == 1 || (function_kind == 2 && !(mode & FIX_SEVERAL))) {
        fix_function_script(mode, wanted, from_file ? &file_holder : nullptr);
        if (from_file) {
            temps_pop(&file_holder);
            release_word(file_holder.pocket);
        }
        return;
    }
    if (from_file) {
        // what follows may leave through the machine: the table keeps the link
        temps_pop(&file_holder);
        release_word(file_holder.pocket);
    }
    script_scan(mode & FIX_SEVERAL);
    // the continuation frame, above the space frame that brings the caller's
    // namespace back
    push_space_frame();
    pocket* f = operator_frame_push(OO_FIX_KIND, FX_REFS, FXP_PLAIN);
    of_ref(f, FX_SOURCE) = Rarg.pocket;  // the script moves in
    Rarg.pocket = 0;
    Rarg.accessor = 0;
    of_plain(f, FXP_ERRORS) = 0;
    of_plain(f, FXP_INDEX) = 0;
    of_plain(f, FXP_MODE) = uint64_t(mode);
    of_plain(f, FXP_RESULT_EXPECTED) = result_expected;
    of_plain(f, FXP_WANTED) = wanted;
    of_plain(f, FXP_QUIET) = uint64_t(g_script.quiet);
    of_plain(f, FXP_REQUIRING) = 0;
    // where ⎕FIX stands in its line: a fix that ran statements comes back
    // with the walk one token further on, and its error points here
    if (is_pocket_word(code_register.pocket)) of_ref(f, FX_CODE) = as_word(add_ref(as_pocket(code_register.pocket)));
    of_plain(f, FXP_CURSOR) = cursor_offset(code_register.pocket, code_register.cursor);
    if (g_script.require_count && !g_script.errors) {
        fix_requires();
        return;
    }
    fix_definitions_and_run();
}

// The required files: each is fixed by a fix of its own, run like a statement
// of the script in the namespace it is fixed into.
void fix_requires() {
    of_plain(fix_frame(), FXP_REQUIRING) = 1;
    word home = frame_payload(frame_link(fix_frame()))[0];
    temps_node hh;
    temps_push(&hh, add_ref(as_pocket(home)));
    for (uint32_t i = 0; i < g_script.require_count; i++) {
        text_span r = g_script.required[i];
        bool relative = r.length && g_script.text[r.at] != U'/';
        uint32_t folder = relative ? g_script_folder_length : 0;
        if (folder + 2 * r.length + 20 >= 1000) {
            // a name too long to pass on is refused, never cut short
            script_report(614, g_script.require_line[i], 0);
            of_plain(fix_frame(), FXP_ERRORS)++;
            continue;
        }
        line_builder b;
        b.put(U"2 ⎕FIX 'file://");
        for (uint32_t j = 0; j < folder; j++) b.text[b.n++] = g_script_folder[j];
        for (uint32_t j = 0; j < r.length; j++) {
            char32_t ch = g_script.text[r.at + j];
            b.text[b.n++] = ch;
            if (ch == U'\'') b.text[b.n++] = ch;
        }
        b.put(U"'");
        add_job(JOB_REQUIRE, &hh, b.done(), {}, g_script.require_line[i]);
    }
    temps_pop(&hh);
    release_word(hh.pocket);
    pocket* runner = make_runner();
    of_ref(fix_frame(), FX_RUNNER) = as_word(runner);
    run_jobs(0);
}

void fix_after_requires() {
    pocket* f = fix_frame();
    of_plain(f, FXP_REQUIRING) = 0;
    of_plain(f, FXP_INDEX) = 0;
    word jobs = of_ref(f, FX_JOBS);
    of_ref(f, FX_JOBS) = 0;
    release_word(jobs);
    word runner = of_ref(fix_frame(), FX_RUNNER);
    of_ref(fix_frame(), FX_RUNNER) = 0;
    release_word(runner);
    // the fixes of the required files read scripts of their own
    uint32_t errors = uint32_t(of_plain(fix_frame(), FXP_ERRORS));
    script_load(as_pocket(of_ref(fix_frame(), FX_SOURCE)));
    g_script.quiet = int(of_plain(fix_frame(), FXP_QUIET));
    g_script.requires_done = 1;
    script_scan(of_plain(fix_frame(), FXP_MODE) & FIX_SEVERAL);
    g_script.requires_done = 0;
    g_script.errors += errors;
    set_current_space(frame_payload(frame_link(fix_frame()))[0]);
    fix_definitions_and_run();
}

void fix_definitions_and_run() {
    int mode = int(of_plain(fix_frame(), FXP_MODE));
    pocket* defs = pocket_alloc(ET_NESTED, 1, g_script.item_count ? g_script.item_count : 1);
    word old_defs = of_ref(fix_frame(), FX_DEFS);
    of_ref(fix_frame(), FX_DEFS) = as_word(defs);
    release_word(old_defs);
    if (g_script.errors == 0) {
        word home = frame_payload(frame_link(fix_frame()))[0];
        temps_node hh;
        temps_push(&hh, add_ref(as_pocket(home)));
        build_definitions(&hh, mode);
        set_current_space(hh.pocket);
        temps_pop(&hh);
        release_word(hh.pocket);
    }
    of_plain(fix_frame(), FXP_ERRORS) = g_script.errors;
    bool defined = false;
    for (uint32_t k = 0; k < g_script.item_count; k++)
        if (g_script.items[k].type == SI_OPEN) defined = true;
    if (!defined && !(mode & FIX_SEVERAL) && !of_plain(fix_frame(), FXP_ERRORS)) {
        result_expected = uint8_t(of_plain(fix_frame(), FXP_RESULT_EXPECTED));
        operator_frame_pop();
        pop_space_frame();
        signal_error(ERR_DOMAIN, 103, 0, "oo_fix", __LINE__);
    }
    if (of_plain(fix_frame(), FXP_ERRORS)) {
        finish_fix();
        return;
    }
    pocket* runner = make_runner();
    of_ref(fix_frame(), FX_RUNNER) = as_word(runner);
    run_jobs(0);
}

}  // namespace

namespace {
// The namespace whose includers are gathered, held where the compactor
// updates it (the gathering allocates between its two walks).
temps_node* g_refreshed_space = nullptr;
bool includes_refreshed_space(pocket* p) {
    return pocket_kind_of(p) == KIND_INTERP_RECORD && is_namespace_pocket(p) && p->ref_count &&
           (ns_flags(p) & (NSF_CLASS | NSF_INSTANCE | 1)) == NSF_CLASS &&
           include_record_for(p, as_pocket(g_refreshed_space->pocket));
}
// The classes that include the held namespace, in the node; their number.
uint64_t gather_includers(temps_node* space, temps_node* list) {
    g_refreshed_space = space;
    uint64_t n = heap_gather_pockets(includes_refreshed_space, list);
    g_refreshed_space = nullptr;
    return n;
}
}  // namespace

void oo_refresh_includes(pocket* old_space, pocket* new_space) {
    temps_node ho, hn, hl;
    temps_push(&ho, add_ref(old_space));
    temps_push(&hn, add_ref(new_space));
    ns_flags(new_space) |= NSF_INCLUDED;
    // the classes whose levels include the old namespace, gathered before
    // anything changes
    uint64_t n = gather_includers(&ho, &hl);
    uint64_t problems = 0;
    if (n) {
        // diagnostics show the lines of the namespace's script
        script_load(as_pocket(of_ref(fix_frame(), FX_SOURCE)));
        g_script.quiet = int(of_plain(fix_frame(), FXP_QUIET));
        push_space_frame();
        temps_node hf, hc;
        temps_push(&hf, space_functions(ho.pocket));
        temps_push(&hc, nullptr);
        for (uint64_t i = 0; i < n; i++) {
            if (!is_pocket_word(items_of(hl.pocket)[i])) continue;
            store_counted(&hc.pocket, items_of(hl.pocket)[i]);
            // its records name the new namespace from now on
            for (pocket* l = oo_first_level(as_pocket(hc.pocket)); l; l = oo_level_next(l))
                for (word r = pword(l, LV_EXTRA); is_pocket_word(r); r = pword(as_pocket(r), 3))
                    if (pword(as_pocket(r), IR_SPACE) == ho.pocket) store_counted(&pword(as_pocket(r), IR_SPACE), hn.pocket);
            // the copies of the old functions take the new function of
            // their name, or go when there is none; then the functions new
            // to the namespace come in
            uint64_t m = pocket_element_count(as_pocket(hf.pocket));
            for (uint64_t j = 0; j < m; j++) {
                pocket* o = as_pocket(items_of(hf.pocket)[j]);
                bool wide = o->flags & SN_WIDE;
                unsigned type = wide ? ET_WCHAR16 : ET_WCHAR8;
                uint64_t len = 0;
                while (wide ? sn_name(o)[len] : reinterpret_cast<const uint8_t*>(sn_name(o))[len]) len++;
                pocket* mine =
                    symbol_lookup_in_tree(as_pocket(pword(as_pocket(hc.pocket), NS_TREE)), sn_name(o), len, type, true);
                if (!mine || sn_value(mine) != sn_value(o)) continue;
                temps_node hm;
                temps_push(&hm, add_ref(mine));
                drop_implementations_by(&hc, as_pocket(hm.pocket));
                mine = as_pocket(hm.pocket);
                pocket* fresh =
                    symbol_lookup_in_tree(as_pocket(pword(as_pocket(hn.pocket), NS_TREE)), sn_name(mine), len,
                                          (mine->flags & SN_WIDE) ? ET_WCHAR16 : ET_WCHAR8, true);
                if (fresh && (sn_class(fresh) == NC_FUNCTION || sn_class(fresh) == NC_OPERATOR)) {
                    store_counted(&sn_value(mine), sn_value(fresh));
                    sn_set_class(mine, sn_class(fresh));
                } else {
                    symbol_expunge(mine);
                }
                temps_pop(&hm);
                release_word(hm.pocket);
            }
            problems += include_functions(&hc, &hn, 0);
            drop_included_roles(&hc, &ho);
            include_roles(&hc, &hn);
            // :Implements statements are checked again in the class
            temps_node hg;
            temps_push(&hg, space_functions(hn.pocket));
            uint64_t g = pocket_element_count(as_pocket(hg.pocket));
            for (uint64_t j = 0; j < g; j++)
                if (!recheck_included_implements(&hc, as_pocket(items_of(hg.pocket)[j]))) problems++;
            temps_pop(&hg);
            release_word(hg.pocket);
        }
        temps_pop(&hc);
        release_word(hc.pocket);
        temps_pop(&hf);
        release_word(hf.pocket);
        pop_space_frame();
        temps_pop(&hl);
        release_word(hl.pocket);
    }
    // counted with the fix that replaced the namespace
    if (problems) of_plain(fix_frame(), FXP_ERRORS) += problems;
    temps_pop(&hn);
    release_word(hn.pocket);
    temps_pop(&ho);
    release_word(ho.pocket);
}

// A function defined again in a namespace that classes include: a class
// whose name is the copy of the old definition, or has no value, takes the
// new one; a class's own definition of the name stays.
void oo_included_function_bound(temps_node* target, temps_node* previous) {
    oo_trigger_function_bound(target, previous);
    pocket* space = current_space();
    if (!space || !(ns_flags(space) & NSF_INCLUDED) || is_oo_space(space)) return;
    temps_node hs, hl;
    temps_push(&hs, add_ref(space));
    uint64_t n = gather_includers(&hs, &hl);
    if (!n) {
        temps_pop(&hs);
        release_word(hs.pocket);
        return;
    }
    push_space_frame();
    temps_node hc;
    temps_push(&hc, nullptr);
    for (uint64_t i = 0; i < n; i++) {
        if (!is_pocket_word(items_of(hl.pocket)[i])) continue;
        store_counted(&hc.pocket, items_of(hl.pocket)[i]);
        set_current_space(hc.pocket);
        pocket* mine = lookup_node_name(new_symbol_node, as_pocket(target->pocket));
        word had = sn_value(mine);
        if (sn_class(mine) != NC_UNDEFINED && had != previous->pocket) continue;
        temps_node hm;
        temps_push(&hm, add_ref(mine));
        drop_implementations_by(&hc, as_pocket(hm.pocket));
        mine = as_pocket(hm.pocket);
        store_counted(&sn_value(mine), sn_value(as_pocket(target->pocket)));
        sn_set_class(mine, sn_class(as_pocket(target->pocket)));
        if (had == 0) mine->flags &= ~(SN_PUBLIC | SN_SHARED);
        recheck_included_implements(&hc, as_pocket(target->pocket));
        temps_pop(&hm);
        release_word(hm.pocket);
    }
    temps_pop(&hc);
    release_word(hc.pocket);
    pop_space_frame();
    temps_pop(&hl);
    release_word(hl.pocket);
    temps_pop(&hs);
    release_word(hs.pocket);
}

const int oo_include_hook_installed = (function_bound_hook = oo_included_function_bound, 0);

void quad_fix_monadic() { fix_entry(false); }
void quad_fix_dyadic() { fix_entry(true); }

void oo_fix_resume(int resuming) {
    if (!resuming) system_error(11);
    run_jobs(1);
}

bool oo_define_field(const char16_t* name, uint64_t length, uint32_t flags, temps_node* type) {
    pocket* node = symbol_lookup(name, length, ET_WCHAR16, new_symbol_node, 0);
    if (sn_class(node) != NC_UNDEFINED && sn_class(node) != NC_VARIABLE) return false;
    set_member_flags(node, flags);
    // a shared field is a name of the class itself: its definition (the .NET
    // type and the flags) stands beside it under a hidden name, so that
    // instances take nothing of it
    if (flags & MF_SHARED) {
        static char16_t hidden[SHARED_FIELD_PREFIX_UNITS + 256];
        if (length > 256) return false;
        memcpy(hidden, SHARED_FIELD_PREFIX, SHARED_FIELD_PREFIX_UNITS * sizeof(char16_t));
        memcpy(hidden + SHARED_FIELD_PREFIX_UNITS, name, length * sizeof(char16_t));
        temps_node hd;
        temps_push(&hd, pocket_alloc(ET_NESTED, 1, 2));
        items_of(as_pocket(hd.pocket))[0] = as_word(add_ref(shared_empty_char()));
        items_of(as_pocket(hd.pocket))[1] = as_word(add_ref(shared_empty_char()));
        if (type && is_pocket_word(type->pocket)) {
            release_word(items_of(as_pocket(hd.pocket))[0]);
            items_of(as_pocket(hd.pocket))[0] = as_word(add_ref(as_pocket(type->pocket)));
        }
        pocket* f = int_scalar_from_i64(int64_t(flags));
        release_word(items_of(as_pocket(hd.pocket))[1]);
        items_of(as_pocket(hd.pocket))[1] = as_word(f);
        pocket* def = symbol_lookup(hidden, SHARED_FIELD_PREFIX_UNITS + length, ET_WCHAR16, new_symbol_node, 0);
        store_counted(&sn_value(def), hd.pocket);
        sn_set_class(def, NC_VARIABLE);
        temps_pop(&hd);
        release_word(hd.pocket);
        return true;
    }
    temps_node hnode, hph;
    temps_push(&hnode, add_ref(node));
    temps_push(&hph, alloc_ref_pocket(9, PH_FIELD_DEF));
    pocket* ph = as_pocket(hph.pocket);
    pword(ph, FD_FLAGS) = flags;
    if (type && is_pocket_word(type->pocket)) pword(ph, FD_TYPE) = as_word(add_ref(as_pocket(type->pocket)));
    node = as_pocket(hnode.pocket);
    // a value the name had is the field's initial value
    word v = sn_value(node);
    sn_value(node) = 0;
    if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER) release_word(v);
    else pword(ph, FD_VALUE) = v;   // the count moves in
    store_counted(&sn_value(node), hph.pocket);
    sn_set_class(node, NC_VARIABLE);
    temps_pop(&hph);
    release_word(hph.pocket);
    temps_pop(&hnode);
    release_word(hnode.pocket);
    return true;
}
