// The I-beams of script-file links: 5175 the kind of a text, 5176 the link
// records, 5177 the items linked to files, 5179 the link of one name.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include "file_links.h"
#include "elemread.h"
#include "error.h"
#include "fnbody.h"
#include "heap.h"
#include "ibeam.h"
#include "names.h"
#include "oo.h"
#include "root.h"
#include "textenc.h"

namespace {

word* items_of(pocket* p) { return static_cast<word*>(pocket_data(p)); }

void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// A nested vector of the values in the temporaries nodes (their counts move in).
pocket* vector_of(temps_node* nodes, int n) {
    pocket* v = pocket_alloc(ET_NESTED, 1, uint64_t(n));
    for (int i = n - 1; i >= 0; i--) temps_pop(&nodes[i]);
    for (int i = 0; i < n; i++) items_of(v)[i] = nodes[i].pocket;
    return v;
}

pocket* empty_char() { return add_ref(shared_empty_char()); }
pocket* int16_vector(const int16_t* v, uint64_t n) {
    pocket* p = pocket_alloc(ET_INT16, 1, n);
    if (n) memcpy(pocket_data(p), v, n * sizeof(int16_t));
    return p;
}

// 5175: (decided kind syntax) of a vector of lines.
void ibeam_script_kind() {
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!r || pocket_kind_of(r) != KIND_NESTED_ARRAY || pocket_rank(r) != 1)
        signal_error(ERR_DOMAIN, 0, 0, "script_kind", __LINE__);
    uint64_t n = pocket_element_count(r);
    for (uint64_t i = 0; i < n; i++) {
        word w = items_of(r)[i];
        pocket* l = is_pocket_word(w) ? as_pocket(w) : nullptr;
        unsigned t = l ? pocket_type(l) : 0;
        if (!l || pocket_kind_of(l) != KIND_SIMPLE_ARRAY || pocket_rank(l) > 1 ||
            !(t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32))
            signal_error(ERR_DOMAIN, 0, 0, "script_kind", __LINE__);
    }
    int kind, syntax;
    bool decided = lines_script_kind(r, &kind, &syntax);
    pocket* v = pocket_alloc(ET_INT16, 1, 3);
    int16_t* d = static_cast<int16_t*>(pocket_data(v));
    d[0] = int16_t(decided);
    d[1] = int16_t(kind);  // 16384 fits
    d[2] = int16_t(syntax);
    squeeze_array(v);
    set_result(v);
}

// The description of one link record: (file encoding checksum line-end reserved).
pocket* link_description(pocket* link) {
    temps_node hk, t[5];
    temps_push(&hk, link ? add_ref(link) : nullptr);
    auto lk = [&] { return hk.pocket ? as_pocket(hk.pocket) : nullptr; };
    if (lk() && is_pocket_word(pword(lk(), FL_NAME))) temps_push(&t[0], add_ref(as_pocket(pword(lk(), FL_NAME))));
    else temps_push(&t[0], empty_char());
    if (lk()) temps_push(&t[1], encoding_name_vector(int(pword(lk(), FL_ENCODING))));
    else temps_push(&t[1], empty_char());
    char hex[16];
    snprintf(hex, sizeof hex, "%08x", lk() ? unsigned(uint32_t(pword(lk(), FL_CHECKSUM))) : 0u);
    temps_push(&t[2], narrow_string_array(hex));
    int16_t ends[2];
    uint64_t n = 0;
    switch (lk() ? int(pword(lk(), FL_LINE_END)) : 0) {
        case 2: ends[n++] = 13; break;
        case 3: ends[n++] = 10; break;
        case 4: ends[n++] = 13; ends[n++] = 10; break;
        case 5: ends[n++] = 133; break;
        default: break;
    }
    temps_push(&t[3], int16_vector(ends, n));
    temps_push(&t[4], int_scalar_from_i64(lk() ? int64_t(pword(lk(), FL_RESERVED)) : 0));
    pocket* d = vector_of(t, 5);
    temps_pop(&hk);
    release_word(hk.pocket);
    return d;
}

// 5176: every link record.
void ibeam_link_records() {
    temps_node hv;
    temps_push(&hv, live_link_records());
    uint64_t n = pocket_element_count(as_pocket(hv.pocket));
    temps_node hr;
    temps_push(&hr, pocket_alloc(ET_NESTED, 1, n));
    if (n == 0) items_of(as_pocket(hr.pocket))[0] = as_word(link_description(nullptr));
    for (uint64_t i = 0; i < n; i++) {
        pocket* d = link_description(as_pocket(items_of(as_pocket(hv.pocket))[i]));
        items_of(as_pocket(hr.pocket))[i] = as_word(d);
    }
    temps_pop(&hr);
    temps_pop(&hv);
    release_word(hv.pocket);
    set_result(as_pocket(hr.pocket));
}

// ---- linked items ----
pocket* space_value(pocket* ns) {
    word r = ns ? pword(ns, NS_OWN_REF) : 0;
    return is_pocket_word(r) ? add_ref(as_pocket(r)) : empty_char();
}

// (name container class file first count).
pocket* item_description(word name, word container, int64_t cls, word link, int64_t first, int64_t count) {
    temps_node t[6];
    pocket* l = is_pocket_word(link) ? as_pocket(link) : nullptr;
    // every reference is counted before anything allocates
    temps_push(&t[0], is_pocket_word(name) ? add_ref(as_pocket(name)) : nullptr);
    temps_push(&t[1], is_pocket_word(container) ? add_ref(as_pocket(container)) : nullptr);
    temps_push(&t[2], nullptr);
    temps_push(&t[3], l && is_pocket_word(pword(l, FL_NAME)) ? add_ref(as_pocket(pword(l, FL_NAME))) : nullptr);
    temps_push(&t[4], nullptr);
    temps_push(&t[5], nullptr);
    for (int i : {0, 1, 3})
        if (!t[i].pocket) t[i].pocket = as_word(empty_char());
    t[2].pocket = as_word(int_scalar_from_i64(cls));
    t[4].pocket = as_word(int_scalar_from_i64(first));
    t[5].pocket = as_word(int_scalar_from_i64(count));
    return vector_of(t, 6);
}

pocket* empty_item_description() { return item_description(0, 0, 0, 0, 0, 0); }

struct ns_search {
    word lines;
    pocket** found;
    uint64_t count, room;
};
void find_spaces(pocket* p, void* arg) {
    ns_search* s = static_cast<ns_search*>(arg);
    if (!is_namespace_pocket(p) || (ns_flags(p) & NSF_UNATTACHED)) return;
    word src = class_info_item(p, CI_SOURCE);
    if (!is_pocket_word(src) || pocket_kind_of(as_pocket(src)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(src)) < 3)
        return;
    if (items_of(as_pocket(src))[0] != s->lines) return;
    if (s->count < s->room) s->found[s->count] = p;
    s->count++;
}

void find_file_names(pocket* p, void* arg) {
    ns_search* s = static_cast<ns_search*>(arg);
    if (pocket_kind_of(p) != KIND_TREE_NODE || pocket_block_words(p) <= 6 || sn_is_header(p)) return;
    if (!is_file_backed(sn_value(p))) return;
    if (s->count < s->room) s->found[s->count] = p;
    s->count++;
}

// The description of a namespace linked through the source of its script.
pocket* space_description(pocket* ns, word holder) {
    temps_node hs, hn, hh;
    temps_push(&hh, add_ref(as_pocket(holder)));
    temps_push(&hs, space_value(ns));
    ns = space_of_ref(hs.pocket);
    temps_push(&hn, ns && is_pocket_word(pword(ns, NS_PARENT)) ? add_ref(as_pocket(pword(ns, NS_PARENT))) : empty_char());
    ns = space_of_ref(hs.pocket);
    word src = class_info_item(ns, CI_SOURCE);
    int64_t first = oo_first_int(items_of(as_pocket(src))[1], 0), count = oo_first_int(items_of(as_pocket(src))[2], 0);
    if (count <= 0) count = int64_t(pocket_element_count(as_pocket(items_of(as_pocket(src))[0])));
    pocket* link = link_of_holder(hh.pocket);
    pocket* d = item_description(hs.pocket, hn.pocket, 9, link ? as_word(link) : 0, first, count);
    temps_pop(&hn);
    release_word(hn.pocket);
    temps_pop(&hs);
    release_word(hs.pocket);
    temps_pop(&hh);
    release_word(hh.pocket);
    return d;
}

// The description of a linked function, by the name that holds it.
pocket* function_description(pocket* record, word node, word holder, int64_t first, int64_t count) {
    if (!is_pocket_word(node) || pocket_kind_of(as_pocket(node)) != KIND_TREE_NODE ||
        sn_value(as_pocket(node)) != as_word(record))
        return nullptr;  // the name holds something else now
    if (count <= 0) {
        pocket* body = is_function_record(record) ? record_body(record) : nullptr;
        count = body ? int64_t(body_line_count(body)) : 1;
    }
    temps_node hn, hh, hname, hc;
    temps_push(&hn, add_ref(as_pocket(node)));
    temps_push(&hh, add_ref(as_pocket(holder)));
    temps_push(&hname, symbol_name_vector(as_pocket(hn.pocket)));
    temps_push(&hc, space_value(node_owner_space(as_pocket(hn.pocket))));
    pocket* link = link_of_holder(hh.pocket);
    unsigned cls = sn_class(as_pocket(hn.pocket));
    pocket* d = item_description(hname.pocket, hc.pocket, cls ? cls : 3, link ? as_word(link) : 0, first, count);
    temps_pop(&hc);
    release_word(hc.pocket);
    temps_pop(&hname);
    release_word(hname.pocket);
    temps_pop(&hh);
    release_word(hh.pocket);
    temps_pop(&hn);
    release_word(hn.pocket);
    return d;
}

// Appends the description in *d to the list in *list (both held).
void append(temps_node* list, pocket* d) {
    temps_node hd;
    temps_push(&hd, d);
    uint64_t n = is_pocket_word(list->pocket) ? pocket_element_count(as_pocket(list->pocket)) : 0;
    pocket* v = pocket_alloc(ET_NESTED, 1, n + 1);
    for (uint64_t i = 0; i < n; i++) items_of(v)[i] = as_word(add_ref(as_pocket(items_of(as_pocket(list->pocket))[i])));
    temps_pop(&hd);
    items_of(v)[n] = hd.pocket;
    release_word(list->pocket);
    list->pocket = as_word(v);
}

constexpr uint64_t SPACES_MAX = 4096;  // namespaces one script's source may serve
pocket* found_spaces[SPACES_MAX];

// The descriptions of every linked item, or of those that match `only`.
void collect_linked(temps_node* list, temps_node* only) {
    temps_node ht;
    temps_push(&ht, nullptr);
    word table = linked_items_table();
    if (is_pocket_word(table)) ht.pocket = as_word(add_ref(as_pocket(table)));
    uint64_t n = ht.pocket ? pocket_element_count(as_pocket(ht.pocket)) : 0;
    for (uint64_t i = 0; i < n; i++) {
        pocket* e = as_pocket(items_of(as_pocket(ht.pocket))[i]);
        pocket* item = as_pocket(items_of(e)[0]);
        if (item->ref_count <= 1) continue;  // only the table holds it: gone
        word holder = items_of(e)[1];
        int64_t first = oo_first_int(items_of(e)[2], 0), count = oo_first_int(items_of(e)[3], 0);
        word node = pocket_element_count(e) > 4 ? items_of(e)[4] : 0;
        if (pocket_kind_of(item) != KIND_NESTED_ARRAY) {
            // a function (defined, direct or derived) held by its name
            if (only->pocket && only->pocket != as_word(item)) continue;
            pocket* d = function_description(item, node, holder, first, count);
            if (d) append(list, d);
            continue;
        }
        // a script's lines: the namespaces whose source they are
        ns_search s{as_word(item), found_spaces, 0, SPACES_MAX};
        heap_for_each_pocket(find_spaces, &s);
        uint64_t m = s.count < SPACES_MAX ? s.count : SPACES_MAX;
        // hold them all before anything allocates
        temps_node hs;
        temps_push(&hs, pocket_alloc(ET_NESTED, 1, m));
        s.count = 0;
        s.lines = items_of(as_pocket(items_of(as_pocket(ht.pocket))[i]))[0];  // it may have moved
        heap_for_each_pocket(find_spaces, &s);
        for (uint64_t k = 0; k < m && k < s.count; k++) items_of(as_pocket(hs.pocket))[k] = as_word(add_ref(found_spaces[k]));
        for (uint64_t k = 0; k < m; k++) {
            word ns = items_of(as_pocket(hs.pocket))[k];
            if (!is_pocket_word(ns)) continue;
            if (only->pocket && only->pocket != ns) continue;
            e = as_pocket(items_of(as_pocket(ht.pocket))[i]);
            append(list, space_description(as_pocket(ns), items_of(e)[1]));
        }
        temps_pop(&hs);
        release_word(hs.pocket);
    }
    temps_pop(&ht);
    release_word(ht.pocket);
    // names whose value is a file
    ns_search f{0, found_spaces, 0, SPACES_MAX};
    heap_for_each_pocket(find_file_names, &f);
    uint64_t m = f.count < SPACES_MAX ? f.count : SPACES_MAX;
    temps_node hs;
    temps_push(&hs, pocket_alloc(ET_NESTED, 1, m));
    f.count = 0;
    heap_for_each_pocket(find_file_names, &f);
    for (uint64_t k = 0; k < m && k < f.count; k++) items_of(as_pocket(hs.pocket))[k] = as_word(add_ref(found_spaces[k]));
    for (uint64_t k = 0; k < m; k++) {
        word node = items_of(as_pocket(hs.pocket))[k];
        if (!is_pocket_word(node)) continue;
        if (only->pocket && only->pocket != sn_value(as_pocket(node))) continue;
        temps_node hname, hc;
        temps_push(&hname, symbol_name_vector(as_pocket(node)));
        node = items_of(as_pocket(hs.pocket))[k];
        temps_push(&hc, space_value(node_owner_space(as_pocket(node))));
        node = items_of(as_pocket(hs.pocket))[k];
        word link = pword(as_pocket(sn_value(as_pocket(node))), 7);
        pocket* d = item_description(hname.pocket, hc.pocket, NC_VARIABLE, link, 0, 0);
        temps_pop(&hc);
        release_word(hc.pocket);
        temps_pop(&hname);
        release_word(hname.pocket);
        append(list, d);
    }
    temps_pop(&hs);
    release_word(hs.pocket);
}

// 5177: every item linked to a file.
void ibeam_linked_items() {
    linked_items_prune();
    heap_collect();
    temps_node list, none;
    temps_push(&list, nullptr);
    temps_push(&none, nullptr);
    collect_linked(&list, &none);
    temps_pop(&none);
    if (!list.pocket) {
        pocket* v = pocket_alloc(ET_NESTED, 1, 0);
        temps_node hv;
        temps_push(&hv, v);
        pocket* proto = empty_item_description();
        temps_pop(&hv);
        items_of(as_pocket(hv.pocket))[0] = as_word(proto);
        list.pocket = hv.pocket;
    }
    temps_pop(&list);
    set_result(as_pocket(list.pocket));
}

// 5179: the link of the item a name names.
void ibeam_link_of_name() {
    temps_node hname;
    temps_push(&hname, is_pocket_word(Rarg.pocket) ? add_ref(as_pocket(Rarg.pocket)) : nullptr);
    bool found = rarg_name_lookup(false);
    temps_node list;
    temps_push(&list, nullptr);
    if (found) {
        pocket* node = as_pocket(Rarg.pocket);
        word v = sn_value(node);
        if (is_file_backed(v)) {
            temps_node hv;
            temps_push(&hv, add_ref(as_pocket(v)));
            collect_linked(&list, &hv);
            temps_pop(&hv);
            release_word(hv.pocket);
        } else if (is_pocket_word(v) && sn_class(node) != NC_VARIABLE) {
            pocket* ns = space_of_ref(v);
            if (ns && is_namespace_pocket(ns)) {
                temps_node hns;
                temps_push(&hns, add_ref(ns));
                collect_linked(&list, &hns);
                if (is_pocket_word(list.pocket)) {
                    // the name as given in place of the namespace: a new
                    // description (the list's may be shared)
                    pocket* d = pocket_alloc(ET_NESTED, 1, 6);
                    pocket* old = as_pocket(items_of(as_pocket(list.pocket))[0]);
                    items_of(d)[0] = as_word(add_ref(as_pocket(hname.pocket)));
                    for (int i = 1; i < 6; i++) items_of(d)[i] = as_word(add_ref(as_pocket(items_of(old)[i])));
                    release_word(list.pocket);
                    list.pocket = 0;
                    temps_node hd;
                    temps_push(&hd, d);
                    list.pocket = as_word(pocket_alloc(ET_NESTED, 1, 1));
                    temps_pop(&hd);
                    items_of(as_pocket(list.pocket))[0] = hd.pocket;
                }
                temps_pop(&hns);
                release_word(hns.pocket);
            } else {
                temps_node hv;
                temps_push(&hv, add_ref(as_pocket(v)));
                collect_linked(&list, &hv);
                temps_pop(&hv);
                release_word(hv.pocket);
            }
        }
    }
    release_register(Rarg);
    pocket* r;
    if (is_pocket_word(list.pocket)) r = add_ref(as_pocket(items_of(as_pocket(list.pocket))[0]));
    else r = empty_item_description();
    temps_pop(&list);
    release_word(list.pocket);
    temps_pop(&hname);
    release_word(hname.pocket);
    set_result(r);
}

const bool installed = (ibeam_install(5175, ibeam_script_kind), ibeam_install(5176, ibeam_link_records),
                        ibeam_install(5177, ibeam_linked_items), ibeam_install(5179, ibeam_link_of_name), true);

}  // namespace

// Referenced by the link code so that the I-beams are always linked in.
bool file_link_ibeams_installed() { return installed; }
