// The handle table: a number is an index past FIRST_HANDLE, in steps of 4.
// Entries live in chunks that never move, so a lookup needs no lock (any
// thread may post to a window); freed entries keep their place so the
// number is never handed out again.
#include "handles.h"

#include <atomic>
#include <mutex>

namespace {

constexpr HANDLE FIRST_HANDLE = 0x204;        // above 512
constexpr HANDLE LAST_HANDLE = 0x7FFFFFFFu;   // below 2^31
constexpr size_t CHUNK = 4096;                // entries per chunk
constexpr size_t MAX_ENTRIES = (LAST_HANDLE - FIRST_HANDLE) / 4 + 1;
constexpr size_t MAX_CHUNKS = (MAX_ENTRIES + CHUNK - 1) / CHUNK;

struct entry {
    std::atomic<uint8_t> kind{HK_NONE};
    std::atomic<void*> record{nullptr};
};

std::mutex grow_lock;
std::atomic<entry*> chunks[MAX_CHUNKS];
size_t used = 0;  // entries handed out (under grow_lock)

entry* find(HANDLE h) {
    if (h < FIRST_HANDLE || h > LAST_HANDLE || (h - FIRST_HANDLE) % 4) return nullptr;
    size_t i = (h - FIRST_HANDLE) / 4;
    entry* c = chunks[i / CHUNK].load(std::memory_order_acquire);
    return c ? &c[i % CHUNK] : nullptr;
}

}  // namespace

HANDLE handle_new(handle_kind kind, void* record) {
    std::lock_guard<std::mutex> hold(grow_lock);
    if (used >= MAX_ENTRIES) return 0;
    size_t i = used++;
    entry* c = chunks[i / CHUNK].load(std::memory_order_relaxed);
    if (!c) {
        c = new entry[CHUNK];
        chunks[i / CHUNK].store(c, std::memory_order_release);
    }
    c[i % CHUNK].record.store(record, std::memory_order_relaxed);
    c[i % CHUNK].kind.store(kind, std::memory_order_release);
    return FIRST_HANDLE + i * 4;
}

void* handle_record(HANDLE h, handle_kind kind) {
    entry* e = find(h);
    if (!e) return nullptr;
    handle_kind k = handle_kind(e->kind.load(std::memory_order_acquire));
    if (k == HK_NONE || (kind != HK_NONE && k != kind)) return nullptr;
    return e->record.load(std::memory_order_relaxed);
}

handle_kind handle_kind_of(HANDLE h) {
    entry* e = find(h);
    return e ? handle_kind(e->kind.load(std::memory_order_acquire)) : HK_NONE;
}

void handle_free(HANDLE h) {
    if (entry* e = find(h)) {
        e->kind.store(HK_NONE, std::memory_order_release);
        e->record.store(nullptr, std::memory_order_relaxed);
    }
}
