// Saving the heap: collect and compact it, express every reference against
// the recorded base, write header, root area and heap words to a temporary
// beside the target, move the references back, and put the file in place.
#include "ws.h"
#include "destructor_hold.h"
#include "search_retain.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include "deferred_data.h"
#include "error.h"
#include "fdio.h"
#include "heap.h"
#include "ext_ws.h"
#include "fncall.h"
#include "names.h"
#include "si.h"
#include "ws_load.h"
#include "externalise.h"
#include "mapped.h"
#include "root.h"
#include "ws_file.h"
#include "ws_status.h"
#include "ws_resume.h"
#include "ws_sections.h"

namespace {
struct shift {
    word lo, hi;
    int64_t delta;
};

void shift_reference(word* w, void* u) {
    auto* s = static_cast<shift*>(u);
    if (*w >= s->lo && *w < s->hi) *w += word(s->delta);
}


void put_le(uint8_t* at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++) at[i] = uint8_t(v >> (8 * i));
}

// Checks what an existing target holds: 0 when it may be replaced (or is
// absent), else the status.
int check_existing(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : WS_CANNOT_CREATE;
    uint8_t head[4];
    ssize_t n = read(fd, head, 4);
    close(fd);
    if (n < 4 || head[0] != WS_IMAGE_MAGIC) return WS_FILE_EXISTS;
    if (head[1] != WS_KIND_WS && head[1] != WS_KIND_OLD_WS && head[1] != WS_KIND_SESSION)
        return WS_NOT_WS_OR_SESSION;
    return 0;
}


// Writes the image of the heap, its references already moved to the base.
bool write_image(int fd, uint8_t kind, uint64_t heap_bytes, uint64_t base, uint32_t sections) {
    uint8_t header[WS_HEADER_BYTES];
    workspace_header_bytes(header, kind, base, heap_bytes, 1 + sections, 0);
    if (fd_write_chunked(fd, header, sizeof header, 0) != int64_t(sizeof header)) return false;
    if (fd_write_chunked(fd, g_root, WS_ROOT_AREA_BYTES, 0) != int64_t(WS_ROOT_AREA_BYTES)) return false;
    if (!write_heap_words(fd)) return false;
    const word end = 0;
    if (fd_write_chunked(fd, &end, 8, 0) != 8) return false;
    return !sections || sections_write(fd);
}
}  // namespace

// Moves every reference into the current heap by delta; nothing may
// allocate until they are moved back.
void shift_heap_references(word lo, word hi, int64_t delta) {
    if (delta == 0) return;
    shift s{lo, hi, delta};
    for_each_reference(shift_reference, &s);
}

// Writes the heap's blocks: pockets as they lie, runs of them in one call;
// free blocks as their size word and zeros, so that no stale data of freed
// pockets reaches the file.
bool write_heap_words(int fd) {
    static const word zeros[8192] = {};
    word* run = g_heap.start;
    word* p = g_heap.start;
    while (*p) {
        int64_t s = int64_t(*p);
        if (s < 0) {
            p += -s;
            continue;
        }
        uint64_t before = uint64_t(p - run) * 8;
        if (before && fd_write_chunked(fd, run, before, 1) != int64_t(before)) return false;
        if (fd_write_chunked(fd, p, 8, 0) != 8) return false;
        for (uint64_t left = uint64_t(s) - 1; left;) {
            uint64_t k = left < 8192 ? left : 8192;
            if (fd_write_chunked(fd, zeros, k * 8, 0) != int64_t(k * 8)) return false;
            left -= k;
        }
        p += s;
        run = p;
    }
    uint64_t rest = uint64_t(p - run) * 8;
    return !rest || fd_write_chunked(fd, run, rest, 1) == int64_t(rest);
}

void workspace_header_bytes(uint8_t out[40], uint8_t kind, uint64_t base, uint64_t heap_bytes, uint32_t segments,
                            uint32_t extra) {
    const uint8_t fixed[8] = {WS_IMAGE_MAGIC, kind, uint8_t(WS_REVISION >> 8), uint8_t(WS_REVISION), 0x0F, 0x00,
                              0xEC, 0xA4};
    memcpy(out, fixed, 8);
    put_le(out + 8, base, 8);
    put_le(out + 16, heap_bytes, 8);
    put_le(out + 24, WS_ROOT_AREA_BYTES, 8);
    put_le(out + 32, segments, 4);
    put_le(out + 36, extra, 4);
}

namespace {
// An array's block ends where its data ends: the loader refuses one with
// room to spare, as a damaged rank, shape or type would leave.
void trim_array_block(word* b) {
    if (int64_t(b[0]) >= 0) return;
    pocket* p = reinterpret_cast<pocket*>(b);
    unsigned k = pocket_kind_of(p);
    if ((k != KIND_SIMPLE_ARRAY && k != KIND_NESTED_ARRAY) || (p->flags & FLAG_MAPPED)) return;
    uint64_t n = 1;
    for (unsigned i = 0; i < pocket_rank(p); i++) n *= p->w[i];
    uint64_t need = pocket_size_words(pocket_type(p), pocket_rank(p), n);
    if (need >= 3 && need < pocket_block_words(p)) pocket_truncate_words(b, need);
}

// What every save of the workspace heap does first: 0, or the status that
// refuses it.
int save_prepare(const char* path) {
    int status = check_existing(path);
    if (status) return status;
    // mapped arrays and external workspaces keep data outside the heap:
    // such a workspace is refused, once the collection has let go of views
    // nothing holds. Externalised segments are written as sections, but
    // only once nothing refers into a released one.
    if (heap_is_workspace()) {
        heap_collect();
        if (external_ws_present()) return WS_EXTERNAL_WS;
        if (mapped_views_present()) return WS_MAPPED_FILES;
        released_regions_dispose();
    }
    if (run_event_hooks_hook && heap_is_workspace()) run_event_hooks_hook(9);
    // a received message's raw bytes live outside the heap: read them now
    if (received_data_settle_hook && heap_is_workspace()) received_data_settle_hook();
    // kept search tables are made again by the next search, never stored
    if (heap_is_workspace()) search_tables_drop_all();
    heap_collect();
    heap_for_each_block(trim_array_block);
    compact(0, -1);
    return 0;
}

// The state the running work keeps in the root area, left out of a copy
// without the state indicator (counted words are dropped, the rest zeroed).
constexpr int RUNNING_WORDS[] = {RW_TOKEN_VECTOR, RW_EN, RW_HELD, RW_HELD2, RW_SCRATCH, RW_PFUNCTION, RW_OPERAND};
constexpr int RUNNING_SLOTS[] = {RS_PENDING_SIGNAL, RS_ERROR_CONTEXT, RS_PENDING_INSTANCE, RS_THREAD_TABLE,
                                 RS_DFN_FRAME_CACHE, RS_CLIPBOARD_VALUE, RS_SV_TABLE, RS_TRAP_MATCHED,
                                 RS_TRAP_RUNNING};

// The root area of the copy: global values are showing; the state indicator
// is its bottom frame alone, and # is current.
bool root_without_si(word* root) {
    memcpy(root, g_root, ROOT_AREA_WORDS * 8);
    for (int r = RW_REGISTERS; r < RW_REGISTERS + 33; r++) root[r] = 0;
    for (int r : RUNNING_WORDS) root[r] = 0;
    for (int k : RUNNING_SLOTS) root[RW_SLOT_BASE + k] = 0;
    // the session is not the workspace's: its holder stays out of the copy
    root[RW_SLOT_BASE + RS_SESSION_HOLDER] = 0;
    word f = si_head, bottom = 0;
    while (is_pocket_word(f)) {
        bottom = f;
        f = pword(as_pocket(f), 3);
    }
    if (!bottom || frame_class_of(as_pocket(bottom)) != FC_BASE) return false;
    root[RW_SI_HEAD] = bottom;
    pocket* ns = as_pocket(root_slot(RS_ROOT_SPACE));
    root[RW_SLOT_BASE + RS_CURRENT_SPACE] = as_word(ns);
    root[RW_SLOT_BASE + RS_CURRENT_TREE] = pword(ns, NS_TREE);
    root[RW_SLOT_BASE + RS_SYSVAR_RECORD] = pword(ns, NS_SYSVARS);
    return true;
}

// The namespace words of the copy's root name #'s own, not those of the
// namespace a running function left current: while the copy is taken, the
// counts move with them, so that the copied blocks count what the copy holds
// (raw moves, undone after; nothing is freed or allocated in between).
constexpr int SPACE_SLOTS[] = {RS_CURRENT_SPACE, RS_CURRENT_TREE, RS_SYSVAR_RECORD};

void move_space_counts(const word* root, int direction) {
    for (int k : SPACE_SLOTS) {
        word now = g_root[RW_SLOT_BASE + k], copy = root[RW_SLOT_BASE + k];
        if (now == copy) continue;
        if (is_pocket_word(copy)) as_pocket(copy)->ref_count += direction;
        if (is_pocket_word(now)) as_pocket(now)->ref_count -= direction;
    }
}

}  // namespace

int workspace_write_staged(const char* path, uint8_t kind, const staged_image* s) {
    file_replacement r;
    int status = file_replace_begin(&r, path, false);
    if (status) return status;
    uint8_t header[WS_HEADER_BYTES];
    uint64_t heap_bytes = s->words * 8 + 8;
    uint32_t sections = kind == WS_KIND_WS || kind == WS_KIND_SESSION ? externalised_segment_count() : 0;
    workspace_header_bytes(header, kind, s->base, heap_bytes, 1 + sections, 0);
    bool written = fd_write_chunked(r.fd, header, sizeof header, 0) == int64_t(sizeof header) &&
                   fd_write_chunked(r.fd, s->root, WS_ROOT_AREA_BYTES, 0) == int64_t(WS_ROOT_AREA_BYTES) &&
                   fd_write_chunked(r.fd, s->heap, heap_bytes, 1) == int64_t(heap_bytes) &&
                   (!sections || sections_write(r.fd));
    if (!written) {
        file_replace_abandon(&r);
        return WS_WRITE_FAILED;
    }
    return file_replace_commit(&r);
}

int workspace_save_without_si(const char* path) {
    resume_point_drop();
    resume_point_disarm();
    if (int status = save_prepare(path)) return status;
    static word root[ROOT_AREA_WORDS];
    staged_image s;
    // nothing below allocates in the heap, so the frames stay where they are
    si_swap_localised_values(0);
    // the mark of an image to be started afresh goes into the copy
    resume_point_keep(0);
    bool ok = root_without_si(root);
    if (ok) {
        move_space_counts(root, 1);
        ok = workspace_detach_without_si(root, &s);
        move_space_counts(root, -1);
    }
    resume_point_drop();
    resume_point_disarm();
    si_swap_localised_values(1);
    if (!ok) return WS_INSUFFICIENT;
    // the copy took the segments' arrays in as pockets of its own: the
    // records name their sections instead
    sections_unhook_staged(&s);
    int status = workspace_write_staged(path, WS_KIND_WS, &s);
    workspace_image_discard(&s);
    return status;
}

int workspace_save(const char* path, uint8_t kind) {
    if (!resume_point_disarm() && heap_is_workspace()) resume_point_drop();
    if (int status = save_prepare(path)) return status;
    // the heap's blocks must reach its end word exactly, or the image would lie
    word* p = g_heap.start;
    while (*p && p < g_heap.end) p += int64_t(*p) < 0 ? -int64_t(*p) : int64_t(*p);
    if (p != g_heap.end) system_error(301);
    file_replacement r;
    int status = file_replace_begin(&r, path, false);
    if (status) return status;
    // An image is recorded at the fixed base, unless it carries externalised
    // sections: then at the heap's real start, as their addresses are.
    word lo = reinterpret_cast<word>(g_heap.start), hi = reinterpret_cast<word>(g_heap.end);
    uint64_t heap_bytes = (hi - lo) + 8;
    uint32_t sections = kind == WS_KIND_WS ? externalised_segment_count() : 0;
    int64_t delta = sections ? 0 : int64_t(WS_RECORDED_BASE) - int64_t(lo);
    shift_heap_references(lo, hi, delta);
    bool written = write_image(r.fd, kind, heap_bytes, lo + word(delta), sections);
    shift_heap_references(lo + word(delta), hi + word(delta), -delta);
    if (!written) {
        file_replace_abandon(&r);
        return WS_WRITE_FAILED;
    }
    return file_replace_commit(&r);
}

int workspace_save_without_session(const char* path) {
    if (!is_pocket_word(root_slot(RS_SESSION_HOLDER))) return workspace_save(path, WS_KIND_WS);
    staged_image kept;
    if (!session_keep(&kept)) return WS_INSUFFICIENT;
    // the session lives on as the copy put back below: what lets go of it
    // now runs no destructor
    destructors_held++;
    release_slot(&root_slot(RS_SESSION_HOLDER));
    heap_collect();
    destructors_held--;
    int status = workspace_save(path, WS_KIND_WS);
    session_restore(&kept);
    heap_collect();
    return status;
}
