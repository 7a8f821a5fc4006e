// Depth (monadic ≡) and enlist (monadic ∊). Both look at every level of a
// nested array with an explicit stack on the C heap instead of recursion;
// neither walk allocates in the workspace, so pocket addresses stay put while
// it runs.
#include <cstdlib>
#include <cstring>
#include "match.h"
#include "elemread.h"
#include "accessor.h"
#include "arrutil.h"
#include "catenate.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "index.h"
#include "interrupt_poll.h"
#include "names.h"
#include "selassign.h"
#include "structural.h"
#include "util.h"

static const char* const SOURCE = "enlist";

static bool is_class_marker(pocket* p) {
    return pocket_kind_of(p) == KIND_PLACEHOLDER && placeholder_subtype(p) == 0x10;
}

// A growable stack of plain records on the C heap (no workspace allocation).
template <typename T>
struct plain_stack {
    T* items = nullptr;
    uint64_t size = 0, capacity = 0;
    void push(const T& v) {
        if (size == capacity) {
            capacity = capacity ? capacity * 2 : 64;
            T* grown = static_cast<T*>(realloc(items, capacity * sizeof(T)));
            if (!grown) { free(items); items = nullptr; signal_error(ERR_WS_FULL, 0, 0, SOURCE, 0); }
            items = grown;
        }
        items[size++] = v;
    }
    T& top() { return items[size - 1]; }
    void release() { free(items); items = nullptr; size = capacity = 0; }
};

// ---- depth ----
int64_t depth_of_leaf(pocket* p) {
    unsigned kind = pocket_kind_of(p);
    if (kind == KIND_SIMPLE_ARRAY) return pocket_rank(p) ? 1 : 0;
    if (is_space_value(as_word(p)) || is_class_marker(p)) return 0;
    return 1;
}

// While the walk runs, a nested array already measured carries this mark
// and its number in its reference-count word; the counts come back at the end.
constexpr uint64_t DEPTH_MARK = 1ull << 63;

struct depth_entry {
    pocket* array;
    uint64_t next, end;
    int64_t depth;
    bool any;
};

static inline int64_t merge_depth(bool any, int64_t d, int64_t f) {
    if (!any) return f;
    if (d < 0 || f != d) {
        int64_t a = d < 0 ? -d : d, b = f < 0 ? -f : f;
        return -(a > b ? a : b);
    }
    return d;
}

int64_t depth_compute() {
    pocket* root = as_pocket(Rarg.pocket);
    if (!is_pocket_word(Rarg.pocket)) return 0;
    if (pocket_kind_of(root) != KIND_NESTED_ARRAY) return depth_of_leaf(root);
    plain_stack<depth_entry> stack;
    plain_stack<pocket*> measured;   // pocket i of the numbering
    plain_stack<uint64_t> saved;     // its count, then its depth
    auto open = [&](pocket* p) {
        uint64_t n = pocket_element_count(p);
        stack.push(depth_entry{p, 0, n ? n : 1, 0, false});  // an empty array: its prototype
    };
    open(root);
    int64_t result = 0;
    while (stack.size) {
        depth_entry& e = stack.top();
        if (e.next < e.end) {
            word w = static_cast<word*>(pocket_data(e.array))[e.next++];
            int64_t f;
            if (!is_pocket_word(w)) {
                f = 0;
            } else {
                pocket* item = as_pocket(w);
                if (pocket_kind_of(item) != KIND_NESTED_ARRAY) {
                    f = depth_of_leaf(item);
                } else if (item->ref_count & DEPTH_MARK) {
                    f = int64_t(saved.items[2 * (item->ref_count & ~DEPTH_MARK) + 1]);
                } else {
                    open(item);
                    continue;
                }
            }
            e.depth = merge_depth(e.any, e.depth, f);
            e.any = true;
            continue;
        }
        int64_t d = e.depth >= 0 ? e.depth + 1 : e.depth - 1;
        pocket* done = e.array;
        stack.size--;
        uint64_t number = measured.size;
        measured.push(done);
        saved.push(done->ref_count);
        saved.push(uint64_t(d));
        done->ref_count = DEPTH_MARK | number;
        if (stack.size) {
            depth_entry& parent = stack.top();
            parent.depth = merge_depth(parent.any, parent.depth, d);
            parent.any = true;
        } else {
            result = d;
        }
    }
    for (uint64_t i = 0; i < measured.size; i++) measured.items[i]->ref_count = saved.items[2 * i];
    stack.release();
    measured.release();
    saved.release();
    return result;
}

void prim_depth() {
    int64_t d = depth_compute();
    if (current_migration_level() >= 2 && d < 0) d = -d;
    release_register(Rslt);
    if (d >= INT32_MIN && d <= INT32_MAX) {
        Rslt.pocket = as_word(scalar_int_array(int32_t(d)));
    } else {
        pocket* p = float_scalar(double(d));
        p->flags |= FLAG_SQUEEZED;
        Rslt.pocket = as_word(p);
    }
}

// ---- enlist ----
constexpr uint32_t LEAF_BIT = 0x40;            // a leaf that is not an array
constexpr uint32_t NUMERIC_BITS = 0x143E;      // boolean int8 int16 int32 float64 cmpx decf_dpd
constexpr uint32_t CHARACTER_BITS = 0x381;     // char8 wchar8 wchar16 wchar32

struct walk_entry {
    uint64_t next, end;
};

// Visits every leaf of Rarg depth first; a nested array with a zero extent
// contributes nothing. The path of item indexes is kept, so the walk can
// find its containers again when the visit allocated and the heap moved.
template <typename Visit>
static void for_each_leaf(Visit visit) {
    plain_stack<walk_entry> path;
    plain_stack<pocket*> containers;
    pocket* root = as_pocket(Rarg.pocket);
    path.push(walk_entry{0, pocket_element_count(root)});
    containers.push(root);
    uint64_t moves = g_compaction_count, steps = 0;
    while (path.size) {
        // an interrupt between visits; the walk's stacks go first
        if ((++steps & POLL_ITEM_MASK) == 0 && weak_interrupt_waiting() && interrupts_allowed) {
            path.release();
            containers.release();
            take_weak_interrupt(SOURCE, __LINE__);
        }
        if (moves != g_compaction_count) {
            // the heap moved: follow the path again from the argument
            moves = g_compaction_count;
            containers.items[0] = as_pocket(Rarg.pocket);
            for (uint64_t k = 1; k < path.size; k++)
                containers.items[k] = as_pocket(static_cast<word*>(pocket_data(containers.items[k - 1]))[path.items[k - 1].next - 1]);
        }
        walk_entry& e = path.top();
        if (e.next == e.end) {
            path.size--;
            containers.size--;
            continue;
        }
        pocket* c = containers.items[path.size - 1];
        word w = static_cast<word*>(pocket_data(c))[e.next++];
        pocket* item = as_pocket(w);
        if (is_pocket_word(w) && pocket_kind_of(item) == KIND_NESTED_ARRAY) {
            uint64_t n = pocket_element_count(item);
            if (n) {
                path.push(walk_entry{0, n});
                containers.push(item);
            }
            continue;
        }
        visit(c, e.next - 1, w);
    }
    path.release();
    containers.release();
}

// Element i of a simple array converted to the result type and stored at k.
static void store_converted(pocket* src, uint64_t i, unsigned rt, void* out, uint64_t k) {
    unsigned st = pocket_type(src);
    const void* d = pocket_data(src);
    if (element_type_table[st].class_bits & ETC_CHAR) {
        uint32_t c;
        switch (st) {
        case ET_WCHAR16: c = static_cast<const uint16_t*>(d)[i]; break;
        case ET_WCHAR32: c = static_cast<const uint32_t*>(d)[i]; break;
        default: c = static_cast<const uint8_t*>(d)[i];
        }
        switch (rt) {
        case ET_WCHAR16: static_cast<uint16_t*>(out)[k] = uint16_t(c); break;
        case ET_WCHAR32: static_cast<uint32_t*>(out)[k] = c; break;
        default: static_cast<uint8_t*>(out)[k] = uint8_t(c);
        }
        return;
    }
    if (st == rt && st != ET_BOOLEAN) {
        unsigned b = element_type_table[st].bytes;
        memcpy(static_cast<uint8_t*>(out) + k * b, static_cast<const uint8_t*>(d) + i * b, b);
        return;
    }
    // numbers: the source type is never wider than the result type here
    int64_t v = 0;
    double x = 0;
    bool is_float = false;
    if (st == ET_CMPX) {
        static_cast<acc_complex*>(out)[k] = static_cast<const acc_complex*>(d)[i];
        return;
    }
    if (st == ET_FLOAT64) x = static_cast<const double*>(d)[i], is_float = true;
    else if (is_integer_type(st)) v = element_int(d, st, i);
    switch (rt) {
    case ET_BOOLEAN: {
        uint8_t* o = static_cast<uint8_t*>(out);
        uint8_t bit = uint8_t(0x80 >> (k & 7));
        o[k >> 3] = v ? (o[k >> 3] | bit) : (o[k >> 3] & ~bit);
        break;
    }
    case ET_INT8: static_cast<int8_t*>(out)[k] = int8_t(v); break;
    case ET_INT16: static_cast<int16_t*>(out)[k] = int16_t(v); break;
    case ET_INT32: static_cast<int32_t*>(out)[k] = int32_t(v); break;
    case ET_INT64: static_cast<int64_t*>(out)[k] = v; break;
    case ET_FLOAT64: static_cast<double*>(out)[k] = is_float ? x : double(v); break;
    case ET_CMPX: static_cast<acc_complex*>(out)[k] = acc_complex{is_float ? x : double(v), 0.0}; break;
    case ET_DECF_DPD:
        static_cast<decQuad*>(out)[k] =
            st == ET_DECF_DPD ? static_cast<const decQuad*>(d)[i] : is_float ? dq_from_double(x) : dq_from_int64(v);
        break;
    default: break;
    }
}

static unsigned enlist_result_type(uint32_t bits) {
    if (bits & LEAF_BIT) return ET_NESTED;
    uint32_t numeric = bits & NUMERIC_BITS;
    if (numeric) {
        if (bits & CHARACTER_BITS) return ET_NESTED;
        if (numeric & (1u << ET_CMPX)) return ET_CMPX;
        unsigned t = unsigned(highest_bit(numeric));
        // wide integers keep their width beside narrower ones
        if ((bits & (1u << ET_INT64)) && t != ET_FLOAT64 && t != ET_DECF_DPD) return ET_INT64;
        return t;
    }
    return unsigned(highest_bit(bits));
}

static void enlist_empty() {
    // the first leaf, prototypes included, decides the empty result
    word leaf = Rarg.pocket;
    while (is_pocket_word(leaf) && pocket_kind_of(as_pocket(leaf)) == KIND_NESTED_ARRAY)
        leaf = static_cast<word*>(pocket_data(as_pocket(leaf)))[0];
    release_register(Rslt);
    pocket* p = as_pocket(leaf);
    if (is_pocket_word(leaf) && pocket_kind_of(p) == KIND_SIMPLE_ARRAY) {
        bool chars = element_type_table[pocket_type(p)].class_bits & ETC_CHAR;
        Rslt.pocket = as_word(add_ref(chars ? shared_empty_char() : shared_empty_numeric()));
        return;
    }
    temps_node hold;
    temps_push(&hold, is_pocket_word(leaf) ? add_ref(p) : p);
    pocket* r = pocket_alloc(ET_NESTED, 1, 0);
    temps_pop(&hold);
    r->w[0] = 0;
    static_cast<word*>(pocket_data(r))[0] = hold.pocket;
    Rslt.pocket = as_word(r);
}

void enlist() {
    word v = Rarg.pocket;
    if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_ASSIGN_REF) selassi_hook_begin();
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY) {
        if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY) return prim_ravel();
        // a lone non-array value: a one-item nested vector
        pocket* r = pocket_alloc(ET_NESTED, 1, 1);
        r->w[0] = 1;
        static_cast<word*>(pocket_data(r))[0] = as_word(add_ref(as_pocket(Rarg.pocket)));
        release_register(Rslt);
        Rslt.pocket = as_word(r);
        return;
    }
    uint64_t count = 0;
    uint32_t bits = 0;
    for_each_leaf([&](pocket*, uint64_t, word w) {
        pocket* p = as_pocket(w);
        if (is_pocket_word(w) && pocket_kind_of(p) == KIND_SIMPLE_ARRAY) {
            uint64_t n = pocket_element_count(p);
            if (count + n < count) signal_error(ERR_LIMIT, 0, 0, SOURCE, 33);
            count += n;
            if (n) bits |= 1u << pocket_type(p);
        } else {
            if (count + 1 == 0) signal_error(ERR_LIMIT, 0, 0, SOURCE, 54);
            count++;
            bits |= LEAF_BIT;
        }
    });
    if (count == 0) return enlist_empty();
    unsigned rt = enlist_result_type(bits);
    release_register(Rslt);
    pocket* r = pocket_alloc(rt, 1, count);
    r->w[0] = count;
    Rslt.pocket = as_word(r);
    if (rt == ET_NESTED) memset(pocket_data(r), 0, count * sizeof(word));
    uint64_t k = 0;
    if (rt != ET_NESTED) {
        void* out = pocket_data(r);
        for_each_leaf([&](pocket*, uint64_t, word w) {
            pocket* p = as_pocket(w);
            uint64_t n = pocket_element_count(p);
            for (uint64_t i = 0; i < n; i++) store_converted(p, i, rt, out, k++);
        });
        return;
    }
    // a nested result: each element of a simple leaf becomes a scalar item;
    // making one may move the heap, so the leaf waits in a node meanwhile
    for_each_leaf([&](pocket*, uint64_t, word w) {
        pocket* p = as_pocket(w);
        if (!is_pocket_word(w) || pocket_kind_of(p) != KIND_SIMPLE_ARRAY) {
            static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[k++] = is_pocket_word(w) ? as_word(add_ref(p)) : w;
            return;
        }
        uint64_t n = pocket_element_count(p);
        temps_node leaf, item;
        temps_push(&leaf, add_ref(p));
        temps_push(&item, nullptr);
        for (uint64_t i = 0; i < n; i++) {
            item.pocket = 0;
            array_item_at(&item.pocket, as_pocket(leaf.pocket), i);
            static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[k++] = take_slot(&item.pocket);
        }
        temps_pop(&item);
        temps_pop(&leaf);
        release_slot(&leaf.pocket);
    });
}

// ---- enlist on a selection ----
// Under selective assignment ∊ lists the places of the simple elements: for
// each position of the selection, the path (one position per level) to every
// element inside the item there, depth first. The paths are gathered in a
// buffer on the C heap first, so the walk allocates nothing in the workspace.
namespace {

struct path_frame {
    pocket* array;
    uint64_t next, count;
};

struct path_buffer {
    plain_stack<int64_t> data;  // per path: its length, then its entries
    plain_stack<path_frame> walk;
    plain_stack<int64_t> path;
    uint64_t paths = 0;
    void emit(uint64_t len) {
        data.push(int64_t(len));
        for (uint64_t j = 0; j < len; j++) data.push(path.items[j]);
        paths++;
    }
    void release() { data.release(); walk.release(); path.release(); }
};

bool has_zero_extent(pocket* p) {
    for (unsigned k = 0; k < pocket_rank(p); k++)
        if (p->w[k] == 0) return true;
    return false;
}

// Every element below x, whose path is the buffer's current path.
void emit_below(path_buffer& b, word x) {
    uint64_t base = b.path.size;
    b.walk.size = 0;
    for (;;) {
        pocket* p = as_pocket(x);
        if (is_pocket_word(x) && pocket_kind_of(p) == KIND_NESTED_ARRAY) {
            if (!has_zero_extent(p)) b.walk.push(path_frame{p, 0, pocket_element_count(p)});
        } else if (is_pocket_word(x) && pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_rank(p) > 0) {
            uint64_t n = pocket_element_count(p);
            for (uint64_t i = 0; i < n; i++) {
                b.path.push(int64_t(i + 1));
                b.emit(b.path.size);
                b.path.size--;
            }
        } else {
            b.emit(b.path.size);
        }
        // the next item of the innermost array not yet finished
        for (;;) {
            if (!b.walk.size) { b.path.size = base; return; }
            path_frame& f = b.walk.top();
            if (f.next < f.count) {
                if (b.path.size > base + b.walk.size - 1) b.path.size = base + b.walk.size - 1;
                b.path.push(int64_t(f.next + 1));
                x = static_cast<const word*>(pocket_data(f.array))[f.next++];
                break;
            }
            b.walk.size--;
        }
    }
}

// Rarg holds the selection's positions (or paths) into the array c.
void gather_paths(path_buffer& b, pocket* c) {
    pocket* P = as_pocket(Rarg.pocket);
    uint64_t k = pocket_element_count(P);
    bool nested = pocket_kind_of(P) == KIND_NESTED_ARRAY;
    for (uint64_t i = 0; i < k; i++) {
        b.path.size = 0;
        pocket* item = nested ? as_pocket(static_cast<const word*>(pocket_data(P))[i]) : P;
        uint64_t m = nested ? pocket_element_count(item) : 1;
        bool fill = false;
        for (uint64_t j = 0; j < m; j++) {
            int64_t e = int64_t(index_element_value(item, nested ? j : i));
            b.path.push(e);
            fill |= e == 0;
        }
        if (fill) { b.emit(b.path.size); continue; }  // a fill stays a fill
        word x = as_word(c);
        for (uint64_t j = 0; j < m; j++) {
            pocket* X = as_pocket(x);
            int64_t e = b.path.items[j];
            if (!is_pocket_word(x) || !pocket_is_array(X) || e < 0 || uint64_t(e) > pocket_element_count(X) ||
                (j + 1 < m && pocket_kind_of(X) != KIND_NESTED_ARRAY)) {
                b.release();
                signal_error(ERR_INDEX, 0, 0, SOURCE, 70);
            }
            if (pocket_kind_of(X) == KIND_NESTED_ARRAY) x = static_cast<const word*>(pocket_data(X))[e - 1];
            else x = 0;  // an element of a simple array: its own place
        }
        if (x) emit_below(b, x);
        else b.emit(b.path.size);
    }
}

// 1 when the selection needed paths (Rslt then holds them).
int enlist_paths(pocket* group) {
    pocket* P = as_pocket(Rarg.pocket);
    pocket* c = as_pocket(selassi_chain_value(group));
    if (pocket_kind_of(P) != KIND_NESTED_ARRAY && pocket_kind_of(c) != KIND_NESTED_ARRAY) return 0;
    path_buffer b;
    gather_paths(b, c);
    // the buffer's contents move into the workspace: one vector per path
    temps_node out;
    temps_push(&out, nullptr);
    uint64_t n = b.paths;
    pocket* r = pocket_alloc(ET_NESTED, 1, n ? n : 1);
    r->w[0] = n;
    static_cast<word*>(pocket_data(r))[0] = 0;
    out.pocket = as_word(r);
    uint64_t at = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t len = uint64_t(b.data.items[at++]);
        pocket* v = pocket_alloc(ET_INT64, 1, len);
        v->w[0] = len;
        memcpy(pocket_data(v), &b.data.items[at], len * sizeof(int64_t));
        at += len;
        static_cast<word*>(pocket_data(as_pocket(out.pocket)))[i] = as_word(v);
    }
    b.release();
    if (n == 0) {
        // nothing selected: an empty list of paths
        static_cast<word*>(pocket_data(as_pocket(out.pocket)))[0] = as_word(add_ref(shared_empty_numeric()));
    }
    temps_pop(&out);
    release_register(Rslt);
    Rslt.pocket = out.pocket;
    release_register(Rarg);
    return 1;
}

}  // namespace

// Monadic ∊ at a migration level of 0 or below: the type of the argument,
// the prototype of its enclosure.
void type_of() {
    if (is_pocket_word(Rarg.pocket) && pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_ASSIGN_REF)
        signal_error(ERR_SYNTAX, 0, 0, SOURCE, 80);
    enclose_array();
    release_register(Rarg);
    Rarg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    int flag = array_prototype();
    prototype_finish(flag, PROTO_INSTANTIATE);
    release_register(Rarg);
}

void monadic_epsilon() {
    if (current_migration_level() <= 0) return type_of();
    if (pocket* g = selassi_chain_group(); g && enlist_paths(g)) return;
    enlist();
}
