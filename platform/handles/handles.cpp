// The handle table: a number is an index past FIRST_HANDLE; freed entries
// keep their place so the number is never handed out again.
#include "handles.h"

#include <mutex>
#include <vector>

namespace {

constexpr HANDLE FIRST_HANDLE = 0x204;        // above 512
constexpr HANDLE LAST_HANDLE = 0x7FFFFFFFu;   // below 2^31

struct entry {
    handle_kind kind;
    void* record;
};

std::mutex table_lock;
std::vector<entry> table;

}  // namespace

HANDLE handle_new(handle_kind kind, void* record) {
    std::lock_guard<std::mutex> hold(table_lock);
    if (FIRST_HANDLE + table.size() > LAST_HANDLE) return 0;
    table.push_back({kind, record});
    return FIRST_HANDLE + (table.size() - 1) * 4;
}

namespace {

entry* find(HANDLE h) {
    if (h < FIRST_HANDLE || (h - FIRST_HANDLE) % 4) return nullptr;
    size_t i = (h - FIRST_HANDLE) / 4;
    return i < table.size() ? &table[i] : nullptr;
}

}  // namespace

void* handle_record(HANDLE h, handle_kind kind) {
    std::lock_guard<std::mutex> hold(table_lock);
    entry* e = find(h);
    if (!e || e->kind == HK_NONE || (kind != HK_NONE && e->kind != kind)) return nullptr;
    return e->record;
}

handle_kind handle_kind_of(HANDLE h) {
    std::lock_guard<std::mutex> hold(table_lock);
    entry* e = find(h);
    return e ? e->kind : HK_NONE;
}

void handle_free(HANDLE h) {
    std::lock_guard<std::mutex> hold(table_lock);
    if (entry* e = find(h)) *e = {HK_NONE, nullptr};
}
