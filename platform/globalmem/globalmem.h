// Global memory blocks: movable blocks of exactly the size asked for, handed
// between the clipboard, drag and drop and the code that fills them.
#pragma once
#include <cstddef>
#include <cstdint>

typedef uintptr_t HGLOBAL;

constexpr unsigned GMEM_FIXED = 0x0, GMEM_MOVEABLE = 0x2, GMEM_ZEROINIT = 0x40;
constexpr unsigned GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(unsigned flags, size_t bytes);  // 0 when out of memory
HGLOBAL GlobalReAlloc(HGLOBAL h, size_t bytes, unsigned flags);
void* GlobalLock(HGLOBAL h);                        // null for a dead handle
int GlobalUnlock(HGLOBAL h);                        // the lock count left
size_t GlobalSize(HGLOBAL h);                       // 0 for a dead handle
HGLOBAL GlobalFree(HGLOBAL h);                      // 0 on success, else h
// Tests: the number of live blocks.
size_t global_blocks_live();
