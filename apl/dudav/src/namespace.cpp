// Namespaces: the namespace record and its reference, the current namespace
// (root slots 3, 10, 13, 47) with the space frame and save record, creation of
// #, ⎕SE and other namespaces, and the rules by which a namespace dies.
#include <cstdlib>
#include <cstring>
#include "treestamp.h"
#include "names.h"
#include "oo.h"
#include "destructor_hold.h"
#include "heap.h"
#include "error.h"
#include "si.h"

void (*oo_process_pending_instance_hook)() = nullptr;
void (*gui_object_detach_hook)(pocket* ns) = nullptr;
int (*gui_object_space_holds_hook)(pocket* ns) = nullptr;
void (*weak_ref_forget_hook)(pocket* ns) = nullptr;
word* (*system_variable_cell_hook)(unsigned id) = nullptr;
int (*system_variable_id_hook)(const void* text, unsigned type, uint64_t length) = nullptr;

static inline void oo_process_pending_instance() {
    if (oo_process_pending_instance_hook) oo_process_pending_instance_hook();
}

static inline bool is_space_record(const pocket* p) {
    uint64_t f = p->flags & 0xFFFF;
    return f == NS_RECORD_FLAGS || f == NS_OLD_RECORD_FLAGS;
}

// The namespace a value designates: a namespace, the target of a reference or
// of a member-reference placeholder; nullptr for anything else.
static pocket* designated_space(word v) {
    for (int i = 0; i < 4 && is_pocket_word(v); i++) {
        pocket* p = as_pocket(v);
        if (is_space_record(p)) return p;
        if (is_namespace_ref(p)) v = pword(p, REF_TARGET);
        else if (pocket_kind_of(p) == KIND_PLACEHOLDER && placeholder_subtype(p) == PH_MEMBER_REF) v = pword(p, 3);
        else return nullptr;
    }
    return nullptr;
}

pocket* space_of_ref(word v) {
    if (!is_pocket_word(v)) return nullptr;
    pocket* p = as_pocket(v);
    // Interpreter records other than namespaces (a dead reference among them)
    // designate nothing.
    if (pocket_kind_of(p) == KIND_INTERP_RECORD || pocket_kind_of(p) == KIND_PLACEHOLDER) return designated_space(v);
    return p;
}

pocket* space_parent(pocket* ns) { return designated_space(pword(ns, NS_PARENT)); }

int space_ancestor_count(pocket* ns) {
    int n = 0;
    for (pocket* p = space_parent(ns); p && n < (1 << 20); p = space_parent(p)) n++;
    return n;
}

bool is_space_ancestor(pocket* a, pocket* b) {
    for (int i = 0; a && i <= 4 * MAX_SPACE_ANCESTORS; a = space_parent(a), i++)
        if (a == b) return true;
    return false;
}

bool is_on_space_chain(pocket* a) { return !a || is_space_ancestor(current_space(), a); }

bool is_space_value(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (is_namespace_ref(p)) return true;
    return is_namespace_pocket(p) && !(ns_flags(p) & NSF_UNATTACHED);
}

bool is_null_space(word v) {
    pocket* ns = designated_space(v);
    return ns && (ns_flags(ns) & NSF_NULL);
}

bool current_space_flag4() {
    pocket* c = current_space();
    return c && (ns_flags(c) & NSF_SESSION);
}

pocket* node_owner_space(pocket* node) {
    pocket* r = sn_owner_ref(node);
    return r ? designated_space(as_word(r)) : current_space();
}

// ---- the current namespace ----
void set_current_space(word value) {
    pocket* ns = designated_space(value);
    if (!ns) return;
    if (as_word(ns) != root_slot(RS_CURRENT_SPACE)) release_slot(&root_slot(RS_PENDING_INSTANCE));
    // New values are counted before any old one is released, so a namespace
    // made current again never passes through a count that frees it.
    word tree = pword(ns, NS_TREE), vars = pword(ns, NS_SYSVARS);
    if (is_pocket_word(tree)) as_pocket(tree)->ref_count++;
    if (is_pocket_word(vars)) as_pocket(vars)->ref_count++;
    ns->ref_count++;
    word old_tree = root_slot(RS_CURRENT_TREE), old_vars = root_slot(RS_SYSVAR_RECORD),
         old_space = root_slot(RS_CURRENT_SPACE);
    root_slot(RS_CURRENT_TREE) = tree;
    root_slot(RS_SYSVAR_RECORD) = vars;
    root_slot(RS_CURRENT_SPACE) = as_word(ns);
    release_word(old_tree);
    release_word(old_vars);
    release_word(old_space);
}

// A count the current slots let go of, where the release would only lower
// it: above its kind's floor, or a tree whose node release would return at
// once (held by its namespace, not only by its own links).
static inline bool count_only_lowers(pocket* p) {
    unsigned k = pocket_kind_of(p);
    uint64_t c = p->ref_count - 1;
    if (c > kind_release_rule[k].floor) return true;
    return k == KIND_TREE_NODE && pocket_block_words(p) != 6 && c != 0 && (c > 2 || c > sn_own_links(p));
}

static inline void let_go_of_slot_count(word w) {
    if (!is_pocket_word(w)) return;
    pocket* p = as_pocket(w);
    if (count_only_lowers(p)) p->ref_count--;
    else release_word(w);
}

bool namespace_release_is_plain(pocket* ns, uint64_t count);

void switch_current_space(pocket* ns, bool left_is_held) {
    word old_space = root_slot(RS_CURRENT_SPACE);
    if (as_word(ns) != old_space) release_slot(&root_slot(RS_PENDING_INSTANCE));
    word tree = pword(ns, NS_TREE), vars = pword(ns, NS_SYSVARS);
    if (is_pocket_word(tree)) as_pocket(tree)->ref_count++;
    if (is_pocket_word(vars)) as_pocket(vars)->ref_count++;
    ns->ref_count++;
    word old_tree = root_slot(RS_CURRENT_TREE), old_vars = root_slot(RS_SYSVAR_RECORD);
    root_slot(RS_CURRENT_TREE) = tree;
    root_slot(RS_SYSVAR_RECORD) = vars;
    root_slot(RS_CURRENT_SPACE) = as_word(ns);
    let_go_of_slot_count(old_tree);
    let_go_of_slot_count(old_vars);
    if (!is_pocket_word(old_space)) return;
    pocket* o = as_pocket(old_space);
    // a namespace someone else holds, or one whose chain all stays held,
    // only loses a count: nothing on its chain can come to nothing
    uint64_t left = o->ref_count - 1;
    bool plain = (o->flags & 0xFFFF) == NS_RECORD_FLAGS && left != 0 &&
                 (left_is_held || namespace_release_is_plain(o, left));
    if (plain) o->ref_count = left;
    else release_word(old_space);
}

void push_space_frame() {
    pocket* f = push_slots_frame(MK_SPACE, 2, 2);
    word* pl = frame_payload(f);
    pl[0] = root_slot(RS_CURRENT_SPACE);
    pl[1] = root_slot(RS_PENDING_INSTANCE);
    if (is_pocket_word(pl[0])) as_pocket(pl[0])->ref_count++;
    if (is_pocket_word(pl[1])) as_pocket(pl[1])->ref_count++;
}

static void apply_space_frame(pocket* f) {
    word* pl = frame_payload(f);
    set_current_space(pl[0]);
    store_counted(&root_slot(RS_PENDING_INSTANCE), pl[1]);
}

void pop_space_frame() {
    pocket* f = si_top();
    word* pl = frame_payload(f);
    word v = pl[0];
    pocket* ns = designated_space(v);
    if (ns && as_word(ns) == v) {
        // the frame's counts move to the slots it restores instead of being
        // taken again there and dropped with the frame
        if (v != root_slot(RS_CURRENT_SPACE)) release_slot(&root_slot(RS_PENDING_INSTANCE));
        word tree = pword(ns, NS_TREE), vars = pword(ns, NS_SYSVARS);
        if (is_pocket_word(tree)) as_pocket(tree)->ref_count++;
        if (is_pocket_word(vars)) as_pocket(vars)->ref_count++;
        word old_tree = root_slot(RS_CURRENT_TREE), old_vars = root_slot(RS_SYSVAR_RECORD),
             old_space = root_slot(RS_CURRENT_SPACE), old_instance = root_slot(RS_PENDING_INSTANCE);
        root_slot(RS_CURRENT_TREE) = tree;
        root_slot(RS_SYSVAR_RECORD) = vars;
        root_slot(RS_CURRENT_SPACE) = v;
        root_slot(RS_PENDING_INSTANCE) = pl[1];
        pl[0] = pl[1] = 0;
        release_word(old_tree);
        release_word(old_vars);
        release_word(old_space);
        release_word(old_instance);
    } else {
        apply_space_frame(f);
    }
    pop_frame();
    // The instance is finished once the frame is gone, since that may run code.
    oo_process_pending_instance();
}

void restore_space_frame(pocket* frame) {
    if (frame_tag(frame) != frame_tag_of(FC_MISC, MK_SPACE)) signal_error(ERR_NONCE, 0, 0, "space.c", 1257);
    apply_space_frame(frame);
    oo_process_pending_instance();
}

void save_current_space(space_save_record* r) {
    temps_push(&r->space, current_space());
    if (is_pocket_word(r->space.pocket)) as_pocket(r->space.pocket)->ref_count++;
    temps_push(&r->instance, as_pocket(root_slot(RS_PENDING_INSTANCE)));
    if (is_pocket_word(r->instance.pocket)) as_pocket(r->instance.pocket)->ref_count++;
}

void restore_saved_space(space_save_record* r) {
    word ns = r->space.pocket, inst = r->instance.pocket;
    r->space.pocket = r->instance.pocket = 0;
    g_temps_head = r->space.link;
    set_current_space(ns);
    word old = root_slot(RS_PENDING_INSTANCE);
    root_slot(RS_PENDING_INSTANCE) = inst;   // the record's count moves to the slot
    release_word(old);
    release_word(ns);
    oo_process_pending_instance();
}

void set_space_and_slot47(word space, word object) {
    set_current_space(space);
    store_counted(&root_slot(RS_PENDING_INSTANCE), object);
    oo_process_pending_instance();
}

void switch_space_and_slot47(pocket* space, word object) {
    switch_current_space(space, false);
    if (object || root_slot(RS_PENDING_INSTANCE)) store_counted(&root_slot(RS_PENDING_INSTANCE), object);
    oo_process_pending_instance();
}

static word* system_variable_cell(unsigned id) {
    if (system_variable_cell_hook) {
        if (word* c = system_variable_cell_hook(id)) return c;
    }
    // ⎕SE lives in the session holder's second item.
    word h = root_slot(RS_SESSION_HOLDER);
    if (id == SYSVAR_SE && is_pocket_word(h)) return &pword(as_pocket(h), 5);
    return nullptr;
}

// ---- creation ----
pocket* import_symbol(pocket* node) {
    if (sn_class(node) == NC_SYSTEM && sn_sysvar_id(node) == SYSVAR_SE) return node;
    uint64_t attrs = node->flags & (SN_ATTR30 | SN_ATTR28);
    pocket* n = lookup_node_name(new_symbol_node, node);
    n->flags = (n->flags & ~(SN_ATTR30 | SN_ATTR28)) | attrs;
    return n;
}

void space_import_symbol(pocket* ns, pocket* node, bool assign) {
    // Both are held with a bare count across the allocations; dropping it
    // again must not look like a release.
    temps_node hs, hn;
    temps_push(&hs, ns);
    ns->ref_count++;
    temps_push(&hn, node);
    node->ref_count++;
    push_space_frame();
    set_current_space(hs.pocket);
    pocket* own = import_symbol(as_pocket(hn.pocket));
    store_counted(&pword(as_pocket(hs.pocket), NS_NAME), as_word(own));
    pop_space_frame();
    ns = as_pocket(hs.pocket);
    node = as_pocket(hn.pocket);
    if (assign) {
        word v = sn_value(node);
        if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
            placeholder_subtype(as_pocket(v)) == PH_MEMBER) {
            store_counted(&pword(as_pocket(v), 3), as_word(ns));
        } else if (sn_class(node) == NC_SYSTEM) {
            if (word* c = system_variable_cell(sn_sysvar_id(node))) store_counted(c, as_word(ns));
        } else {
            store_counted(&sn_value(node), as_word(ns));
            sn_set_class(node, NC_NAMESPACE);
        }
    }
    node->ref_count--;
    ns->ref_count--;
    temps_pop(&hn);
    temps_pop(&hs);
}

// The namespace made in the one *parent_cell designates (a cell the
// compactor updates), whose system variables it takes: those in force when it
// is the current one.
static pocket* make_namespace(word* parent_cell, pocket* node) {
    pocket* cur = designated_space(*parent_cell);
    if (cur && space_ancestor_count(cur) >= MAX_SPACE_ANCESTORS)
        signal_error(ERR_LIMIT, 0, 0, "space.c", 1963);
    temps_node hnode, hhead, href, hns;
    if (node) {
        temps_push(&hnode, node);
        node->ref_count++;
    }
    temps_push(&hhead, new_tree_header());
    word* r = getspace(NS_REF_WORDS);
    r[1] = 1;
    r[2] = NS_REF_FLAGS;
    r[3] = r[4] = 0;
    temps_push(&href, reinterpret_cast<pocket*>(r));
    word* b = getspace(NS_WORDS);
    b[1] = 1;
    b[2] = NS_RECORD_FLAGS;
    memset(b + 3, 0, (NS_WORDS - 3) * sizeof(word));
    b[NS_COUNT] = NS_COUNTED_WORDS;
    temps_push(&hns, reinterpret_cast<pocket*>(b));
    // No allocation from here on: the held pockets stay where they are.
    pocket* ns = as_pocket(hns.pocket);
    pocket* ref = as_pocket(href.pocket);
    pocket* header = as_pocket(hhead.pocket);
    pword(ns, NS_OWN_REF) = as_word(ref);        // the temporaries' count moves here
    pword(ref, REF_TARGET) = as_word(ns);
    ns->ref_count++;
    pword(header, SN_OWNER) = as_word(ref);
    ref->ref_count++;
    pword(ns, NS_TREE) = as_word(header);        // likewise
    cur = designated_space(*parent_cell);
    if (cur && is_pocket_word(pword(cur, NS_OWN_REF))) {
        pword(ns, NS_PARENT) = pword(cur, NS_OWN_REF);
        as_pocket(pword(ns, NS_PARENT))->ref_count++;
    }
    word vars = parent_cell == &root_slot(RS_CURRENT_SPACE) ? root_slot(RS_SYSVAR_RECORD)
                : cur                                     ? pword(cur, NS_SYSVARS)
                                                          : 0;
    if (!is_pocket_word(vars)) {
        word h = root_slot(RS_SESSION_HOLDER);
        pocket* se = is_pocket_word(h) ? designated_space(pword(as_pocket(h), 5)) : nullptr;
        if (se) vars = pword(se, NS_SYSVARS);
    }
    if (!is_pocket_word(vars)) vars = root_slot(9);
    if (is_pocket_word(vars)) {
        pword(ns, NS_SYSVARS) = vars;
        as_pocket(vars)->ref_count++;
    } else if (startup_finished) {
        system_error(202);
    }
    // The namespace's temporaries count becomes the caller's; the header's and
    // the reference's have moved into the record.
    if (!node) {
        g_temps_head = hhead.link;
        return ns;
    }
    g_temps_head = &hnode;
    temps_push(&hns, ns);
    space_import_symbol(ns, as_pocket(hnode.pocket), true);
    ns = as_pocket(hns.pocket);
    temps_pop(&hns);
    as_pocket(hnode.pocket)->ref_count--;
    temps_pop(&hnode);
    return ns;
}

pocket* new_namespace(pocket* node) { return make_namespace(&root_slot(RS_CURRENT_SPACE), node); }

// A namespace made in the one held, the current one left as it is.
pocket* new_namespace_in(temps_node* parent) { return make_namespace(&parent->pocket, nullptr); }

void create_root_space() {
    pocket* ns = new_namespace(nullptr);
    word old = root_slot(RS_ROOT_SPACE);
    root_slot(RS_ROOT_SPACE) = as_word(ns);
    release_word(old);
    ns_flags(ns) |= NSF_ROOT;
    set_current_space(as_word(ns));
    pocket* n = symbol_lookup(u"#", 1, ET_WCHAR16, new_symbol_node, 0);
    store_counted(&pword(as_pocket(root_slot(RS_ROOT_SPACE)), NS_NAME), as_word(n));
}

void create_session_space() {
    word list = root_slot(RS_SYSVAR_NAMES);
    pocket* node = is_pocket_word(list) ? as_pocket(as_pocket(list)->w[SYSVAR_SE]) : nullptr;
    pocket* ns = new_namespace(node);
    ns_flags(ns) |= NSF_SESSION;
    if (!node) {
        if (word* c = system_variable_cell(SYSVAR_SE)) store_counted(c, as_word(ns));
    }
    release_slot(&pword(ns, NS_PARENT));
    word w = as_word(ns);
    release_word(w);
}

// ---- death ----
// The self-reference scan. The content of a namespace N is everything
// reachable from it without entering a namespace, reference or symbol node
// that belongs outside N's subtree (its parent chain or owner does not lead
// back to N); the shared system-variable record is not content. Among the
// content, the records that can reach a namespace or reference of the content
// (along value links: tree structure and owner cells do not make a record
// reach) are what keep N alive: the total of their counts less the links the
// content itself holds on them is the number of outside holders. Symbol nodes
// never count as reaching: when N dies its trees let their values go and a
// node held from outside survives detached, so such a holder neither needs N
// nor would ever make N look again once it lets go.
namespace {
struct scan_edge {
    uint32_t from, to;
    bool structural;
};
struct scan_state {
    pocket* root;
    pocket** recs = nullptr;
    uint64_t nrecs = 0, caprecs = 0;
    uint64_t* hkeys = nullptr;
    uint32_t* hvals = nullptr;
    uint64_t hcap = 0;
    scan_edge* edges = nullptr;
    uint64_t nedges = 0, capedges = 0;
    uint64_t next = 0;       // records before this index are expanded
    uint32_t from = 0;
    bool failed = false;
    uint64_t destructors = 0;
};

// The scan runs at every release of a namespace held once, mostly over a
// handful of records: its work areas are kept from one scan to the next
// rather than allocated and cleared each time. Areas grown past this many
// entries are given back after the scan.
constexpr uint64_t SCAN_KEEP_ENTRIES = 4096;  // tuned
struct scan_areas {
    pocket** recs = nullptr;
    uint64_t caprecs = 0;
    uint64_t* hkeys = nullptr;
    uint32_t* hvals = nullptr;
    uint64_t hcap = 0;
    scan_edge* edges = nullptr;
    uint64_t capedges = 0;
    void* work = nullptr;   // the spread's arrays, one block
    uint64_t capwork = 0;   // bytes
    bool busy = false;
};
scan_areas kept_areas;
}  // namespace

static bool grow(void** p, uint64_t* cap, size_t elem) {
    uint64_t n = *cap ? *cap * 2 : 256;
    void* q = realloc(*p, n * elem);
    if (!q) return false;
    *p = q;
    *cap = n;
    return true;
}

static inline uint64_t hash_of(word a, uint64_t cap) { return ((a >> 3) * 0x9E3779B97F4A7C15ull) & (cap - 1); }

static bool hash_rehash(scan_state& s) {
    uint64_t cap = s.hcap ? s.hcap * 2 : 1024;
    uint64_t* keys = static_cast<uint64_t*>(calloc(cap, sizeof(uint64_t)));
    uint32_t* vals = static_cast<uint32_t*>(malloc(cap * sizeof(uint32_t)));
    if (!keys || !vals) { free(keys); free(vals); return false; }
    for (uint64_t i = 0; i < s.hcap; i++) {
        if (!s.hkeys[i]) continue;
        uint64_t j = hash_of(s.hkeys[i], cap);
        while (keys[j]) j = (j + 1) & (cap - 1);
        keys[j] = s.hkeys[i];
        vals[j] = s.hvals[i];
    }
    free(s.hkeys);
    free(s.hvals);
    s.hkeys = keys;
    s.hvals = vals;
    s.hcap = cap;
    return true;
}

// Index of a record in the content, adding it when new; -1 when out of memory.
static int64_t content_index(scan_state& s, pocket* p) {
    if ((s.nrecs + 1) * 2 > s.hcap && !hash_rehash(s)) return -1;
    word a = as_word(p);
    uint64_t j = hash_of(a, s.hcap);
    while (s.hkeys[j]) {
        if (s.hkeys[j] == a) return s.hvals[j];
        j = (j + 1) & (s.hcap - 1);
    }
    if (s.nrecs == s.caprecs && !grow(reinterpret_cast<void**>(&s.recs), &s.caprecs, sizeof(pocket*))) return -1;
    s.hkeys[j] = a;
    s.hvals[j] = uint32_t(s.nrecs);
    s.recs[s.nrecs] = p;
    return int64_t(s.nrecs++);
}

static bool leads_back(scan_state& s, pocket* ns) { return ns && is_space_ancestor(ns, s.root); }

static pocket* owner_space_of(pocket* node) {
    pocket* r = sn_owner_ref(node);
    return r ? designated_space(as_word(r)) : nullptr;
}

// Whether a record met in the content belongs to it.
static bool admissible(scan_state& s, pocket* t) {
    if (t->size_words >= 0) return false;   // not a block in use
    switch (pocket_kind_of(t)) {
    case KIND_ROOT_AREA:
    case KIND_SIMPLE_ARRAY:
    case KIND_NOREF_11:
    case KIND_CODE_BODY:
        return false;
    case KIND_TREE_NODE:
        if (pocket_block_words(t) == 6) return false;   // shared constants
        return leads_back(s, owner_space_of(t));
    case KIND_INTERP_RECORD:
        if (is_space_record(t)) return leads_back(s, t);
        if (is_namespace_ref(t)) return leads_back(s, designated_space(as_word(t)));
        return true;
    default:
        return true;
    }
}

static void scan_visit(word* ref, void* user) {
    scan_state& s = *static_cast<scan_state*>(user);
    word w = *ref;
    if (s.failed || !is_pocket_word(w)) return;
    pocket* t = as_pocket(w);
    if (!admissible(s, t)) return;
    int64_t i = content_index(s, t);
    if (i < 0 || (s.nedges == s.capedges && !grow(reinterpret_cast<void**>(&s.edges), &s.capedges, sizeof(scan_edge)))) {
        s.failed = true;
        return;
    }
    s.edges[s.nedges++] = {s.from, uint32_t(i), false};
}

static void scan_field(scan_state& s, word* ref, bool structural) {
    uint64_t before = s.nedges;
    scan_visit(ref, &s);
    if (s.nedges > before) s.edges[before].structural = structural;
}

static void expand(scan_state& s, pocket* p) {
    word* b = pw(p);
    switch (pocket_kind_of(p)) {
    case KIND_TREE_NODE:
        scan_field(s, b + SN_LEFT, true);
        scan_field(s, b + SN_RIGHT, true);
        scan_field(s, b + SN_VALUE, false);
        if (p->flags & SN_HAS_OWNER) scan_field(s, b + SN_OWNER, true);
        return;
    case KIND_NESTED_ARRAY: {
        uint64_t n = pocket_element_count(p);
        word* d = static_cast<word*>(pocket_data(p));
        if (n == 0) n = 1;   // the prototype
        for (uint64_t i = 0; i < n; i++) scan_field(s, d + i, false);
        return;
    }
    case KIND_INTERP_RECORD:
        if (is_space_record(p)) {
            scan_field(s, b + NS_PARENT, false);
            for (int i = NS_TREE; i < NS_FLAGS; i++)
                if (i != NS_SYSVARS) scan_field(s, b + i, false);
            if (p != s.root && (ns_flags(p) & 0x300008) == NSF_NEEDS_DESTRUCTOR) s.destructors++;
            return;
        }
        if (is_namespace_ref(p)) {
            scan_field(s, b + REF_TARGET, false);
            return;
        }
        break;
    default:
        break;
    }
    walk_references_of(scan_visit, p, &s);
}

static bool can_reach(pocket* p) { return pocket_kind_of(p) != KIND_TREE_NODE; }

static bool seeds_reach(pocket* p) {
    if (pocket_kind_of(p) == KIND_INTERP_RECORD) return is_space_record(p) || is_namespace_ref(p);
    return pocket_kind_of(p) == KIND_PLACEHOLDER && placeholder_subtype(p) == PH_MEMBER &&
           !(p->flags & 0x10000000);
}

// Most namespaces let go of are instances whose content is their own tree
// of plain values: they are counted by a short walk of that tree instead of
// the general scan, which then runs only for content that may reach back.
// The walk gives the scan's own total: only the namespace and its own
// reference can reach, so the total is their counts less the links the tree
// and the namespace's own words hold on them. Anything else the content
// holds (another namespace of the subtree, a reference, a record, a value
// holding the namespace) hands the count to the general scan.
constexpr uint64_t QUICK_SCAN_VISITS = 64;  // tuned: records walked before the general scan takes over
enum quick_link { QL_OWN_WORD, QL_STRUCTURE, QL_VALUE };
struct quick_scan {
    scan_state s;
    pocket* own_ref = nullptr;
    uint64_t root_links = 0, ref_links = 0, visits = 0;
    bool general = false;
};

static void quick_field_at(quick_scan& q, word w, quick_link link);

// Most words met are empty: they are passed over without a call.
static inline void quick_field(quick_scan& q, word w, quick_link link) {
    if (!q.general && is_pocket_word(w)) quick_field_at(q, w, link);
}

// An instance's class level holds the class through the class's own
// reference (outside the content), its tree (the instance's own one is
// walked from the namespace), the system-variable block, shared as the
// namespace's own is and so not content, and the include list. It reaches
// nothing itself: only what its words lead to can count.
static void quick_level(quick_scan& q, pocket* l) {
    quick_field(q, pword(l, 3), QL_STRUCTURE);
    quick_field(q, pword(l, LV_CLASS), QL_VALUE);
    if (pword(l, LV_TREE) != pword(q.s.root, NS_TREE)) quick_field(q, pword(l, LV_TREE), QL_STRUCTURE);
    quick_field(q, pword(l, LV_EXTRA), QL_VALUE);
}

static void quick_field_at(quick_scan& q, word w, quick_link link) {
    pocket* t = as_pocket(w);
    // a node of the namespace's own tree, known by its owner word without
    // the admissibility walk (the same answer, as admissible would give it)
    bool own_node = pocket_kind_of(t) == KIND_TREE_NODE && q.own_ref && (t->flags & SN_HAS_OWNER) &&
                    pword(t, SN_OWNER) == as_word(q.own_ref) && pword(q.own_ref, REF_TARGET) == as_word(q.s.root) &&
                    t->size_words < 0 && pocket_block_words(t) != 6;
    if (!own_node && !admissible(q.s, t)) return;
    if (++q.visits > QUICK_SCAN_VISITS) {
        q.general = true;
        return;
    }
    switch (pocket_kind_of(t)) {
    case KIND_TREE_NODE: {
        if (link == QL_VALUE || (!own_node && owner_space_of(t) != q.s.root)) break;
        word* b = pw(t);
        quick_field(q, b[SN_LEFT], QL_STRUCTURE);
        // a thread leads back up the tree: its node is walked from its parent
        if (!sn_is_thread(t)) quick_field(q, b[SN_RIGHT], QL_STRUCTURE);
        quick_field(q, b[SN_VALUE], QL_VALUE);
        if (t->flags & SN_HAS_OWNER) quick_field(q, b[SN_OWNER], QL_STRUCTURE);
        return;
    }
    case KIND_NESTED_ARRAY: {
        uint64_t n = pocket_element_count(t);
        word* d = static_cast<word*>(pocket_data(t));
        if (n == 0) n = 1;   // the prototype
        q.visits += n;
        for (uint64_t i = 0; i < n && !q.general && q.visits <= QUICK_SCAN_VISITS; i++) quick_field(q, d[i], QL_VALUE);
        if (q.visits > QUICK_SCAN_VISITS) q.general = true;
        return;
    }
    case KIND_INTERP_RECORD:
        if ((t->flags & 0xFFFF) == OO_LEVEL_TAG) {
            quick_level(q, t);
            return;
        }
        if (link == QL_VALUE) break;
        if (t == q.s.root) {
            q.root_links++;
            return;
        }
        if (t == q.own_ref) {
            q.ref_links++;
            return;
        }
        break;
    default: break;
    }
    q.general = true;
}

// The outside holders of a namespace of plain content, or -1 when the
// general scan is needed.
static int64_t quick_outside_holders(pocket* root) {
    quick_scan q;
    q.s.root = root;
    word r = pword(root, NS_OWN_REF);
    if (is_pocket_word(r) && is_namespace_ref(as_pocket(r))) q.own_ref = as_pocket(r);
    word* b = pw(root);
    quick_field(q, b[NS_PARENT], QL_OWN_WORD);
    for (int i = NS_TREE; i < NS_FLAGS && !q.general; i++)
        if (i != NS_SYSVARS) quick_field(q, b[i], QL_OWN_WORD);
    if (q.general) return -1;
    int64_t total = int64_t(root->ref_count) - int64_t(q.root_links);
    if (q.ref_links) {
        // the reference is content: it and its link to the namespace count
        total += int64_t(q.own_ref->ref_count) - int64_t(q.ref_links);
        if (pword(q.own_ref, REF_TARGET) == as_word(root)) total--;
    }
    return total;
}

// Outside holders of a namespace's content, or -1 when the scan could not run
// (which keeps the namespace). Sets *destructors to the instances in the
// content that still need their destructor.
static int64_t outside_holders_full(pocket* root, uint64_t* destructors) {
    scan_state s;
    s.root = root;
    scan_areas& kept = kept_areas;
    bool reuse = !kept.busy;
    if (reuse) {
        kept.busy = true;
        s.recs = kept.recs, s.caprecs = kept.caprecs;
        s.hkeys = kept.hkeys, s.hvals = kept.hvals, s.hcap = kept.hcap;
        s.edges = kept.edges, s.capedges = kept.capedges;
    }
    int64_t total = -1;
    bool counted = false;
    if (content_index(s, root) >= 0) {
        for (s.next = 0; s.next < s.nrecs && !s.failed; s.next++) {
            s.from = uint32_t(s.next);
            expand(s, s.recs[s.next]);
        }
    } else {
        s.failed = true;
    }
    uint8_t* reach = nullptr;
    uint64_t* first = nullptr;
    uint32_t* order = nullptr;
    uint32_t* queue = nullptr;
    void* block = nullptr;
    if (!s.failed) {
        uint64_t n = s.nrecs;
        // one block: first and fill (n+1 words each), order, queue, reach
        uint64_t bytes = 2 * (n + 1) * sizeof(uint64_t) + (s.nedges + 1 + n + 1) * sizeof(uint32_t) + n + 8;
        if (reuse && bytes <= kept.capwork) {
            block = kept.work;
        } else {
            block = malloc(bytes);
            if (block && reuse) {
                free(kept.work);
                kept.work = block, kept.capwork = bytes;
            }
        }
        uint64_t* fill = nullptr;
        if (block) {
            first = static_cast<uint64_t*>(block);
            fill = first + (n + 1);
            order = reinterpret_cast<uint32_t*>(fill + (n + 1));
            queue = order + (s.nedges + 1);
            reach = reinterpret_cast<uint8_t*>(queue + (n + 1));
            memset(first, 0, (n + 1) * sizeof(uint64_t));
            memset(reach, 0, n);
        }
        if (block) {
            // Reverse adjacency over the value links, then a breadth-first
            // spread from the namespaces and references back to their holders.
            for (uint64_t e = 0; e < s.nedges; e++)
                if (!s.edges[e].structural) first[s.edges[e].to + 1]++;
            for (uint64_t i = 0; i < n; i++) first[i + 1] += first[i];
            {
                memcpy(fill, first, (n + 1) * sizeof(uint64_t));
                for (uint64_t e = 0; e < s.nedges; e++)
                    if (!s.edges[e].structural) order[fill[s.edges[e].to]++] = s.edges[e].from;
                uint64_t qh = 0, qt = 0;
                for (uint64_t i = 0; i < n; i++)
                    if (seeds_reach(s.recs[i])) { reach[i] = 1; queue[qt++] = uint32_t(i); }
                while (qh < qt) {
                    uint32_t t = queue[qh++];
                    for (uint64_t k = first[t]; k < first[t + 1]; k++) {
                        uint32_t f = order[k];
                        if (!reach[f] && can_reach(s.recs[f])) { reach[f] = 1; queue[qt++] = f; }
                    }
                }
                counted = true;
                total = 0;
                for (uint64_t i = 0; i < n; i++)
                    if (reach[i]) total += int64_t(s.recs[i]->ref_count);
                for (uint64_t e = 0; e < s.nedges; e++)
                    if (reach[s.edges[e].to]) total--;
            }
        }
    }
    *destructors = s.destructors;
    if (reuse) {
        // the hash's used cells are cleared for the next scan
        if (s.hkeys) {
            if (s.nrecs * 8 < s.hcap) {
                for (uint64_t i = 0; i < s.nrecs; i++) {
                    word a = as_word(s.recs[i]);
                    uint64_t j = hash_of(a, s.hcap);
                    while (s.hkeys[j] != a) j = (j + 1) & (s.hcap - 1);
                    s.hkeys[j] = 0;
                }
            } else {
                memset(s.hkeys, 0, s.hcap * sizeof(uint64_t));
            }
        }
        if (s.hcap > SCAN_KEEP_ENTRIES * 2 || s.caprecs > SCAN_KEEP_ENTRIES || s.capedges > SCAN_KEEP_ENTRIES ||
            kept.capwork > SCAN_KEEP_ENTRIES * 32) {
            free(s.recs), free(s.hkeys), free(s.hvals), free(s.edges), free(kept.work);
            kept = scan_areas{};
        } else {
            kept.recs = s.recs, kept.caprecs = s.caprecs;
            kept.hkeys = s.hkeys, kept.hvals = s.hvals, kept.hcap = s.hcap;
            kept.edges = s.edges, kept.capedges = s.capedges;
        }
        kept.busy = false;
    } else {
        if (block) free(block);
        free(s.recs);
        free(s.hkeys);
        free(s.hvals);
        free(s.edges);
    }
    // Reported only now, so that the work areas are not lost with the report.
    if (counted && total < 0) system_error(204);
    return counted ? total : -1;
}

// A namespace held once, by its own reference, whose reference's holders
// are all its own: the reference's word in the record and the owner words of
// its tree's header and nodes. Then nothing outside holds it, and its content
// (which could only reach it through those holders) needs no walk. Gives 0
// when the counts prove it, -1 when the scan must judge.
constexpr uint64_t COUNTED_NODES_MAX = 64;  // tuned: nodes counted before the scan takes over
static int64_t counted_outside_holders(pocket* root) {
    if (root->ref_count != 1) return -1;
    word r = pword(root, NS_OWN_REF);
    if (!is_pocket_word(r) || !is_namespace_ref(as_pocket(r)) || pword(as_pocket(r), REF_TARGET) != as_word(root))
        return -1;
    word h = pword(root, NS_TREE);
    if (!is_pocket_word(h)) return -1;
    pocket* header = as_pocket(h);
    if (pocket_kind_of(header) != KIND_TREE_NODE || !sn_is_header(header)) return -1;
    uint64_t need = as_pocket(r)->ref_count, links = 1;   // the record's own word
    if ((header->flags & SN_HAS_OWNER) && pword(header, SN_OWNER) == r) links++;
    uint64_t seen = 0;
    for (pocket* n = symtree_next_in(header, nullptr); n; n = symtree_next_in(header, n)) {
        if (++seen > COUNTED_NODES_MAX || links > need) return -1;
        if ((n->flags & SN_HAS_OWNER) && pword(n, SN_OWNER) == r) links++;
    }
    return links == need ? 0 : -1;
}

static int64_t outside_holders(pocket* root, uint64_t* destructors) {
    if (counted_outside_holders(root) == 0) {
        // a namespace of the content would hold the reference as its parent
        *destructors = 0;
        return 0;
    }
    int64_t quick = quick_outside_holders(root);
    if (quick >= 0) {
        // no namespace of the subtree is content: none waits for its destructor
        *destructors = 0;
        return quick;
    }
    return outside_holders_full(root, destructors);
}

static bool queued_or_ancestor_of_queued(pocket* a) {
    word q = root_slot(RS_DESTRUCTOR_QUEUE);
    for (int guard = 0; is_pocket_word(q) && guard < (1 << 24); guard++) {
        pocket* ns = as_pocket(q);
        if (!is_space_record(ns)) break;
        if (is_space_ancestor(ns, a)) return true;
        q = pword(ns, NS_QUEUE_LINK);
    }
    return false;
}

static void forget_weak_references(pocket* ns) {
    if ((ns_flags(ns) & NSF_WEAK_REFS) && weak_ref_forget_hook) weak_ref_forget_hook(ns);
}

// Cuts the namespace's own reference: it stays behind as a dead reference.
static void cut_own_reference(pocket* ns) {
    // a dead namespace's tree goes without moving the stamp on: a class's
    // death moves it here
    if (!(ns_flags(ns) & NSF_INSTANCE)) g_shared_tree_stamp++;
    word r = pword(ns, NS_OWN_REF);
    if (!is_pocket_word(r)) return;
    pocket* ref = as_pocket(r);
    if (pword(ref, REF_TARGET) == as_word(ns)) {
        pword(ref, REF_TARGET) = 0;
        ref->flags &= ~uint64_t(0xFF0);
    }
}

// The parent through its reference, read directly in the usual case.
static inline pocket* parent_quickly(pocket* ns) {
    word v = pword(ns, NS_PARENT);
    if (is_pocket_word(v) && is_namespace_ref(as_pocket(v))) {
        word t = pword(as_pocket(v), REF_TARGET);
        if (is_pocket_word(t) && is_space_record(as_pocket(t))) return as_pocket(t);
    }
    return space_parent(ns);
}

// Whether namespace_release, with count holders left, would only keep the
// namespace: no namespace on its chain is held just once. Spares the common
// release (a frame's or register's count on a busy space) the general road.
bool namespace_release_is_plain(pocket* ns, uint64_t count) {
    if (count < 2) return false;
    int guard = 1;
    for (pocket* a = parent_quickly(ns); a && guard <= 4 * MAX_SPACE_ANCESTORS; a = parent_quickly(a), guard++)
        if (a->ref_count == 1) return false;
    return true;
}

int namespace_release(pocket* ns) {
    if (ns->ref_count == 0) {
        forget_weak_references(ns);
        cut_own_reference(ns);
        return 0;
    }
    // A fall in any count may leave an ancestor held only by its own content
    // (through this namespace), so the whole chain is looked at.
    pocket* found = nullptr;
    uint64_t destructors = 0;
    int guard = 0;
    for (pocket* a = ns; a && guard <= 4 * MAX_SPACE_ANCESTORS; a = space_parent(a), guard++) {
        if (a->ref_count != 1) continue;
        if (is_on_space_chain(a) || queued_or_ancestor_of_queued(a)) return 1;
        uint64_t d = 0;
        int64_t total = outside_holders(a, &d);
        if (total > 0 && gui_object_space_holds_hook) total -= gui_object_space_holds_hook(a);
        if (total == 0) {
            found = a;
            destructors = d;
            break;
        }
    }
    if (!found) return 1;
    if (found != ns) {
        // The ancestor's own release frees it, and with it this namespace.
        found->ref_count++;
        word w = as_word(found);
        _relpref(&w);
        return 1;
    }
    word r = pword(ns, NS_OWN_REF);
    if (gui_object_detach_hook && is_pocket_word(pword(ns, NS_GUI))) {
        if (is_pocket_word(r)) as_pocket(r)->ref_count++;
        gui_object_detach_hook(ns);
        if (is_pocket_word(r)) as_pocket(r)->ref_count--;
    }
    if (ns->ref_count == 0) {
        forget_weak_references(ns);
        cut_own_reference(ns);
        return 0;
    }
    if (ns->ref_count != 1) return 1;
    if (!is_pocket_word(r) || pword(as_pocket(r), REF_TARGET) != as_word(ns)) return 1;
    uint64_t f = ns_flags(ns);
    if ((destructors == 0 && (f & 0x300008) != NSF_NEEDS_DESTRUCTOR) || (f & NSF_DESTRUCTOR_QUEUED) ||
        destructors_held) {
        cut_own_reference(ns);
        ns->ref_count = 0;
        forget_weak_references(ns);
        return 0;
    }
    ns_flags(ns) |= NSF_DESTRUCTOR_QUEUED;
    pword(ns, NS_QUEUE_LINK) = root_slot(RS_DESTRUCTOR_QUEUE);
    root_slot(RS_DESTRUCTOR_QUEUE) = as_word(ns);
    ns->ref_count++;
    return 1;
}

int destructors_held = 0;

// Whether a reference that keeps count holders would, through
// namespace_ref_release, only look its namespace over and keep it: the
// release then needs no drain (references are let go at every space switch).
bool namespace_ref_release_is_plain(pocket* ref, uint64_t count) {
    if (count == 0) return false;
    word t = pword(ref, REF_TARGET);
    if (!is_pocket_word(t) || !is_space_record(as_pocket(t))) return true;
    pocket* ns = as_pocket(t);
    // as the release of the namespace's raised count would judge it
    if ((ns->flags & 0xFFFF) == NS_RECORD_FLAGS) return namespace_release_is_plain(ns, ns->ref_count);
    return ns->ref_count != 0 && ns->ref_count != 1;
}

int namespace_ref_release(pocket* ref) {
    if (ref->ref_count == 0) return 0;
    word t = pword(ref, REF_TARGET);
    if (is_pocket_word(t) && is_space_record(as_pocket(t))) {
        // One holder fewer: let the namespace look at itself again.
        as_pocket(t)->ref_count++;
        _relpref(&t);
    }
    return 1;
}

int old_namespace_release(pocket* ns) {
    word r = pword(ns, NS_OWN_REF);
    if (ns->ref_count == 1 && is_pocket_word(r) && pword(as_pocket(r), REF_TARGET) == as_word(ns)) {
        cut_own_reference(ns);
        ns->ref_count = 0;
        return 0;
    }
    return ns->ref_count == 0 ? 0 : 1;
}
