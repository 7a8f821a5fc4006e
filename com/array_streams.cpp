// Arrays through a container's IStream: the array byte stream read and
// written through the stream's Read and Write under a trap, so a short
// stream or a damaged one answers -1 and leaves nothing behind.
#include <cstring>
#include "array_streams.h"
#include "error.h"
#include "iosys.h"
#include "root.h"
#include "../gui/gui_defer.h"

word (*server_state_value_hook)(int n) = nullptr;

namespace {

constexpr char SRC[] = "comstream";
constexpr uint64_t PIECE = uint64_t(1) << 30;   // bytes per Read or Write

int64_t from_stream(word user, void* buffer, uint64_t length) {
    auto* s = reinterpret_cast<IStream*>(user);
    auto* b = static_cast<char*>(buffer);
    for (uint64_t done = 0; done < length;) {
        ULONG want = ULONG(length - done < PIECE ? length - done : PIECE), got = 0;
        if (FAILED(s->Read(b + done, want, &got)) || got != want) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        done += want;
    }
    return int64_t(length);
}

int64_t to_stream(word user, const void* bytes, uint64_t length) {
    auto* s = reinterpret_cast<IStream*>(user);
    auto* b = static_cast<const char*>(bytes);
    for (uint64_t done = 0; done < length;) {
        ULONG want = ULONG(length - done < PIECE ? length - done : PIECE), put = 0;
        if (FAILED(s->Write(b + done, want, &put)) || put != want) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        done += want;
    }
    return int64_t(length);
}

[[noreturn]] void stream_failed(uint32_t n, int32_t message) { signal_error(n, message, 0, SRC, __LINE__); }

struct read_job {
    IStream* stream;
    word value;   // counted, once read
};

void read_step(void* context) {
    auto* job = static_cast<read_job*>(context);
    temps_node t;
    temps_push(&t, nullptr);
    architecture_differences options;
    decode_format_flags(&options, ARCH_THIS_BUILD);
    if (array_stream_read(&t.pocket, reinterpret_cast<word>(job->stream), from_stream, stream_failed, &options))
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    temps_pop(&t);
    job->value = t.pocket;
}

struct write_job {
    IStream* stream;
    word* slot;
};

void write_step(void* context) {
    auto* job = static_cast<write_job*>(context);
    array_stream_write(job->slot, reinterpret_cast<word>(job->stream), to_stream, stream_failed);
}

struct size_job {
    word* slot;
    uint64_t bytes;
};

void size_step(void* context) {
    auto* job = static_cast<size_job*>(context);
    array_stream_size size{};
    array_stream_measure(&size, job->slot);
    job->bytes = size.bytes;
}

}  // namespace

int array_from_stream(word* slot, IStream* s) {
    if (!s) return -1;
    read_job job{s, 0};
    uint32_t error = 0;
    if (!gui_protected_call(read_step, &job, &error)) return -1;
    release_slot(slot);
    *slot = job.value;
    return 0;
}

int array_to_stream(word* slot, IStream* s) {
    if (!s || !slot) return -1;
    // held apart: the trap starts with empty registers, and slot may be one
    temps_node held;
    temps_push(&held, is_pocket_word(*slot) ? add_ref(as_pocket(*slot)) : nullptr);
    if (!is_pocket_word(*slot)) held.pocket = *slot;
    write_job job{s, &held.pocket};
    uint32_t error = 0;
    bool ok = gui_protected_call(write_step, &job, &error);
    temps_pop(&held);
    release_slot(&held.pocket);
    return ok ? 0 : -1;
}

HRESULT array_stream_size_max(int n, uint64_t* out) {
    if (!out) return E_POINTER;
    *out = 0;
    word v = server_state_value_hook ? server_state_value_hook(n) : 0;
    if (!v) return E_FAIL;
    temps_node held;
    temps_push(&held, is_pocket_word(v) ? add_ref(as_pocket(v)) : nullptr);
    if (!is_pocket_word(v)) held.pocket = v;
    size_job job{&held.pocket, 0};
    uint32_t error = 0;
    bool ok = gui_protected_call(size_step, &job, &error);
    temps_pop(&held);
    release_slot(&held.pocket);
    if (!ok) return E_FAIL;
    // the whole size: a state of 4 GB or more is not cut to its low bits
    *out = job.bytes;
    return S_OK;
}
