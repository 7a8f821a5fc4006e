// Global memory: each block is a malloc'd record with its exact size and a
// lock count; the handle is a number from a table, so a freed handle reads
// as dead instead of as freed memory.
#include "globalmem.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct block {
    void* data = nullptr;
    size_t size = 0;
    int locks = 0;
    bool live = false;
};

// Handles are table indexes offset so that no handle is 0 or small.
constexpr HGLOBAL FIRST_GLOBAL = 0x10000;
std::mutex global_lock;
std::vector<block> blocks;

block* find(HGLOBAL h) {
    if (h < FIRST_GLOBAL || h - FIRST_GLOBAL >= blocks.size()) return nullptr;
    block* b = &blocks[h - FIRST_GLOBAL];
    return b->live ? b : nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(unsigned flags, size_t bytes) {
    void* p = (flags & GMEM_ZEROINIT) ? calloc(bytes ? bytes : 1, 1) : malloc(bytes ? bytes : 1);
    if (!p) return 0;
    std::lock_guard<std::mutex> hold(global_lock);
    size_t slot = 0;
    while (slot < blocks.size() && blocks[slot].live) slot++;
    if (slot == blocks.size()) blocks.emplace_back();
    blocks[slot] = {p, bytes, 0, true};
    return FIRST_GLOBAL + slot;
}

HGLOBAL GlobalReAlloc(HGLOBAL h, size_t bytes, unsigned flags) {
    std::lock_guard<std::mutex> hold(global_lock);
    block* b = find(h);
    if (!b) return 0;
    void* p = realloc(b->data, bytes ? bytes : 1);
    if (!p) return 0;
    if ((flags & GMEM_ZEROINIT) && bytes > b->size) memset(static_cast<char*>(p) + b->size, 0, bytes - b->size);
    b->data = p;
    b->size = bytes;
    return h;
}

void* GlobalLock(HGLOBAL h) {
    std::lock_guard<std::mutex> hold(global_lock);
    block* b = find(h);
    if (!b) return nullptr;
    b->locks++;
    return b->data;
}

int GlobalUnlock(HGLOBAL h) {
    std::lock_guard<std::mutex> hold(global_lock);
    block* b = find(h);
    if (!b) return 0;
    if (b->locks > 0) b->locks--;
    return b->locks;
}

size_t GlobalSize(HGLOBAL h) {
    std::lock_guard<std::mutex> hold(global_lock);
    block* b = find(h);
    return b ? b->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL h) {
    std::lock_guard<std::mutex> hold(global_lock);
    block* b = find(h);
    if (!b) return h;
    free(b->data);
    *b = block();
    return 0;
}

size_t global_blocks_live() {
    std::lock_guard<std::mutex> hold(global_lock);
    size_t n = 0;
    for (auto& b : blocks) n += b.live;
    return n;
}
