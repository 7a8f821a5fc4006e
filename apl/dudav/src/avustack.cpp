// The translation-table stack: conversions between ⎕AV indices and Unicode
// push a copy of the mapping in force, translate through it and pop it; the
// error path empties the stack, so a conversion cut short leaves nothing.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include "error.h"
#include "quadavu.h"

static const char SRC[] = "quadavu";
constexpr int32_t MSG_OUT_OF_MEMORY = 3;
constexpr int32_t MSG_NOT_IN_AVU = 36;
constexpr uint32_t ERR_TRANSLATION = 92;

static avu_table_record* stack_head = nullptr;

static avu_table_record* push() {
    word pair = avu_current_table();
    auto* r = static_cast<avu_table_record*>(malloc(sizeof(avu_table_record)));
    if (!r) signal_error(ERR_LIMIT, MSG_OUT_OF_MEMORY, (uint64_t(uint32_t(errno)) << 32) | 1, SRC, __LINE__);
    word* items = static_cast<word*>(pocket_data(as_pocket(pair)));
    memcpy(r->codes, pocket_data(as_pocket(items[0])), sizeof r->codes);
    memcpy(r->sorted_index, pocket_data(as_pocket(items[1])), sizeof r->sorted_index);
    r->link = stack_head;
    stack_head = r;
    return r;
}

static avu_table_record* pop() {
    avu_table_record* r = stack_head;
    if (!r) return nullptr;
    stack_head = r->link;
    free(r);
    return stack_head;
}

avu_table_record* avu_table_stack(int op) {
    switch (op) {
        case AVU_PUSH: return push();
        case AVU_POP: return pop();
        case AVU_OLDEST: {
            avu_table_record* r = stack_head;
            while (r && r->link) r = r->link;
            return r;
        }
        case AVU_EMPTY:
            while (stack_head) pop();
            return nullptr;
        default: return stack_head;
    }
}

avu_table_record* avu_stack_push() { return push(); }
void avu_stack_pop() { pop(); }
avu_table_record* avu_stack_top() { return stack_head; }

avu_table_record* avu_stack_refresh_top() {
    if (avu_table_valid()) {
        pop();
        push();
    }
    return stack_head;
}

unsigned avu_lookup_code(const avu_table_record* r, uint32_t c) {
    unsigned lo = 0, hi = AVU_SIZE;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        uint32_t probe = r->codes[r->sorted_index[mid]];
        if (probe == c) return r->sorted_index[mid];
        if (probe < c) lo = mid + 1;
        else hi = mid;
    }
    signal_error(ERR_TRANSLATION, MSG_NOT_IN_AVU, 0, SRC, __LINE__, (unsigned long)c);
}

unsigned avu_index_of_code(uint32_t c) {
    unsigned i = avu_lookup_code(push(), c);
    pop();
    return i;
}

uint32_t avu_code_of_index(unsigned i) {
    uint32_t c = push()->codes[i & 0xFF];
    pop();
    return c;
}

void avu_bytes_to_utf16(uint16_t* out, const uint8_t* bytes, uint64_t n) {
    const avu_table_record* r = push();
    for (uint64_t i = 0; i < n; i++) out[i] = uint16_t(r->codes[bytes[i]]);
    pop();
}

static void empty_stack() { avu_table_stack(AVU_EMPTY); }
static const int avu_stack_installed = (error_services.avu_tables_pop_all = empty_stack, 0);
