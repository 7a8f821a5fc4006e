// Automation strings: a 32-bit byte count, the UTF-16 characters and a 0,
// the handle pointing at the characters.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "com_types.h"

namespace {
// Each string is one malloc block built by make. Callers hold a pointer four bytes into it, so
// header_of steps back to reach both the length and the address free needs. The live counter rises
// in make and falls in SysFreeString, so only handles made here may be freed here.
std::atomic<long> live{0};

uint32_t* header_of(BSTR b) { return reinterpret_cast<uint32_t*>(b) - 1; }

BSTR make(const void* bytes, uint32_t count) {
    // count bytes, then two zero bytes; a count near 4 GB cannot be held
    if (count > 0xFFFFFFF0u) return nullptr;
    auto* block = static_cast<uint8_t*>(malloc(sizeof(uint32_t) + size_t(count) + 2));
    if (!block) return nullptr;
    memcpy(block, &count, sizeof count);
    if (bytes) memcpy(block + sizeof(uint32_t), bytes, count);
    else memset(block + sizeof(uint32_t), 0, count);
    block[sizeof(uint32_t) + count] = 0;
    block[sizeof(uint32_t) + count + 1] = 0;
    live++;
    return reinterpret_cast<BSTR>(block + sizeof(uint32_t));
}
}  // namespace

BSTR SysAllocString(const OLECHAR* s) {
    if (!s) return nullptr;
    size_t n = 0;
    while (s[n]) n++;
    if (n > 0x7FFFFFF0u) return nullptr;
    return make(s, uint32_t(n * sizeof(OLECHAR)));
}

BSTR SysAllocStringLen(const OLECHAR* s, uint32_t chars) {
    // The largest accepted count doubles to 0xFFFFFFE0, which still fits in 32 bits.
    if (chars > 0x7FFFFFF0u) return nullptr;
    return make(s, chars * uint32_t(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(const char* s, uint32_t bytes) { return make(s, bytes); }

int SysReAllocStringLen(BSTR* b, const OLECHAR* s, uint32_t chars) {
    // The new string is built before the old one is freed, so s may point into *b, and a failed
    // allocation leaves *b intact.
    BSTR n = SysAllocStringLen(s, chars);
    if (!n) return 0;
    SysFreeString(*b);
    *b = n;
    return 1;
}

void SysFreeString(BSTR b) {
    if (!b) return;
    live--;
    free(header_of(b));
}

uint32_t SysStringByteLen(BSTR b) { return b ? *header_of(b) : 0; }
uint32_t SysStringLen(BSTR b) { return SysStringByteLen(b) / uint32_t(sizeof(OLECHAR)); }
long bstr_live_count() { return live.load(); }
