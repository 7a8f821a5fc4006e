// Component files: positioned I/O on the current tie, the two block caches,
// the header reader and writer, the update lock and the update cycle
// (begin access, commit, untie), and the clean-up every error runs.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include "cfile.h"
#include "error.h"
#include "evaluator.h"
#include "root.h"
#include "startup.h"
#include "util.h"

// A tie number of 0 marks an entry not in use, and the loops over all ties skip it.
tie_record cf_ties[CF_TIES];
tie_record* cf_tie = nullptr;
int cf_check_on_read = 1;
int cf_files_used = 0;
int cf_files_written = 0;
int cf_flush_pending = 0;
int cf_hold_count = 0;
uint32_t cf_user_override = 0;
tie_record* cf_opening = nullptr;
char cf_created_name[1040];
// Address 0 means that no node is pending.
uint64_t cf_pending_address = 0;
uint8_t cf_pending_bytes[CF_NODE];

namespace {

const char SRC[] = "cfile";
tie_record* busy = nullptr;  // the tie between begin access and commit

// ---- caches ----
// Sizes are those the journal record's limit is built for (tuned).
constexpr int INDEX_NODES = 32, FREE_NODES = 64;
struct cache_node {
    uint64_t address;
    tie_record* owner;  // nullptr: free
    uint64_t stamp;     // larger: used more recently
    uint8_t dirty;
    uint8_t saved_valid;
    // Kept in the packed six-word form before byte order is applied, so write_node can compare it
    // directly with a fresh packing.
    uint64_t saved[6];  // the free node's disk words as last read or written
};
cache_node index_nodes[INDEX_NODES];
uint64_t index_buffers[INDEX_NODES][16];
cache_node free_nodes[FREE_NODES];
uint64_t free_buffers[FREE_NODES][9];
// Source of the stamps: each use of a block takes the next value, which gives both the eviction
// order and the journal's most-recent-first order.
uint64_t clock_tick = 0;

void write_raw(tie_record* t, uint64_t address, const void* buffer, uint64_t length, int32_t message);

// Squeezes nine words into six. The node's address is not stored, and each balance sits in the low
// two bits of the right link, which are free because regions start on whole words: link 0x1000
// with balance 2 becomes 0x1002.
void pack_node(const uint64_t* w, uint64_t* d) {
    d[0] = w[4];
    d[1] = w[1];
    d[2] = w[2] | (w[3] & 3);
    d[3] = w[5];
    d[4] = w[6] | (w[7] & 3);
    d[5] = w[8];
}

void write_node(tie_record* t, cache_node& n, uint64_t* w) {
    uint64_t d[6];
    pack_node(w, d);
    // A node changed and changed back, or already written by another route, costs no write.
    if (n.saved_valid && memcmp(d, n.saved, sizeof d) == 0) return;
    uint64_t disk[6];
    if (t->small) {
        // 32-bit words; the chain's all ones stays all ones
        uint32_t* s = reinterpret_cast<uint32_t*>(disk);
        for (int i = 0; i < 6; i++) s[i] = cf_order32(t, uint32_t(d[i]));
    } else {
        for (int i = 0; i < 6; i++) disk[i] = cf_order64(t, d[i]);
    }
    write_raw(t, n.address, disk, cf_node_size(t), CM_WRITE_DATA);
    // Remembered only after the write has gone through, so a failed write cannot pass for a
    // finished one.
    memcpy(n.saved, d, sizeof d);
    n.saved_valid = 1;
}

void write_block(bool index, int k) {
    if (index) {
        // Works on the block's owner and not on the current tie, since an eviction may push out a
        // block of another file.
        tie_record* t = index_nodes[k].owner;
        uint64_t disk[16];
        if (t->small) {
            uint32_t* d = reinterpret_cast<uint32_t*>(disk);
            for (int i = 0; i < 16; i++) d[i] = cf_order32(t, uint32_t(index_buffers[k][i]));
        } else {
            for (int i = 0; i < 16; i++) disk[i] = cf_order64(t, index_buffers[k][i]);
        }
        write_raw(t, index_nodes[k].address, disk, cf_index_size(t), CM_WRITE_DATA);
    } else {
        write_node(free_nodes[k].owner, free_nodes[k], free_buffers[k]);
    }
}

// Where a block of an address was last found: a guess tried before the
// search, which the free-space walks (many lookups per update) mostly hit.
constexpr int HINTS = 64;
uint8_t index_hint[HINTS], free_hint[HINTS];
// Mixes two shifts of the address, because the lowest bits hardly vary: 0x1000 gives 512 ^ 8 =
// 520, and 520 % 64 = 8.
inline unsigned hint_of(uint64_t address) { return unsigned(address >> 3 ^ address >> 9) % HINTS; }

uint64_t* cache_search(bool index, uint64_t address, int mode);

// In mode, bit 1 marks the block dirty and bit 2 asks for a new block without reading the file.
// The pointer returned holds only until a later lookup reuses the buffer.
inline uint64_t* cache_get(bool index, uint64_t address, int mode) {
    cache_node* nodes = index ? index_nodes : free_nodes;
    unsigned k = (index ? index_hint : free_hint)[hint_of(address)];
    cache_node& n = nodes[k];
    // A hint may be stale or belong to another address, so owner and address are compared, and a
    // wrong hint costs only the full search.
    if (n.owner != cf_tie || n.address != address) return cache_search(index, address, mode);
    n.dirty |= uint8_t(mode & 1);
    n.stamp = ++clock_tick;
    // A block made anew has no known disk words, so the next write-back must not be skipped.
    if ((mode & 2) && !index) n.saved_valid = 0;
    return index ? index_buffers[k] : free_buffers[k];
}

[[gnu::noinline]] uint64_t* cache_search(bool index, uint64_t address, int mode) {
    cache_node* nodes = index ? index_nodes : free_nodes;
    int count = index ? INDEX_NODES : FREE_NODES;
    tie_record* t = cf_tie;
    uint8_t& hint = (index ? index_hint : free_hint)[hint_of(address)];
    int found = -1;
    for (int k = 0; k < count && found < 0; k++)
        if (nodes[k].owner == t && nodes[k].address == address) found = k;
    if (found >= 0) {
        cache_node& n = nodes[found];
        hint = uint8_t(found);
        n.dirty |= uint8_t(mode & 1);
        n.stamp = ++clock_tick;
        if ((mode & 2) && !index) n.saved_valid = 0;
        return index ? index_buffers[found] : free_buffers[found];
    }
    // Free entries are used up before anything is evicted.
    int victim = -1;
    for (int k = 0; k < count && victim < 0; k++)
        if (!nodes[k].owner) victim = k;
    if (victim < 0) {
        // the least recently used block that may go: never a dirty block of a
        // journaled file, whose images the next journal record must carry
        uint64_t best = CF_ALL_ONES;
        for (int k = 0; k < count; k++) {
            cache_node& n = nodes[k];
            if (n.dirty && n.owner->journaling) continue;
            if (n.stamp < best) best = n.stamp, victim = k;
        }
        // Each block is a dirty one of a journaled file and none may go, so the operation cannot
        // continue.
        if (victim < 0) system_error(51);
        if (nodes[victim].dirty) {
            write_block(index, victim);
            nodes[victim].dirty = 0;
        }
    }
    cache_node& n = nodes[victim];
    // The entry is released before the read, so an error in reading leaves it free instead of
    // labelled with contents it does not have.
    n.owner = nullptr;
    n.saved_valid = 0;
    uint64_t* buffer = index ? index_buffers[victim] : free_buffers[victim];
    if (!(mode & 2)) {
        if (index) {
            if (!address) cf_error(EN_DAMAGED, CM_SEEK, __LINE__);
            if (!cf_try_read_address_words(address, buffer, 16)) cf_error(EN_DAMAGED, CM_EXPECTED, __LINE__);
        } else {
            uint64_t d[6];
            if (!address) cf_error(EN_DAMAGED, CM_SEEK, __LINE__);
            if (!cf_try_read_address_words(address, d, 6)) cf_error(EN_DAMAGED, CM_EXPECTED, __LINE__);
            // The 32-bit mark is widened to the 64-bit one, because the free-space code tells
            // chained nodes by comparing with CF_ALL_ONES.
            if (t->small && d[5] == 0xFFFFFFFF) d[5] = CF_ALL_ONES;  // the chain's end
            buffer[0] = address;
            buffer[1] = d[1];
            // Separates what pack_node joined: the link without its low two bits, and the balance
            // in the next word.
            buffer[2] = d[2] & ~uint64_t(3);
            buffer[3] = d[2] & 3;
            buffer[4] = d[0];
            buffer[5] = d[3];
            buffer[6] = d[4] & ~uint64_t(3);
            buffer[7] = d[4] & 3;
            buffer[8] = d[5];
            memcpy(n.saved, d, sizeof d);
            n.saved_valid = 1;
        }
    } else {
        memset(buffer, 0, index ? 16 * sizeof(uint64_t) : 9 * sizeof(uint64_t));
        // A new node starts as an even leaf in both trees.
        if (!index) buffer[0] = address, buffer[3] = buffer[7] = 2;
    }
    n.address = address;
    n.owner = t;
    n.dirty = uint8_t(mode & 1);
    n.stamp = ++clock_tick;
    hint = uint8_t(victim);
    return buffer;
}

// Throws the block away even when it is dirty; for callers that have given its space another use.
void cache_drop(bool index, uint64_t address) {
    cache_node* nodes = index ? index_nodes : free_nodes;
    int count = index ? INDEX_NODES : FREE_NODES;
    for (int k = 0; k < count; k++)
        if (nodes[k].owner == cf_tie && nodes[k].address == address) {
            nodes[k].owner = nullptr;
            nodes[k].dirty = 0;
            return;
        }
}

void cache_rekey(bool index, uint64_t from, uint64_t to) {
    cache_node* nodes = index ? index_nodes : free_nodes;
    int count = index ? INDEX_NODES : FREE_NODES;
    for (int k = 0; k < count; k++)
        if (nodes[k].owner == cf_tie && nodes[k].address == from) {
            nodes[k].address = to;
            nodes[k].dirty = 1;
            // The saved words describe the old address, and the same words at the new one still
            // have to be written.
            nodes[k].saved_valid = 0;
            // Word 0 of a free node is its own address and must follow the move.
            if (!index) free_buffers[k][0] = to;
            return;
        }
    system_error(50);
}

// The blocks of a tie in most-recently-used order.
int ordered(bool index, tie_record* t, int* out, bool dirty_only) {
    cache_node* nodes = index ? index_nodes : free_nodes;
    int count = index ? INDEX_NODES : FREE_NODES, n = 0;
    for (int k = 0; k < count; k++)
        if (nodes[k].owner == t && (!dirty_only || nodes[k].dirty)) out[n++] = k;
    // Larger stamps are more recent, hence the descending comparison.
    std::sort(out, out + n, [nodes](int a, int b) { return nodes[a].stamp > nodes[b].stamp; });
    return n;
}

// A new record of a journaled file waits here until the journal record that
// follows it end to end can go out with it in one write; any other write or
// read first lets it out, so the order of the file's writes is kept.
struct staged_write {
    // Length 0 means that nothing is staged. The bytes are not copied, so the memory behind the
    // pointer must stay unchanged until they are written, taken or dropped.
    tie_record* tie;
    uint64_t address, length;
    const uint8_t* bytes;
};
staged_write staged{};

void flush_staged();

// A write that failed or wrote nothing: the file error its cause maps to.
[[noreturn]] static void write_failed(ssize_t w, int32_t message, int line) {
    // A call that wrote 0 bytes sets no errno, so it is treated as a full disk.
    int e = w < 0 ? errno : ENOSPC;
    uint32_t en = (e == EBADF || e == EACCES) ? EN_ACCESS : e == EFBIG ? EN_FULL : EN_NO_SPACE;
    cf_os_error(en, message, e, line);
}

// Both buffers at the address, end to end, in as few calls as the system allows.
void write_pair(tie_record* t, uint64_t address, const uint8_t* a, uint64_t na, const uint8_t* b, uint64_t nb,
                int32_t message) {
    uint64_t done = 0, total = na + nb;
    while (done < total) {
        iovec v[2];
        int k = 0;
        // After a partial write the finished part is left out. With 100 and 50 bytes and 120 done,
        // the first buffer is skipped and the second resumes at byte 20.
        if (done < na) v[k++] = {const_cast<uint8_t*>(a + done), size_t(na - done)};
        uint64_t from_b = done > na ? done - na : 0;
        v[k++] = {const_cast<uint8_t*>(b + from_b), size_t(nb - from_b)};
        ssize_t w = pwritev(t->fd, v, k, off_t(address + done));
        if (w < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (w <= 0) write_failed(w, message, __LINE__);
        done += uint64_t(w);
    }
}

void write_raw(tie_record* t, uint64_t address, const void* buffer, uint64_t length, int32_t message) {
    // An earlier staged record must reach the file before this write, or the order of writes would
    // change.
    if (staged.length) flush_staged();
    if (cf_journal_holder == t) journal_settle_range(t, address, length);
    if (t->read_only) system_error(60);
    // A shared tie may be written only under the exclusive update lock; coming here without it is
    // an internal error, not a user's.
    if (t->share == 1 && t->lock_mode != 2) system_error(58);
    // A limit of 0 or all ones means none. The end of the write is what counts, not the file's
    // present size.
    if (t->h.size_limit && t->h.size_limit != CF_ALL_ONES && address + length > t->h.size_limit)
        cf_error(EN_FULL, CM_LIMIT, __LINE__);
    cf_files_written = 1;
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < length) {
        // Pieces of at most 1 GiB stay under what Linux transfers in a single call; the loop also
        // carries on after short writes and signals.
        uint64_t chunk = std::min<uint64_t>(length - done, 0x40000000);
        ssize_t w = pwrite(t->fd, p + done, chunk, off_t(address + done));
        if (w < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (w <= 0) write_failed(w, message, __LINE__);
        done += uint64_t(w);
    }
}

void flush_staged() {
    staged_write s = staged;
    // Cleared before the write, because write_raw flushes whatever is staged and would otherwise
    // call back here without end.
    staged.length = 0;
    write_raw(s.tie, s.address, s.bytes, s.length, CM_WRITE_DATA);
}

// Polls a lock while another process holds it; the user may interrupt.
void lock_polling(int fd, uint32_t offset, int mode) {
    for (int spins = 0;; spins++) {
        int e = cf_lock(fd, offset, mode);
        if (!e) return;
        // EAGAIN and EACCES mean that another process holds the lock. Anything else is a real
        // failure, reported with errno in the upper half of the extra word.
        if (e != EAGAIN && e != EACCES) cf_error(EN_NOT_AVAILABLE, CM_LOCK, __LINE__, uint64_t(e) << 32 | 1);
        // May raise an error and so leave the loop; without it a lock that is held for long could
        // not be interrupted.
        cf_check_interrupt();
        // The first 50 tries just yield, for locks that are held briefly; after that each try
        // waits 200 microseconds.
        if (spins < 50) sched_yield();
        else usleep(200);
    }
}

// Runs on every error. It undoes a half-made tie, clears the state kept between calls, and then
// brings the busy tie to a consistent state according to its kind.
void abandon_operation() {
    if (tie_record* o = cf_opening) {
        // a tie that was being made: nothing of it stays
        cf_opening = nullptr;
        tie_record* keep = cf_tie;
        cf_tie = o;
        cf_drop_all_blocks(o);
        if (o->fd >= 0) close(o->fd);
        o->fd = -1;
        o->tie_number = 0;
        if (cf_created_name[0]) unlink(cf_created_name);
        cf_created_name[0] = 0;
        // The current tie is restored unless it was the one just removed.
        cf_tie = keep == o ? nullptr : keep;
    }
    cf_pending_address = 0;
    staged.length = 0;
    cf_defer_growth = 0;
    cf_growth_at = 0;
    cf_compress_next = 0;
    cf_create_extended = 0;
    tie_record* t = busy;
    // Taken out first, so that an error during the steps below does not find the same tie again.
    busy = nullptr;
    if (t && t->tie_number) {
        cf_tie = t;
        // A journaled file gets its changes through the journal record, so dropping the cached
        // ones takes it back to the last commit.
        if (t->journaling) {
            cf_discard();
        } else if (t->share == 1 && t->lock_mode == 2) {
            // shared and not journaled: what was done stays, so write it out
            error_hook_fn keep = one_shot_error_hook;
            (void)keep;
            cf_writing_address = 0;
            cf_write_back(true);
        } else if (cf_writing_address) {
            // the record being written gives its space back
            uint64_t a = cf_writing_address, n = cf_writing_length;
            // Cleared before the space is freed, so that the same region cannot be given back a
            // second time.
            cf_writing_address = 0;
            cf_free_space(a, n);
        }
    }
    cf_writing_address = 0;
    // The lock goes last, since the write-back above is refused without it.
    if (cf_tie && cf_tie->tie_number && cf_tie->fd >= 0 && cf_tie->lock_mode) cf_release_lock();
}

void (*abandon_before)() = nullptr;
void abandon_service() {
    // a second error inside the clean-up must not run it again
    static int running = 0;
    if (!running) {
        running = 1;
        abandon_operation();
        running = 0;
    }
    // Passes on to the service that was installed before this one.
    if (abandon_before) abandon_before();
}

}  // namespace

// The space of a record being written. Address 0 means none, and a nonzero address lets the
// clean-up return the space.
uint64_t cf_writing_address = 0, cf_writing_length = 0;

void cf_abandon_operation() { abandon_operation(); }

void cf_error(uint32_t en, int32_t message, int line, uint64_t extra) { signal_error(en, message, extra, SRC, line); }
void cf_os_error(uint32_t en, int32_t message, int e, int line) {
    // The upper half carries errno and the low bit is set: ENOSPC, 28 on Linux, gives
    // 0x1C00000001.
    signal_error(en, message, uint64_t(uint32_t(e)) << 32 | 1, SRC, line);
}

void cf_check_interrupt() {
    if (interrupt_requested && interrupts_allowed) {
        // Cleared before signalling, so one request interrupts once. While interrupts are not
        // allowed it stays pending.
        interrupt_requested = 0;
        signal_error(ERR_INTERRUPT, 0, 0, SRC, __LINE__);
    }
}

int cf_result_used() { return shy_result_wanted(); }

uint32_t cf_effective_user() { return cf_user_override ? cf_user_override : uint32_t(user_number); }

// When nonzero it replaces the system clock, with 0 microseconds, which makes time stamps
// repeatable.
uint64_t cf_fixed_clock = 0;

void cf_now(uint64_t* seconds, uint64_t* micros) {
    if (cf_fixed_clock) {
        *seconds = cf_fixed_clock, *micros = 0;
        return;
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    *seconds = uint64_t(ts.tv_sec);
    *micros = uint64_t(ts.tv_nsec) / 1000;
}

// Returns false on an error or at the end of the file, and the buffer may then be partly filled.
bool cf_try_read_at(uint64_t address, void* buffer, uint64_t length) {
    // Staged bytes and held-back journal images go out first, so that the read sees the file as
    // the program believes it to be.
    if (staged.length) flush_staged();
    if (cf_journal_holder == cf_tie) journal_settle(cf_tie);
    uint8_t* p = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < length) {
        ssize_t r = pread(cf_tie->fd, p + done, std::min<uint64_t>(length - done, 0x40000000), off_t(address + done));
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r <= 0) return false;
        done += uint64_t(r);
    }
    return true;
}

// Delivers 64-bit words in native order from either layout. A small file's 32-bit words are
// zero-extended, so all ones there do not become CF_ALL_ONES; the free-node cache adjusts that
// itself.
bool cf_try_read_address_words(uint64_t address, uint64_t* out, int count) {
    tie_record* t = cf_tie;
    if (t->small) {
        uint32_t s[16];
        if (count > 16 || !cf_try_read_at(address, s, 4 * uint64_t(count))) return false;
        for (int i = 0; i < count; i++) out[i] = cf_order32(t, s[i]);
        return true;
    }
    if (!cf_try_read_at(address, out, 8 * uint64_t(count))) return false;
    for (int i = 0; i < count; i++) out[i] = cf_order64(t, out[i]);
    return true;
}

void cf_read_at(uint64_t address, void* buffer, uint64_t length, bool allow_zero) {
    // Address 0 is the header's place, so elsewhere it stands for an empty link, and following one
    // means damage.
    if (!address && !allow_zero) cf_error(EN_DAMAGED, CM_SEEK, __LINE__);
    // Such an address would turn negative as a file offset.
    if (address >= (uint64_t(1) << 63)) cf_error(EN_DAMAGED, CM_SEEK, __LINE__);
    if (!cf_try_read_at(address, buffer, length)) cf_error(EN_DAMAGED, CM_EXPECTED, __LINE__);
}

void cf_write_at(uint64_t address, const void* buffer, uint64_t length, int32_t message) {
    write_raw(cf_tie, address, buffer, length, message);
}

void cf_stage_write(uint64_t address, const void* bytes, uint64_t length) {
    // There is room for one staged write, so an earlier one goes out now.
    if (staged.length) flush_staged();
    staged = {cf_tie, address, length, static_cast<const uint8_t*>(bytes)};
}

void cf_flush_staged() {
    if (staged.length) flush_staged();
}

uint64_t cf_staged_end() { return staged.length && staged.tie == cf_tie ? staged.address + staged.length : 0; }

// Hands the staged bytes over without writing them, so the caller takes on the duty to write them.
// Returns null, and keeps what is staged, when the tie or the address differs.
const uint8_t* cf_take_staged(uint64_t address, uint64_t* length) {
    if (!staged.length || staged.tie != cf_tie || staged.address != address) return nullptr;
    *length = staged.length;
    staged.length = 0;
    return staged.bytes;
}

// Goes round the staging, the journal settling and the lock and limit checks of write_raw;
// whatever of these matters is up to the caller.
void cf_write_direct(tie_record* t, uint64_t address, const void* buffer, uint64_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    cf_files_written = 1;
    for (uint64_t done = 0; done < length;) {
        ssize_t w = pwrite(t->fd, p + done, length - done, off_t(address + done));
        if (w < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (w <= 0) write_failed(w, CM_WRITE_DATA, __LINE__);
        done += uint64_t(w);
    }
}

// Makes the next write-back write each node of the tie even when its words look unchanged, for
// when the disk may no longer hold what was saved.
void cf_forget_written_nodes(tie_record* t) {
    for (auto& n : free_nodes)
        if (n.owner == t) n.saved_valid = 0;
}

void cf_clean_if_written(tie_record* t, bool index, uint64_t address, const uint64_t* words) {
    cache_node* nodes = index ? index_nodes : free_nodes;
    int count = index ? INDEX_NODES : FREE_NODES;
    for (int k = 0; k < count; k++) {
        cache_node& n = nodes[k];
        if (n.owner != t || n.address != address) continue;
        const uint64_t* b = index ? index_buffers[k] : free_buffers[k];
        // A block changed since the words were captured differs from them and stays dirty, so the
        // newer change is still written.
        if (memcmp(b, words, (index ? 16 : 9) * sizeof(uint64_t)) == 0) n.dirty = 0;
        return;
    }
}

void cf_write_after_staged(uint64_t address, const void* buffer, uint64_t length, int32_t message) {
    tie_record* t = cf_tie;
    // Joining needs the same tie and an exact fit: a record staged at 4096 with length 200 is
    // joined by a write at 4296 and by no other.
    if (!staged.length || staged.tie != t || staged.address + staged.length != address) {
        write_raw(t, address, buffer, length, message);
        return;
    }
    staged_write s = staged;
    staged.length = 0;
    // The range covers both pieces, from the start of the staged record to the end of this buffer.
    if (cf_journal_holder == t) journal_settle_range(t, s.address, address + length - s.address);
    if (t->read_only) system_error(60);
    if (t->share == 1 && t->lock_mode != 2) system_error(58);
    if (t->h.size_limit && t->h.size_limit != CF_ALL_ONES && address + length > t->h.size_limit)
        cf_error(EN_FULL, CM_LIMIT, __LINE__);
    cf_files_written = 1;
    write_pair(t, s.address, s.bytes, s.length, static_cast<const uint8_t*>(buffer), length, message);
}

// Gives the caller a cached node in disk form and marks it as written, so the caller must really
// write the bytes. Returns false for small files and for nodes that are not cached.
bool cf_node_image_written(uint64_t address, uint8_t* out) {
    tie_record* t = cf_tie;
    if (t->small) return false;
    for (auto& n : free_nodes) {
        if (n.owner != t || n.address != address) continue;
        uint64_t d[6];
        pack_node(free_buffers[&n - free_nodes], d);
        for (int i = 0; i < 6; i++) put64(out + 8 * i, cf_order64(t, d[i]));
        // the write-back passes over a node whose disk words it already wrote
        memcpy(n.saved, d, sizeof d);
        n.saved_valid = 1;
        return true;
    }
    return false;
}

uint64_t* cf_index_get(uint64_t address, int mode) { return cache_get(true, address, mode); }
uint64_t* cf_node_get(uint64_t address, int mode) { return cache_get(false, address, mode); }
void cf_index_drop(uint64_t address) { cache_drop(true, address); }
void cf_node_drop(uint64_t address) { cache_drop(false, address); }
void cf_node_rekey(uint64_t from, uint64_t to) { cache_rekey(false, from, to); }

// The pending node belongs to the tie that made it: it is never written into
// another file.
static tie_record* pending_owner = nullptr;
// Copies the bytes, so the caller's buffer may be reused at once. An address of 0 cancels what was
// pending.
void cf_set_pending(uint64_t address, const void* bytes) {
    cf_pending_address = address;
    pending_owner = cf_tie;
    if (address) memcpy(cf_pending_bytes, bytes, CF_NODE);
}

static void drop_blocks(tie_record* t);
void cf_drop_all_blocks(tie_record* t) {
    // the images held back for a later write are the only copy of a commit
    if (cf_journal_holder == t) journal_settle(t);
    drop_blocks(t);
}
// Forgets the blocks without writing or settling anything; cf_discard relies on this to keep a
// commit that is held back.
static void drop_blocks(tie_record* t) {
    for (auto& n : index_nodes)
        if (n.owner == t) n.owner = nullptr, n.dirty = 0;
    for (auto& n : free_nodes)
        if (n.owner == t) n.owner = nullptr, n.dirty = 0;
}

// Writes the current tie's changes in a fixed order: header, index blocks, free nodes, then the
// pending node. With drop set the cache is emptied as well.
void cf_write_back(bool drop) {
    tie_record* t = cf_tie;
    if (t->header_dirty) cf_write_header();
    // Sized for the larger of the two caches, as it serves both in turn.
    int order[FREE_NODES];
    int n = ordered(true, t, order, true);
    for (int i = 0; i < n; i++) {
        write_block(true, order[i]);
        // Cleared after the write, so a block whose write failed is still known to be dirty.
        index_nodes[order[i]].dirty = 0;
    }
    n = ordered(false, t, order, true);
    for (int i = 0; i < n; i++) {
        write_block(false, order[i]);
        free_nodes[order[i]].dirty = 0;
    }
    if (drop) cf_drop_all_blocks(t);
    if (cf_pending_address && pending_owner == t) {
        uint64_t a = cf_pending_address;
        // Cleared before the write, so an error there does not leave the node pending for a later
        // operation.
        cf_pending_address = 0;
        cf_write_at(a, cf_pending_bytes, cf_node_size(t));
    }
}

void cf_discard() {
    tie_record* t = cf_tie;
    t->header_dirty = 0;
    // The header in memory may hold abandoned changes, so the next access reads it from the file
    // again.
    t->header_stale = 1;
    cf_pending_address = 0;
    if (staged.tie == t) staged.length = 0;
    // a commit held back stays named in the header and is rolled forward at
    // the next access, or written out first by any read or untie
    drop_blocks(t);
}

// The dirty blocks of the current tie for the journal: index blocks, then
// free nodes, each most recent first.
int cf_dirty_index_blocks(uint64_t* addresses, uint64_t (*images)[16]) {
    // The blocks are copied but stay dirty, since copying an image is not yet writing it. The
    // caller's arrays need room for a full cache.
    int order[INDEX_NODES];
    int n = ordered(true, cf_tie, order, true);
    for (int i = 0; i < n; i++) {
        addresses[i] = index_nodes[order[i]].address;
        memcpy(images[i], index_buffers[order[i]], CF_INDEX_BLOCK);
    }
    return n;
}
int cf_dirty_free_nodes(uint64_t (*images)[9]) {
    int order[FREE_NODES];
    int n = ordered(false, cf_tie, order, true);
    for (int i = 0; i < n; i++) memcpy(images[i], free_buffers[order[i]], 9 * sizeof(uint64_t));
    return n;
}

int cf_lock(int fd, uint32_t offset, int mode) {
    // The record must be zeroed: Linux demands a process id of 0 for this kind of lock.
    struct flock fl{};
    fl.l_type = short(mode == 0 ? F_UNLCK : mode == 1 ? F_RDLCK : F_WRLCK);
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = 1;
    // Does not wait. The lock belongs to the open file, so closing another descriptor of the same
    // file in this process does not lose it, as it would with ordinary record locks.
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    return errno;
}

int cfile_type_flags(int code, int* transactions, int* large, int* checksums, int* journaling) {
    // external-variable files (2 exclusive, 6 shared): 32-bit addresses, plain
    if (code == 2 || code == 6) {
        *transactions = *large = *checksums = *journaling = 0;
        return 1;
    }
    // Inverts cfile_type_code by trying all 32 combinations. Combination 13, binary 01101, means
    // no transactions, large, checksums, and journaling level 1. An unknown code returns 0 and
    // leaves the outputs alone.
    for (int c = 0; c < 32; c++)
        if (cfile_type_code(c) == code) {
            *transactions = c >> 4 & 1, *large = c >> 3 & 1, *checksums = c >> 2 & 1, *journaling = c & 3;
            return 1;
        }
    return 0;
}

void cf_set_layout(int type, int header_flag) {
    tie_record* t = cf_tie;
    // cf_write_header stores this type while a file is being created, so meeting it here means
    // that the creation was not completed.
    if (type == CF_TYPE_NASCENT) cf_error(EN_NAME, CM_NASCENT, __LINE__);
    int b, l, c, j;
    if (!cfile_type_flags(type, &b, &l, &c, &j)) cf_error(EN_NAME, CM_BAD_MAGIC, __LINE__);
    t->small = uint8_t(!l);
    t->transactions = uint8_t(b);
    t->checksums = uint8_t(c);
    t->journaling = uint8_t(j);
    // Checksums or journaling need the long header; header_flag asks for it without them.
    t->extended = uint8_t(c || j || header_flag);
    t->header_size = t->extended ? cf_long_header(t) : cf_short_header(t);
}

uint8_t old_architecture(uint8_t code) {
    static const uint8_t table[16] = {0x02, 0x12, 0x02, 0x12, 0x82, 0x92, 0x82, 0x92,
                                      0x02, 0x12, 0x02, 0x12, 0x80, 0x90, 0x82, 0x92};
    // Only the low four bits select an entry, so any byte stays within the table.
    return table[code & 15];
}

void cf_record_header_native(uint8_t* h) {
    uint8_t arch = h[4] & 8 ? old_architecture(h[4]) : h[4];
    // With the top bit set the fields are already in native order.
    if (arch & 0x80) return;
    // Only the five 32-bit fields are swapped; bytes 4 to 7 are single bytes and keep their
    // places.
    for (int at : {0, 8, 12, 16, 20}) put32(h + at, __builtin_bswap32(get32(h + at)));
}

void cf_record_header_in(const uint8_t* disk, uint8_t* h) {
    tie_record* t = cf_tie;
    if (!t->small) {
        memcpy(h, disk, CF_RECORD_HEADER);
        cf_record_header_native(h);
        return;
    }
    // length, seconds, milliseconds and the user's low 16 bits; the
    // architecture and version are the file's
    memset(h, 0, CF_RECORD_HEADER);
    uint16_t ms, user;
    // The 16-bit fields are copied out bytewise and swapped by hand, as cf_order32 handles whole
    // words only.
    memcpy(&ms, disk + 8, 2), memcpy(&user, disk + 10, 2);
    if (t->swap) ms = __builtin_bswap16(ms), user = __builtin_bswap16(user);
    put32(h, cf_order32(t, get32(disk)));
    h[4] = h[7] = t->h.arch;
    h[5] = t->h.version_major, h[6] = t->h.version_minor;
    put32(h + 12, user);
    put32(h + 16, cf_order32(t, get32(disk + 4)));
    // The large form counts microseconds: 250 milliseconds become 250000.
    put32(h + 20, uint32_t(ms) * 1000);
}

void cf_record_header_out(const uint8_t* h, uint8_t* disk) {
    tie_record* t = cf_tie;
    if (!t->small) {
        memcpy(disk, h, CF_RECORD_HEADER);
        return;
    }
    // The narrow form loses detail: 250999 microseconds come back as 250000, and a user number
    // keeps its low 16 bits.
    uint16_t ms = uint16_t(get32(h + 20) / 1000), user = uint16_t(get32(h + 12));
    if (t->swap) ms = __builtin_bswap16(ms), user = __builtin_bswap16(user);
    put32(disk, cf_order32(t, get32(h)));
    put32(disk + 4, cf_order32(t, get32(h + 16)));
    memcpy(disk + 8, &ms, 2), memcpy(disk + 10, &user, 2);
}

// Converts the large header in place in either direction; single-byte fields need no change. Does
// nothing when the file has the native order.
void cf_header_order(const tie_record* t, cf_header* h, bool to_file) {
    if (!t->swap) return;
    auto s32 = [](uint32_t& v) { v = __builtin_bswap32(v); };
    auto s64 = [](uint64_t& v) { v = __builtin_bswap64(v); };
    s32(h->first_slot), s32(h->first_component), s32(h->next_component), s32(h->access_serial);
    s64(h->index_root), s64(h->access_address), s64(h->free_by_address), s64(h->free_by_size), s64(h->size_limit);
    // in a file of the other order the owner word's architecture code sits in
    // its top four bits
    if (to_file) h->owner_word = h->owner_word >> 4 | h->owner_word << 28;
    s32(h->owner_word);
    if (!to_file) h->owner_word = h->owner_word << 4 | h->owner_word >> 28;
    s64(h->journal_record), s64(h->journal_position), s64(h->header_length);
    s32(h->reserved100);
    for (uint64_t* v : {&h->update_serial, &h->creator, &h->created_seconds, &h->created_micros, &h->reserved136,
                        &h->transaction_level, &h->reserved152, &h->updater, &h->updated_seconds, &h->updated_micros,
                        &h->transaction_copy, &h->transaction_id})
        s64(*v);
    s32(h->property_word);
}

// The small layout's header: (small offset, large offset, large width) of
// each field that travels through a 32-bit word (zero-extended in,
// truncated out); bytes 0-3 are copied, 4-7 hold the index depth as a word,
// the lock bytes (44) and the update mark (64, raw) are apart.
static const uint8_t small_fields[][3] = {
    {8, 8, 4},    {12, 12, 4},  {16, 16, 4},  {28, 20, 4},  {20, 24, 8},  {24, 32, 8},  {32, 40, 8},
    {36, 48, 8},  {40, 56, 8},  {48, 68, 4},  {52, 72, 8},  {56, 80, 8},  {60, 88, 8},  {68, 104, 8},
    {72, 112, 8}, {76, 120, 8}, {80, 128, 8}, {84, 136, 8}, {88, 144, 8}, {92, 152, 8}, {96, 160, 8},
    {100, 168, 8}, {104, 176, 8}, {108, 184, 8}, {112, 192, 8}, {116, 200, 4}};

// A small header's bytes (in the file's order) widened into the large image.
static void small_header_in(tie_record* t, const uint8_t* in, cf_header* h) {
    uint8_t* out = reinterpret_cast<uint8_t*>(h);
    memset(out, 0, sizeof *h);
    memcpy(out, in, 4);
    for (auto& f : small_fields) {
        uint32_t v = cf_order32(t, get32(in + f[0]));
        // The rotation follows the byte swap, the reverse of the order used in small_header_out.
        if (f[1] == 68 && t->swap) v = v << 4 | v >> 28;  // the owner word's code sits in its top bits
        if (f[2] == 4) put32(out + f[1], v);
        else put64(out + f[1], v);
    }
    memcpy(h->update_mark, in + 64, 4);
    // no size limit is honoured in a small file
    h->size_limit = CF_ALL_ONES;
    uint32_t depth = cf_order32(t, get32(in + 4));
    h->depth = uint8_t(depth);
    // the architecture is the owner word's code, without 64-bit or Unicode bits
    h->arch = uint8_t(old_architecture(uint8_t(h->owner_word & 15)) & ~0x24);
}

// The large image narrowed into a small header's bytes, in the file's order.
static void small_header_out(const tie_record* t, const cf_header* h, uint8_t* out) {
    const uint8_t* in = reinterpret_cast<const uint8_t*>(h);
    memset(out, 0, 144);
    memcpy(out, in, 4);
    put32(out + 4, cf_order32(t, h->depth));
    for (auto& f : small_fields) {
        // 64-bit fields lose their upper half here, so all ones become the 32-bit all ones.
        uint32_t v = f[2] == 4 ? get32(in + f[1]) : uint32_t(get64(in + f[1]));
        if (f[1] == 68 && t->swap) v = v >> 4 | v << 28;
        put32(out + f[0], cf_order32(t, v));
    }
    // Overrides whatever the loop has just put in this word.
    put32(out + 40, 0xFFFFFFFF);
    memcpy(out + 64, h->update_mark, 4);
}

void cf_read_header() {
    tie_record* t = cf_tie;
    uint8_t image[256];
    memset(image, 0, sizeof image);
    // The image starts as zeros and a short file just ends the loop; whether enough was read is
    // judged below, once the recorded header length is known.
    uint64_t got = 0;
    uint64_t base = t->header_base;
    while (got < t->header_size) {
        ssize_t r = pread(t->fd, image + got, t->header_size - got, off_t(base + got));
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r <= 0) break;
        got += uint64_t(r);
    }
    cf_header& h = t->h;
    if (t->small) {
        // always the old form: the depth word's order tells the file's
        t->old_form = 1;
        // The depth is at most 8 and fits one byte, so whichever end of the word is nonzero shows
        // the order. An empty file has depth 0, and then the word at 8 must read as 1 in one order
        // or the other.
        if (image[4]) t->swap = 0;
        else if (image[7]) t->swap = 1;
        else {
            uint32_t w = get32(image + 8);
            if (w != 1 && w != 0x01000000) cf_error(EN_DAMAGED, CM_ARCH, __LINE__);
            t->swap = w != 1;
        }
        uint64_t recorded = cf_order32(t, get32(image + 60));
        // A header too short to hold its own length, or one recording 0, falls back to a default.
        if (got < 60 || recorded == 0) recorded = std::min<uint64_t>(t->header_size, 64);
        if (recorded > 144) recorded = 144;
        if (got < recorded) cf_error(EN_DAMAGED, CM_HEADER, __LINE__);
        // What follows the recorded length is not part of the header and must not be taken for
        // fields.
        memset(image + recorded, 0, sizeof image - recorded);
        small_header_in(t, image, &h);
        h.header_length = t->extended ? recorded : 0;
    } else {
    memcpy(&h, image, sizeof h);
    // the byte order is the architecture byte's; an old header (byte 0 there)
    // keeps the index depth as a word in bytes 4 to 7, whose order tells
    t->old_form = h.arch == 0;
    if (h.arch) {
        t->swap = !(h.arch & 0x80);
    } else if (h.reserved4) {
        t->swap = 0;
        // In this form the depth word's low byte lands in reserved4, so it is moved to where the
        // rest of the code looks for the depth.
        h.depth = h.reserved4;
    } else if (h.depth) {
        t->swap = 1;
    } else {
        uint32_t w = get32(image + 8);
        if (w != 1 && w != 0x01000000) cf_error(EN_DAMAGED, CM_ARCH, __LINE__);
        t->swap = w != 1;
    }
    if (t->old_form) h.reserved4 = h.header_flags = 0;
    // Must come before the owner word and the header length are used, since both are still in file
    // order until then.
    cf_header_order(t, &h, false);
    if (t->old_form) h.arch = old_architecture(uint8_t(h.owner_word & 15));
    uint64_t recorded = h.header_length;
    if (got < 96 || recorded == 0) recorded = std::min<uint64_t>(t->header_size, 96);
    if (recorded > 256) recorded = 256;
    if (got < recorded) cf_error(EN_DAMAGED, CM_HEADER, __LINE__);
    h.header_length = t->extended ? recorded : h.header_length;
    if (recorded < 256) memset(reinterpret_cast<uint8_t*>(&h) + recorded, 0, 256 - recorded);
    if (t->extended) h.header_length = recorded;
    }
    // The low four bits are the architecture code and the other 28 the owner, where all ones mean
    // none. A long header with a creation time names its creator instead.
    uint32_t owner = h.owner_word >> 4;
    t->owner = owner == 0xFFFFFFF ? 0 : owner;
    if (t->extended && h.created_seconds) t->owner = uint32_t(h.creator);
    t->user_is_owner = t->owner == cf_effective_user();
    t->header_dirty = 0;
    // A shared tie read without a lock keeps its header marked stale, because another process may
    // change it at any moment.
    if (t->share != 1 || t->lock_mode) t->header_stale = 0;
    // a transaction's working state lives in the copy the header names;
    // 'Frozen' ties keep to the committed state
    if (t->transactions && !t->switched && !t->frozen && h.transaction_copy) {
        // Keeps the committed roots and component range before the working header replaces them in
        // memory.
        t->snap_root = h.index_root, t->snap_access = h.access_address, t->snap_depth = h.depth;
        t->snap_first = h.first_component, t->snap_next = h.next_component, t->snap_first_slot = h.first_slot;
        // Set before the second read, which would otherwise follow the copy again and not end.
        t->switched = 1;
        t->header_base = h.transaction_copy;
        cf_read_header();
    } else if (t->switched && !h.transaction_copy && !t->header_base) {
        t->switched = 0;
    }
}

void cf_write_header() {
    tie_record* t = cf_tie;
    // Conversion works on a copy, so the header in memory stays in native order and keeps its real
    // type while the file still shows it as being created.
    cf_header image = t->h;
    if (t->creating) image.type = CF_TYPE_NASCENT;
    if (t->small) {
        uint8_t b[144];
        small_header_out(t, &image, b);
        uint64_t end = t->extended ? std::max<uint64_t>(t->h.header_length, 48) : 52;
        if (end > 144) end = 144;
        // Written in two parts so that the lock bytes at 44 to 47 are left alone. The end is at
        // least 48, which keeps the second length from going below zero.
        cf_write_at(t->header_base, b, 44);
        cf_write_at(t->header_base + 48, b + 48, end - 48);
        t->header_dirty = 0;
        return;
    }
    // Saved before the conversion, as the old form stores the depth as a whole word.
    uint8_t depth = image.depth;
    cf_header_order(t, &image, true);
    if (t->old_form) {
        // written back in its own form: the depth as a word, no architecture byte
        uint32_t d = cf_order32(t, depth);
        // The word covers bytes 4 to 7 and so replaces the single-byte fields there, the
        // architecture byte among them.
        memcpy(&image.reserved4, &d, 4);
    }
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&image);
    t->journal_left = 0;
    uint64_t end = t->extended ? std::max<uint64_t>(t->h.header_length, CF_SPLIT + 4) : CF_SHORT_HEADER;
    if (end > 256) end = 256;
    // the four lock bytes are regions other processes lock; the locks are
    // advisory here, so the header goes out in one write with the bytes as read
    cf_write_at(t->header_base, b, end);
    t->header_dirty = 0;
    // Comes after the write, so the header that names the copy is in the file before the tie moves
    // over to it.
    if (t->transactions && !t->switched && t->h.transaction_copy) txn_switch_after_write();
}

void cf_flush() {
    if (cf_tie && cf_tie->fd >= 0) fsync(cf_tie->fd);
}

uint64_t cf_file_size() {
    struct stat st;
    // All ones stand for a size that could not be found out.
    if (fstat(cf_tie->fd, &st) != 0) return CF_ALL_ONES;
    return uint64_t(st.st_size);
}

void cf_release_lock() {
    tie_record* t = cf_tie;
    if (t->fd >= 0 && t->lock_mode) cf_lock(t->fd, cf_lock_byte(t, LOCK_UPDATE), 0);
    t->lock_mode = 0;
    // Once the lock is gone others may write, so the header must be read again before it is relied
    // on.
    if (t->share == 1) t->header_stale = 1;
}

// After this an error finds no busy tie, and the clean-up neither discards nor writes back
// anything for it.
void cf_forget_operation() { busy = nullptr; }

// Opens an operation: takes the lock if the tie is shared, makes the header current, finishes an
// interrupted commit, and for a write prepares the update. cf_commit or the error clean-up ends
// it.
void cf_begin_access(int write) {
    tie_record* t = cf_tie;
    cf_pending_address = 0;
    staged.length = 0;
    cf_writing_address = 0;
    // Refused before the tie becomes busy or any lock is taken, so there is nothing to undo.
    if (write && t->read_only) cf_error(EN_ACCESS, t->read_only == 2 ? CM_READ_ONLY_ARCH : CM_READ_ONLY, __LINE__);
    busy = t;
    if (t->share == 1) {
        lock_polling(t->fd, cf_lock_byte(t, LOCK_UPDATE), write ? 2 : 1);
        t->lock_mode = uint8_t(write ? 2 : 1);
        // another process may have started or finished a transaction: the
        // header at 0 says where the working header is now
        t->switched = 0, t->header_base = 0;
        cf_read_header();
        // A journal record named in the header is a commit not yet carried out in full, and even a
        // reader must complete it first.
        if (t->journaling && t->h.journal_record && !t->frozen) {
            if (!write) {
                if (t->read_only) cf_error(EN_ACCESS, CM_JOURNAL_PRESENT, __LINE__);
                // The read lock is given up before the write lock is sought. Two readers that each
                // kept theirs while asking for more would block each other for good.
                cf_lock(t->fd, cf_lock_byte(t, LOCK_UPDATE), 0);
                t->lock_mode = 0;
                lock_polling(t->fd, cf_lock_byte(t, LOCK_UPDATE), 2);
                t->lock_mode = 2;
                // Between the two locks another process may have replayed the journal, so the
                // header is read and tested once more.
                cf_read_header();
            }
            if (t->h.journal_record) journal_replay(t->h.journal_record, 0);
        }
    } else {
        if (t->frozen) txn_check_frozen();
        // Without sharing nobody else changes the header, so it is read again only after a discard
        // or a similar event.
        if (t->header_stale) cf_read_header();
        if (t->journaling && t->h.journal_record && !t->frozen) {
            if (t->read_only) cf_error(EN_ACCESS, CM_JOURNAL_PRESENT, __LINE__);
            journal_replay(t->h.journal_record, 0);
        }
    }
    if (write) {
        // Needs the header made current above, since a later read would overwrite the new mark.
        cf_update_mark();
        txn_begin_write();
    }
}

void cf_commit(int mark_dirty) {
    tie_record* t = cf_tie;
    // When no header or journal write will follow, nothing else would carry the staged record out.
    if (staged.length && !(t->header_dirty || mark_dirty)) flush_staged();
    if (mark_dirty) t->header_dirty = 1;
    if (t->share == 1) {
        if (t->header_dirty) {
            if (t->journaling) journal_write_record();
            else cf_write_back(true);
            // Done while the lock is still held, so the data is flushed before other processes can
            // act on it.
            if (t->flush_after_commit) fsync(t->fd);
        }
        // Other processes may change the file once the lock is released, so no cached block may
        // outlive it.
        cf_drop_all_blocks(t);
        cf_release_lock();
    } else if (t->header_dirty) {
        // Without sharing or a journal only a long header goes out now; changed blocks stay cached
        // until eviction, a write-back or the untie.
        if (t->journaling) journal_write_record();
        else if (t->extended) cf_write_header();
    }
    // Cleared at the very end, so an error in any step above still finds the tie and cleans up.
    busy = nullptr;
}

void cf_untie(tie_record* t) {
    tie_record* keep = cf_tie;
    cf_tie = t;
    // A tie that may write directly: held-back images are settled first, then the cached changes
    // follow.
    if (t->share != 2 && !t->read_only && (t->share != 1 || t->lock_mode == 2)) {
        journal_settle(t);
        cf_write_back(true);
    } else if (t->share == 1 && (t->header_dirty || t->lock_mode != 2)) {
        // a shared tie writes only under the write lock
        bool anything = t->header_dirty;
        // Looks for any change left, so that an untie with nothing to write does not wait for the
        // lock.
        for (auto& n : index_nodes) anything |= n.owner == t && n.dirty;
        for (auto& n : free_nodes) anything |= n.owner == t && n.dirty;
        if (anything && !t->read_only) {
            lock_polling(t->fd, cf_lock_byte(t, LOCK_UPDATE), 2);
            t->lock_mode = 2;
            cf_write_back(true);
        }
    }
    if (staged.length && staged.tie == t) staged.length = 0;
    // Needed for the ties that took neither write path above; it must come before the descriptor
    // is closed.
    journal_settle(t);
    journal_clear_left(t);
    cf_drop_all_blocks(t);
    if (t->hold) cf_hold_count--;
    t->hold = 0;
    if (cf_journal_holder == t) cf_journal_holder = nullptr;  // never carried into a later tie
    if (t->fd >= 0) close(t->fd);
    t->fd = -1;
    // Frees the table entry, so it happens only after everything that still needs the tie.
    t->tie_number = 0;
    if (busy == t) busy = nullptr;
    cf_tie = keep == t ? nullptr : keep;
}

void cf_untie_all(int untie) {
    for (auto& t : cf_ties) {
        if (!t.tie_number) continue;
        if (untie) {
            // Also restores the current tie, or clears it when that is the one untied.
            cf_untie(&t);
        } else if (t.share == 0 && !t.journaling && !t.read_only) {
            tie_record* keep = cf_tie;
            cf_tie = &t;
            // Keeps the cache, since the tie stays in use; only unshared, writable ties without
            // journaling are written here.
            cf_write_back(false);
            cf_tie = keep;
        }
    }
}

void cf_flush_all() {
    for (auto& t : cf_ties)
        if (t.tie_number && t.fd >= 0) fsync(t.fd);
}

void cf_io_install() {
    static bool done = false;
    // A second run would record abandon_service as its own predecessor, and the clean-up would
    // then call itself without end.
    if (done) return;
    done = true;
    abandon_before = error_services.file_operation_abandon;
    error_services.file_operation_abandon = abandon_service;
    // The table starts as zeros, and 0 is a valid descriptor, so unused entries need -1 to keep
    // them from being closed or flushed.
    for (auto& t : cf_ties) t.fd = -1;
}
