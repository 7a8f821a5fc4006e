// Saving the workspace heap as one image file: header, root area and heap
// words with every reference expressed against a fixed base.
#pragma once
#include <cstdint>
#include "pocket.h"

// Image kinds and the fixed header bytes.
constexpr uint8_t WS_IMAGE_MAGIC = 0xAA;
constexpr uint8_t WS_KIND_DUMP = 0, WS_KIND_WS = 3, WS_KIND_OLD_WS = 4, WS_KIND_SESSION = 7, WS_KIND_EXTERNAL = 25;
constexpr uint16_t WS_REVISION = 0x0F02;
constexpr uint64_t WS_HEADER_BYTES = 40, WS_ROOT_AREA_BYTES = 1032;
// References of an image without externalised data are stored as if the
// heap began here.
constexpr uint64_t WS_RECORDED_BASE = 512;

// The 40 header bytes for a heap image of `heap_bytes` recorded at `base`.
void workspace_header_bytes(uint8_t out[40], uint8_t kind, uint64_t base, uint64_t heap_bytes,
                            uint32_t segments, uint32_t extra);
// Writes the current heap to the file named (UTF-8) as an image of the kind:
// 0, or a status code (-484 not an image, -485 an image of another kind,
// -486 and -487 cannot be created, -488 write failed). An existing file is
// replaced only once the new image is complete and durable.
int workspace_save(const char* path, uint8_t kind);

// Writes a copy of the workspace without its state indicator (the global
// values of localised names; # current) to the file named: 0 or a status
// code as workspace_save gives, -493 when memory for the copy runs short.
int workspace_save_without_si(const char* path);
// )SAVE, ⎕SAVE and the other savers of a workspace on its own: the session
// holder (⎕SE, ⎕PW, ⎕PATH) belongs to the session and is left out of the
// image, then put back as it was. Status as workspace_save gives, -493 when
// memory to keep the session runs short.
int workspace_save_without_session(const char* path);
// Writes a staged image (references against its base) in place of the file.
struct staged_image;
int workspace_write_staged(const char* path, uint8_t kind, const staged_image* s);
// Writes the heap's blocks as an image does (free blocks as their size
// word and zeros), without the end word; false when a write fails.
bool write_heap_words(int fd);

// Moves every reference into [lo, hi) by delta; nothing may allocate until
// they are moved back.
void shift_heap_references(word lo, word hi, int64_t delta);
