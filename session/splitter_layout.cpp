// Splitter layouts as flat blocks: a count, a record size, then one record
// per node in post-order with indices for references, and the rebuild of a
// host's tree from such a block once it has been checked.
#include <cstdlib>
#include <cstring>
#include "splitter_tree.h"
#include "config.h"

namespace {

constexpr uint32_t RECORD = 96;
constexpr unsigned DOCKER_KEY = 5122, CLIENT_WINDOW = 5124;

// Byte offsets within a record.
enum : unsigned {
    O_PARENT = 0, O_FIRST = 8, O_SECOND = 16, O_KEY = 24, O_THICKNESS = 40, O_POSITION = 44, O_FLAGS = 48,
    O_COLOUR = 52, O_ID = 56, O_MINIMUM = 60, O_MAXIMUM = 64, O_SAVED = 68, O_COLLAPSE = 88,
};

template <typename T> T get(const uint8_t* r, unsigned at) {
    T v;
    memcpy(&v, r + at, sizeof v);
    return v;
}
template <typename T> void put(uint8_t* r, unsigned at, T v) { memcpy(r + at, &v, sizeof v); }

struct saver {
    uint8_t* out;
    uint64_t room;
    int64_t next;
};

int64_t save_node(saver* s, const splitter_node* n) {
    int64_t a = n->first ? save_node(s, n->first) : -1;
    int64_t b = n->second ? save_node(s, n->second) : -1;
    int64_t i = s->next++;
    uint64_t at = 8 + uint64_t(i) * RECORD;
    if (!s->out || at + RECORD > s->room) return i;
    uint8_t* r = s->out + at;
    memset(r, 0, RECORD);
    put<int64_t>(r, O_PARENT, -1);   // the parent writes its index here
    put<int64_t>(r, O_FIRST, a);
    put<int64_t>(r, O_SECOND, b);
    if (a >= 0) put<int64_t>(s->out + 8 + uint64_t(a) * RECORD, O_PARENT, i);
    if (b >= 0) put<int64_t>(s->out + 8 + uint64_t(b) * RECORD, O_PARENT, i);
    int64_t key = n->parent && !n->first && n->pane && IsWindow(n->pane) ? int64_t(SendMessageW(n->pane, DOCKER_KEY, 0, 0)) : 0;
    put<int64_t>(r, O_KEY, key);
    put<int32_t>(r, O_THICKNESS, n->thickness);
    put<int32_t>(r, O_POSITION, n->position);
    put<uint32_t>(r, O_FLAGS, n->flags & ~uint32_t(SPF_MOVING));
    put<uint32_t>(r, O_COLOUR, n->colour);
    put<int32_t>(r, O_ID, n->id);
    put<int32_t>(r, O_MINIMUM, n->minimum);
    put<int32_t>(r, O_MAXIMUM, n->maximum);
    put<int32_t>(r, O_SAVED, n->saved);
    put<uint32_t>(r, O_COLLAPSE, n->collapse_memory);
    return i;
}

struct block_view {
    const uint8_t* base;
    uint32_t count, size;
    const uint8_t* record(uint64_t i) const { return base + 8 + i * size; }
    // Fields beyond a short record read as zero; an index outside the block is none.
    int64_t index(uint64_t i, unsigned at) const {
        if (at + 8 > size) return -1;
        int64_t v = get<int64_t>(record(i), at);
        return v >= 0 && v < int64_t(count) ? v : -1;
    }
};

bool view_of(const uint8_t* block, uint64_t length, block_view* v) {
    if (!block || length < 8) return false;
    v->base = block;
    v->count = get<uint32_t>(block, 0);
    v->size = get<uint32_t>(block, 4);
    return v->size >= O_FIRST + 16 && v->count >= 1 && uint64_t(v->count) * v->size <= length - 8;
}

void copy_record(const block_view& v, uint64_t i, uint8_t* r) {
    memset(r, 0, RECORD);
    memcpy(r, v.record(i), v.size < RECORD ? v.size : RECORD);
}

void clamp_position(splitter_node* n, HWND host) {
    RECT c{};
    GetClientRect(host, &c);
    int extent = (n->flags & SPF_VERTICAL) ? c.right - c.left : c.bottom - c.top, h = splitter_thickness(n) / 2;
    if (n->position > extent) n->position = extent - h;
    if (n->position < 0) n->position = h;
}

}  // namespace

uint64_t splitter_layout_save(HWND host, uint8_t* out, uint64_t room) {
    splitter_node* root = splitter_root(host);
    int count = splitter_node_count(root);
    if (count < 2) return 0;
    uint64_t length = 8 + uint64_t(count) * RECORD;
    if (!out || room < length) return length;
    put<uint32_t>(out, 0, uint32_t(count));
    put<uint32_t>(out, 4, RECORD);
    saver s{out, room, 0};
    save_node(&s, root);
    return length;
}

bool splitter_layout_valid(const uint8_t* block, uint64_t length) {
    block_view v;
    if (!view_of(block, length, &v)) return false;
    int64_t root = -1;
    for (uint64_t i = 0; i < v.count; i++) {
        int64_t p = v.index(i, O_PARENT), a = v.index(i, O_FIRST), b = v.index(i, O_SECOND);
        if (p < 0) {
            if (root >= 0) return false;   // two roots
            root = int64_t(i);
        } else if (v.index(uint64_t(p), O_FIRST) != int64_t(i) && v.index(uint64_t(p), O_SECOND) != int64_t(i)) {
            return false;   // the parent does not hold it
        }
        if ((a < 0) != (b < 0) || (a >= 0 && a == b)) return false;
        if (a >= 0 && (v.index(uint64_t(a), O_PARENT) != int64_t(i) || v.index(uint64_t(b), O_PARENT) != int64_t(i)))
            return false;
    }
    if (root < 0) return false;
    // every node reached once from the root: no cycles, nothing apart
    uint64_t reached = 0;
    auto* stack = static_cast<int64_t*>(malloc(sizeof(int64_t) * v.count));
    if (!stack) return false;
    uint64_t top = 0;
    stack[top++] = root;
    while (top) {
        int64_t i = stack[--top];
        if (++reached > v.count) break;
        for (unsigned at : {O_FIRST, O_SECOND}) {
            int64_t c = v.index(uint64_t(i), at);
            if (c >= 0 && top < v.count) stack[top++] = c;
        }
    }
    free(stack);
    return reached == v.count;
}

bool splitter_layout_rekey(uint8_t* block, uint64_t length, int64_t old_key, int64_t new_key) {
    block_view v;
    if (!view_of(block, length, &v) || v.size < O_KEY + 8) return false;
    for (uint64_t i = 0; i < v.count; i++)
        if (get<int64_t>(v.record(i), O_KEY) == old_key) {
            put<int64_t>(const_cast<uint8_t*>(v.record(i)), O_KEY, new_key);
            return true;
        }
    return false;
}

bool splitter_layout_restore(HWND host, const uint8_t* block, uint64_t length) {
    block_view v;
    if (!view_of(block, length, &v) || v.count < 2) return false;
    const char16_t* off = config_value(u"NoSplitters");
    if (off && *off && !(off[0] == u'0' && !off[1])) return false;
    // a block from outside is used only when it describes one sound tree
    if (!splitter_layout_valid(block, length)) return false;
    auto* nodes = static_cast<splitter_node**>(calloc(v.count, sizeof(splitter_node*)));
    auto* keys = static_cast<int64_t*>(calloc(v.count, sizeof(int64_t)));
    bool made = nodes && keys;
    for (uint64_t i = 0; made && i < v.count; i++) made = (nodes[i] = static_cast<splitter_node*>(calloc(1, sizeof(splitter_node))));
    if (!made) {
        for (uint64_t i = 0; nodes && i < v.count; i++) free(nodes[i]);
        free(nodes);
        free(keys);
        return false;
    }
    splitter_host_detach(host);
    attach_window_data(host);
    splitter_host_record* h = splitter_host_of(host);
    free(h->root);
    uint8_t r[RECORD];
    for (uint64_t i = 0; i < v.count; i++) {
        copy_record(v, i, r);
        splitter_node* n = nodes[i];
        int64_t p = v.index(i, O_PARENT), a = v.index(i, O_FIRST), b = v.index(i, O_SECOND);
        n->parent = p >= 0 ? nodes[p] : nullptr;
        n->first = a >= 0 ? nodes[a] : nullptr;
        n->second = b >= 0 ? nodes[b] : nullptr;
        keys[i] = get<int64_t>(r, O_KEY);
        n->thickness = get<int32_t>(r, O_THICKNESS);
        n->position = get<int32_t>(r, O_POSITION);
        n->flags = get<uint32_t>(r, O_FLAGS) & ~uint32_t(SPF_MOVING | SPF_PUSHED_NEAR | SPF_PUSHED_FAR);
        n->colour = get<uint32_t>(r, O_COLOUR);
        n->id = get<int32_t>(r, O_ID);
        n->minimum = get<int32_t>(r, O_MINIMUM);
        n->maximum = get<int32_t>(r, O_MAXIMUM);
        n->saved = get<int32_t>(r, O_SAVED);
        n->collapse_memory = get<uint32_t>(r, O_COLLAPSE);
        if (!n->parent) {
            n->pane = host;
            h->root = n;
        }
    }
    for (uint64_t i = 0; i < v.count; i++) {
        splitter_node* n = nodes[i];
        if (!n->first) continue;
        splitter_make_bar(host, n);
        clamp_position(n, host);
    }
    // leaves get their windows: docked windows by key, the host's client window for key 0
    bool client_given = false;
    for (uint64_t i = 0; i < v.count; i++) {
        splitter_node* n = nodes[i];
        if (n->first || !n->parent) continue;
        if (keys[i] == 0) {
            if (!client_given) n->pane = HWND(SendMessageW(host, CLIENT_WINDOW, 0, 0));
            client_given = client_given || n->pane;
        } else {
            for (uint64_t j = 0; j < i && !n->pane; j++)
                if (keys[j] == keys[i] && !nodes[j]->first) n->pane = nodes[j]->pane;
            if (!n->pane && splitter_dock_create) {
                RECT place;
                splitter_node_rect(n, &place);
                n->pane = splitter_dock_create(host, keys[i], &place, (n->parent->flags & SPF_VERTICAL) ? 4 : 0);
            }
        }
        if (n->pane) SendMessageW(n->pane, SPM_ORIENTATION, 0, 0);
    }
    free(keys);
    // leaves left without a window go; removal frees nodes, so find them afresh each time
    for (;;) {
        struct finder {
            static splitter_node* run(splitter_node* n) {
                if (!n) return nullptr;
                if (!n->first) return n->parent && !n->pane ? n : nullptr;
                if (splitter_node* f = run(n->first)) return f;
                return run(n->second);
            }
        };
        splitter_node* empty = finder::run(h->root);
        if (!empty || !splitter_remove_leaf(host, empty)) break;
    }
    free(nodes);
    splitter_layout(host);
    return true;
}
