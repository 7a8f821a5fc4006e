// A client may call an exported function thousands of times in a row: the
// registers wait in temporaries nodes on the C stack (which the compactor
// updates and an error's release stops above) rather than in a heap frame.
#include "server_trap.h"
#include "error.h"
#include "error_trap.h"
#include "root.h"
#include "si.h"

namespace {

constexpr int FIRST = REG_LARG, COUNT = 10;   // the registers a protected GUI step sets aside

struct trap {
    int64_t depth;
    temps_node* head;   // the temporaries' head before the nodes went on
    uint32_t used;      // bit j: register j held something
    temps_node nodes[COUNT];
    word held[COUNT];
    word cursor[COUNT];
    word accessor[COUNT];
};

// Bit j: register j holds something.
inline uint32_t occupied(const reg_slot* regs) {
    uint32_t used = 0;
    for (int j = 0; j < COUNT; j++)
        if (regs[j].pocket | regs[j].accessor | regs[j].cursor) used |= 1u << j;
    return used;
}

// Only the registers that hold something are set aside: most are empty,
// so one pass finds them and only those are touched.
void aside(trap* t) {
    t->head = g_temps_head;
    reg_slot* regs = &reg(FIRST);
    uint32_t used = occupied(regs);
    t->used = used;
    for (uint32_t m = used; m; m &= m - 1) {
        int j = __builtin_ctz(m);
        reg_slot& r = regs[j];
        t->held[j] = r.pocket;
        t->cursor[j] = cursor_offset(r.pocket, r.cursor);
        t->accessor[j] = r.accessor;
        r.pocket = 0;
        r.accessor = 0;
        r.cursor = 0;
        temps_node& n = t->nodes[j];
        n.pocket = is_pocket_word(t->held[j]) ? t->held[j] : 0;
        n.cursor = n.accessor = n.spare = 0;
        n.link = g_temps_head;
        g_temps_head = &n;
    }
}

// The same on the way back: only the registers set aside and those the step
// left something in are touched.
void back(trap* t) {
    reg_slot* regs = &reg(FIRST);
    // what the step left in a register that was empty goes (a release may
    // fill another, so they are looked at again)
    for (uint32_t m = occupied(regs) & ~t->used; m; m = occupied(regs) & ~t->used) {
        reg_slot& r = regs[__builtin_ctz(m)];
        r.accessor = 0;
        r.cursor = 0;
        release_slot(&r.pocket);
    }
    for (uint32_t m = t->used; m; m &= m - 1) {
        int j = __builtin_ctz(m);
        reg_slot& r = regs[j];
        r.accessor = 0;
        release_slot(&r.pocket);
        word w = is_pocket_word(t->held[j]) ? t->nodes[j].pocket : t->held[j];
        r.pocket = w;
        r.accessor = t->accessor[j];
        r.cursor = cursor_from_offset(w, t->cursor[j]);
        t->nodes[j].pocket = 0;
    }
    g_temps_head = t->head;
}

}  // namespace

int server_trapped_call(void (*fn)(void*), void* context, uint32_t* error) {
    trap t;
    t.depth = si_frame_count;
    aside(&t);
    int ok = error_trapped(fn, context);
    // the frames the failed step left above the call go, each by its own
    // rule: a space frame gives the caller its namespace back, a
    // localisation frame its names
    if (!ok)
        while (si_frame_count > t.depth && si_top()) {
            unsigned cls = frame_class_of(si_top());
            if (cls == FC_MISC) si_pop_misc_frame();
            else if (cls == FC_LOCALS) si_release_frame_locals();
            else pop_frame();
        }
    back(&t);
    if (!ok && error) *error = last_signalled_error;
    return ok;
}
