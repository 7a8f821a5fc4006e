// Reading a saved workspace image: the header, the root area and the heap
// words go to a block apart from the workspace and are checked there, so a
// damaged or hostile file is refused before anything of the active
// workspace is given up; then the image replaces the workspace heap and its
// references are moved from the recorded base to the heap's start.
#include "aplmon.h"
#include "isolate.h"
#include "ws_load.h"
#include "bc_stale.h"
#include "host.h"
#include "oo_upgrade.h"
#include "sessfile.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include "dmx.h"
#include "deferred_data.h"
#include "error.h"
#include "fnbody.h"
#include "heap.h"
#include "heap_poison.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "source_ref.h"
#include "startup.h"
#include "profile.h"
#include "ws.h"
#include "ws_check.h"
#include "ws_order.h"
#include "ws_chars.h"
#include "quadavu.h"
#include "iosys.h"
#include "ws_status.h"
#include "ws_upgrade.h"
#include "ws_widen.h"
#include "ws_resume.h"
#include "ws_sections.h"
#include "trap_running.h"
#include "xvar.h"

void release_thread_context(int compact_heap);

namespace {
constexpr uint64_t WS_ROOM_KEPT = 22528;  // bytes the workspace keeps beside a loaded image
constexpr uint64_t READ_PIECE = uint64_t(1) << 27;
constexpr uint64_t NARROW_ROOT_AREA_BYTES = 129 * 4;
constexpr uint64_t NARROW_WORDS_MAX = (uint64_t(1) << 31) - 1;

// The file's length against the image's, as the header gives it; a file
// that goes on after the image (`more`) may be longer.
bool image_length_fits(int fd, uint64_t offset, uint64_t length, uint64_t total, bool more = false) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) return true;
    uint64_t available = uint64_t(st.st_size) > offset ? uint64_t(st.st_size) - offset : 0;
    if (length) return total <= length && length <= available;
    return more ? total <= available : total == available;
}

// An image of a 32-bit interpreter: 4-byte words and addresses, its root
// area 129 such words; read apart, then widened into the staged heap.
int stage_narrow_image(int fd, uint64_t offset, uint64_t length, staged_image* out, bool swap) {
    const uint8_t* hd = out->header;
    uint64_t base = image_get_le(hd + 8, 8), heap_bytes = image_get_le(hd + 16, 8), root_bytes = image_get_le(hd + 24, 8);
    uint64_t segments = image_get_le(hd + 32, 4), extra = image_get_le(hd + 36, 4);
    if (root_bytes != NARROW_ROOT_AREA_BYTES || segments != 1 || extra != 0) return WS_NOT_A_WS;
    if (heap_bytes < 4 || (heap_bytes & 3) || base < SMALL_VALUE_LIMIT || (base & 3) ||
        base + heap_bytes > (uint64_t(1) << 32))
        return WS_NOT_A_WS;
    if (g_maxws < WS_ROOM_KEPT || heap_bytes > g_maxws - WS_ROOM_KEPT) return WS_TOO_LARGE;
    // beyond what 32-bit addresses reach of 4-byte words
    if (heap_bytes / 4 > NARROW_WORDS_MAX) return WS_INSUFFICIENT;
    if (!image_length_fits(fd, offset, length, WS_HEADER_BYTES + root_bytes + heap_bytes)) return WS_NOT_A_WS;
    uint8_t root[NARROW_ROOT_AREA_BYTES];
    uint8_t* heap = static_cast<uint8_t*>(malloc(heap_bytes));
    if (!heap) return WS_TOO_LARGE;
    int status = WS_NOT_A_WS;
    if (image_read_at(fd, root, root_bytes, offset + WS_HEADER_BYTES) &&
        image_read_at(fd, heap, heap_bytes, offset + WS_HEADER_BYTES + root_bytes)) {
        narrow_image in{root, heap, heap_bytes / 4 - 1, base, swap};
        status = image_widen(&in, out, g_maxws - WS_ROOM_KEPT);
    }
    free(heap);
    return status;
}

uint64_t frames_on_si() {
    uint64_t n = 0;
    for (pocket* f = si_top(); f; f = frame_link(f)) n++;
    return n;
}
}  // namespace

uint64_t image_get_le(const uint8_t* at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | at[i];
    return v;
}

bool image_read_at(int fd, void* buffer, uint64_t n, uint64_t offset) {
    char* b = static_cast<char*>(buffer);
    while (n) {
        size_t piece = n < READ_PIECE ? size_t(n) : size_t(READ_PIECE);
        ssize_t got = pread(fd, b, piece, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        b += got, offset += uint64_t(got), n -= uint64_t(got);
    }
    return true;
}

bool image_header_is_workspace(const uint8_t* header) {
    return header[0] == WS_IMAGE_MAGIC && header[1] == WS_KIND_WS;
}

namespace {
// The image read into out and brought to this machine's form: 0 or a status.
int stage_read(int fd, uint64_t offset, uint64_t length, staged_image* out, uint8_t kind) {
    out->heap = nullptr;
    out->memory = memory_region{};
    uint8_t* hd = out->header;
    if (!image_read_at(fd, hd, WS_HEADER_BYTES, offset)) return WS_NOT_A_WS;
    if (hd[0] != WS_IMAGE_MAGIC || hd[1] != kind) return WS_NOT_A_WS;
    uint16_t revision = image_header_revision(hd);
    if (revision < 0x0B00) return WS_TOO_OLD;
    if (revision > WS_REVISION) return hd[2] == 'c' ? WS_OTHER_EDITION : WS_LATER_VERSION;
    // a revision no image was written with is damage; an older workspace or
    // session is brought up to date when it is installed or grafted, other
    // kinds of image are not
    if (!image_revision_known(revision) ||
        (revision != WS_REVISION && kind != WS_KIND_WS && kind != WS_KIND_SESSION))
        return WS_NOT_A_WS;
    // an image of the other byte order or of 4-byte words is converted once
    // read, one of 8-bit characters once checked; one marked as needing
    // other conversion is not read
    if (hd[6] != 0xEC) return WS_NOT_A_WS;
    architecture_differences differs;
    decode_format_flags(&differs, hd[7]);
    if (hd[7] & 0x0A) return WS_NOT_A_WS;
    uint64_t base = image_get_le(hd + 8, 8), heap_bytes = image_get_le(hd + 16, 8), root_bytes = image_get_le(hd + 24, 8);
    uint64_t segments = image_get_le(hd + 32, 4), extra = image_get_le(hd + 36, 4);
    if (differs.word_size) return stage_narrow_image(fd, offset, length, out, differs.byte_order);
    // a workspace or session carries its externalised data as sections
    // after the heap; a crash dump's other heaps, regions and appendix follow
    // its workspace heap: a copy reads only that heap
    bool dump = kind == WS_KIND_DUMP;
    if (root_bytes != WS_ROOT_AREA_BYTES || segments == 0 ||
        (segments != 1 && kind != WS_KIND_WS && kind != WS_KIND_SESSION) || (extra != 0 && !dump))
        return WS_NOT_A_WS;
    if (heap_bytes < 8 || (heap_bytes & 7) || base < SMALL_VALUE_LIMIT || (base & 7) ||
        base > ~uint64_t(0) - heap_bytes)
        return WS_NOT_A_WS;
    if (g_maxws < WS_ROOM_KEPT || heap_bytes > g_maxws - WS_ROOM_KEPT) return WS_TOO_LARGE;
    uint64_t image_bytes = WS_HEADER_BYTES + WS_ROOT_AREA_BYTES + heap_bytes;
    if (segments == 1 && !image_length_fits(fd, offset, length, image_bytes, dump)) return WS_NOT_A_WS;
    if (!image_read_at(fd, out->root, WS_ROOT_AREA_BYTES, offset + WS_HEADER_BYTES)) return WS_NOT_A_WS;
    // pages of their own, so that they can become the heap's without a copy
    if (!staged_words_alloc(out, heap_bytes / 8 - 1)) return WS_TOO_LARGE;
    word* h = out->heap;
#ifdef MADV_POPULATE_WRITE
    // faulted in at once: fewer faults while the file is read
    madvise(h, heap_bytes, MADV_POPULATE_WRITE);
#endif
    if (!image_read_at(fd, h, heap_bytes, offset + WS_HEADER_BYTES + WS_ROOT_AREA_BYTES)) {
        workspace_image_discard(out);
        return WS_NOT_A_WS;
    }
    out->words = heap_bytes / 8 - 1;
    out->base = base;
    if (differs.byte_order && !image_order_convert(h, out->words, out->root)) {
        workspace_image_discard(out);
        return WS_NOT_A_WS;
    }
    if (segments > 1) {
        // sections of another byte order are not converted
        uint64_t end = 0;
        int status = differs.byte_order ? WS_NOT_A_WS
                                        : sections_read(fd, offset + image_bytes, uint32_t(segments - 1), out, &end);
        if (!status && !image_length_fits(fd, offset, length, end - offset)) status = WS_NOT_A_WS;
        if (status) {
            workspace_image_discard(out);
            return status;
        }
    }
    return 0;
}
}  // namespace

int workspace_image_stage(int fd, uint64_t offset, uint64_t length, staged_image* out, uint8_t kind) {
    int status = stage_read(fd, offset, length, out, kind);
    if (status) return status;
    if (!workspace_image_check(out, kind == WS_KIND_WS || kind == WS_KIND_DUMP) || !sections_match(out)) {
        workspace_image_discard(out);
        return WS_NOT_A_WS;
    }
    // 8-bit characters are read through the mapping in force before the load
    if (image_chars_differ(out->header)) {
        bool own = avu_table_valid();
        const uint32_t* codes = own ? avu_stack_push()->codes : avu_default_table;
        bool done = image_chars_convert(out, codes);
        if (own) avu_stack_pop();
        if (!done) {
            workspace_image_discard(out);
            return WS_TOO_LARGE;
        }
    }
    return 0;
}

bool image_chars_differ(const uint8_t* header) {
    architecture_differences differs;
    decode_format_flags(&differs, header[7]);
    return differs.char_width;
}

bool staged_words_alloc(staged_image* s, uint64_t words) {
    s->memory = memory_region{REGION_RESERVED};
    s->heap = static_cast<word*>(region_alloc(&s->memory, (words + 1) * 8));
    return s->heap != nullptr;
}

void workspace_image_discard(staged_image* s) {
    if (s->sections) sections_discard(s);
    region_reset(&s->memory);
    s->heap = nullptr;
}

// Whether the staged pages can be moved to `to` whole, as the heap's own.
bool staged_pages_movable(const staged_image* s, const void* to) {
    const heap_record& r = heap_records[WORKSPACE_HEAP];
    uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    return s->memory.kind == REGION_RESERVED && s->memory.base && r.region.kind == REGION_RESERVED &&
           reinterpret_cast<uintptr_t>(to) % page == 0 && r.region.committed >= round_up(s->memory.committed, page);
}

pocket* (*loaded_dmx_space_hook)(pocket* ns) = nullptr;

static bool is_dmx_space(pocket* p) { return is_namespace_pocket(p) && (ns_flags(p) & NSF_DMX); }

// Gathered first: the hook allocates, and a walk of the heap must not. The
// record the image brought goes too: the next ⎕DMX is a fresh one, not an
// emptied namespace of the saving session's error. A reference kept in a
// variable holds its own snapshot of its error and keeps it, as ⎕CY does.
static void reset_loaded_dmx_spaces() {
    temps_node list;
    uint64_t n = heap_gather_pockets(is_dmx_space, &list);
    for (uint64_t i = 0; i < n; i++) {
        pocket* ns = as_pocket(static_cast<word*>(pocket_data(as_pocket(list.pocket)))[i]);
        if (!dmx_space_has_snapshot(ns)) loaded_dmx_space_hook(ns);
    }
    if (n) {
        temps_pop(&list);
        release_slot(&list.pocket);
    }
    dmx_set_error(-1);
}

bool workspace_image_install(staged_image* s, int keep) {
    if (heap_switch(WORKSPACE_HEAP) != WORKSPACE_HEAP) system_error(86);
    // a workspace saved with its session ()SAVE+ or -) brings that session;
    // one saved without keeps the running one
    // an image of the 8-bit edition had its characters converted when staged
    bool chars = image_chars_differ(s->header);
    staged_image session;
    deferred_data_settle_all();
    bool own_session = s->root[RW_SLOT_BASE + RS_SESSION_HOLDER] != 0;
    bool kept = !own_session && session_keep(&session);
    profile_clear();
    aplmon_set_file(nullptr);   // a load ends monitoring and writes the file
    heap_init();
    uint64_t n = s->words;
    heap_extend(n + 1, -1);
    if (uint64_t(g_heap.end - g_heap.start) < n) {
        // the room was checked against the workspace size before; a heap
        // that cannot grow to it now leaves a clear workspace
        workspace_image_discard(s);
        if (kept) workspace_image_discard(&session);
        clear_workspace();
        return false;
    }
    word* start = g_heap.start;
    heap_unpoison_words(start, n + 1);
    // the staged pages become the heap's own (no copy, no fresh pages to
    // clear) where the heap lies in a reserved range of whole pages
    bool moved = false;
    if (staged_pages_movable(s, start)) {
        uint64_t bytes = round_up(s->memory.committed, uint64_t(sysconf(_SC_PAGESIZE)));
        void* m = mremap(s->heap, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, start);
        if (m == start) {
            moved = true;
            region_moved(&s->memory, bytes);
            s->heap = nullptr;
        }
    }
    if (!moved) memcpy(start, s->heap, n * 8);
    // the sections outlive the staged heap words until their records have them
    staged_image sections = {};
    sections.sections = s->sections;
    sections.section_count = s->section_count;
    s->sections = nullptr;
    s->section_count = 0;
    uint64_t rest = uint64_t(g_heap.end - start) - n;
    if (rest) {
        start[n] = rest;
        heap_poison_free_block(start + n, rest);
    }
    workspace_image_discard(s);
    g_heap.rover = g_heap.lowest_free = start + n;
    if (!rest) g_heap.rover = g_heap.lowest_free = start;
    // the image's own free blocks are poisoned like every other
    heap_poison_hold();
    heap_poison_release();
    // the root area: its first three words are the pseudo-pocket's own (the
    // collector walks the root by its kind word, so an image never sets it)
    for (int i = 3; i < 129; i++) g_root[i] = s->root[i];
    g_root[0] = word(-128);
    g_root[1] = 0;
    g_root[2] = 0;
    // what was found in the heap before the image came is not there now
    g_code_epoch++;
    reference_shift d{s->base, s->base + n * 8, int64_t(reinterpret_cast<word>(start)) - int64_t(s->base)};
    if (d.delta) for_each_reference(shift_reference, &d);
    sections_adopt(&sections, start, start + n);
    xvar_detach_all_loaded();
    si_frame_count = int64_t(frames_on_si());
    si_reshaped();
    // the threads of the saving process are not this one's: thread 0 alone
    // runs on, as after a clear
    release_slot(&root_slot(RS_THREAD_TABLE));
    if (threads_init_hook) threads_init_hook();
    small_int_cache_reload(0);
    if (chars)
        heap_for_each_pocket([](pocket* p, void*) { image_space_names_resort(p); }, nullptr);
    // records of an older image come to the current layout before anything
    // else reads them
    image_upgrade(image_header_revision(s->header));
    // a place of its ⎕SAVE is kept only for the one load that resumes there;
    // an image saved without its state indicator starts afresh
    int place = resume_point_present();
    bool resume = keep == 2 && place == 2;
    if (!resume) resume_point_drop();
    // the trap actions the image was saved in start afresh, resumed or not
    trap_actions_over();
    if (!keep || place == 1) {
        release_thread_context(0);
        set_current_space(root_slot(RS_ROOT_SPACE));
    } else if (!resume) {
        // the registers of the saving line are not in the image
        registers_reset();
        si_unwind_to_boundary(0);
        release_slot(&root_slot(RS_ERROR_CONTEXT));
    }
    heap_collect();
    compact(0, -1);
    // function records of the layout before the source word, and the source
    // references they could not carry
    function_records_upgrade();
    source_refs_convert();
    // compiled forms of another bytecode version: the functions run
    // interpreted until compiled again
    if (bc_discard_stale_forms()) host_output_narrow("Bytecode for compiled functions was discarded\n");
    // classes saved before they had levels get their own
    upgrade_class_levels();
    // a site's "FORCE_AVU3" gives every namespace its code point at ⎕AV position 3
    avu_force_code();
    if (loaded_dmx_space_hook) reset_loaded_dmx_spaces();
    if (kept) {
        session_restore(&session);
        heap_collect();
    }
    if (!is_pocket_word(root_slot(RS_SESSION_HOLDER))) session_holder_reset();
    if (run_event_hooks_hook) run_event_hooks_hook(7);
    deferred_data_recount(true);
    // the hooks let go of the ties the workspace before held
    xvar_retie_loaded();
    g_compaction_count = 0;
    g_chain_epoch++;
    g_code_epoch++;
    g_collection_count = 0;
    // a loaded workspace may define iSyntax in any namespace
    isolate_names_made = true;
    return resume;
}

int workspace_load_descriptor(int fd, uint64_t offset, uint64_t length) {
    staged_image s;
    int status = workspace_image_stage(fd, offset, length, &s);
    if (status) return status;
    workspace_image_install(&s);
    latent_pending = uint8_t(latent_expression_present());
    return 0;
}
