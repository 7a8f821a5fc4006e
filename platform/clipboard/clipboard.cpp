// The clipboard. Text made from the other width is converted from at most
// the block's own size, so a block without its terminator is never read
// past its end; 8-bit text is Windows-1252 with '?' for what it cannot hold.
#include "clipboard.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "clipboard_pictures.h"
#include "clipboard_viewer.h"
#include "../atoms/atoms.h"
#include "../windows/window_rec.h"

namespace {

// Holds the clipboard as a list of formats with their data, where a null handle is a promise the
// owner window fulfils on request. A program opens the clipboard, empties it to become owner, sets
// data and closes it; closing tells the listeners and viewers if anything changed. A read takes
// the stored data, has a promise rendered, or makes the format from a related one and stores the
// result. The list, the owner and the open state are shared by all these calls.
struct entry {
    unsigned format;
    HGLOBAL data;  // 0 while promised
};

std::vector<entry> entries;  // in the order they were set
HWND opener = 0, owner = 0;
// changed gathers the sets and empties of one open period into a single notice on closing;
// rendering lets the owner set data while the clipboard is not open.
bool is_open = false, changed = false, rendering = false;
uint64_t open_thread = 0;
uint32_t sequence = 1;
std::vector<HWND> listeners;

// The 1252 code page's characters for 0x80-0x9F; 0 where it has none.
const char16_t CP1252_HIGH[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                  0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
                                  0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

char16_t from_1252(unsigned char c) {
    // A byte without a character keeps its own value: 0x80 becomes U+20AC, but 0x81 becomes
    // U+0081.
    if (c >= 0x80 && c < 0xA0) return CP1252_HIGH[c - 0x80] ? CP1252_HIGH[c - 0x80] : char16_t(c);
    return char16_t(c);
}

unsigned char to_1252(char16_t u) {
    // Leaving here for everything below 0x80 also keeps U+0000 from matching the zero entries of
    // the table.
    if (u < 0x80 || (u >= 0xA0 && u < 0x100)) return (unsigned char)u;
    for (int i = 0; i < 32; i++)
        if (CP1252_HIGH[i] == u) return (unsigned char)(0x80 + i);
    return '?';
}

// The pointer holds only until entries is changed, as a push or an erase may move the elements.
entry* find(unsigned format) {
    for (auto& e : entries)
        if (e.format == format) return &e;
    return nullptr;
}

// Promises have nothing to free. A picture format that is no global block is released by the first
// call, which then answers true; the rest goes to GlobalFree.
void release(unsigned format, HGLOBAL data) {
    if (data && !clipboard_picture_release(format, data)) GlobalFree(data);
}

void free_all() {
    for (auto& e : entries) release(e.format, e.data);
    entries.clear();
}

// The data of a format, asking the owner to render a promise.
HGLOBAL data_of(unsigned format) {
    entry* e = find(format);
    if (!e) return 0;
    if (!e->data && owner && IsWindow(owner)) {
        rendering = true;
        SendMessageW(owner, WM_RENDERFORMAT, format, 0);
        rendering = false;
        // The owner normally calls SetClipboardData while handling the message, which can change
        // the list, so the entry is looked up again; it still holds 0 if the owner set nothing.
        e = find(format);
    }
    return e ? e->data : 0;
}

HGLOBAL convert_text(unsigned want) {
    if (want == CF_TEXT) {
        HGLOBAL src = data_of(CF_UNICODETEXT);
        // Halving the byte size ignores an odd last byte.
        size_t units = GlobalSize(src) / 2;
        auto* in = static_cast<const char16_t*>(GlobalLock(src));
        if (!in) return 0;
        size_t n = 0;
        while (n < units && in[n]) n++;
        // GHND zeroes the block, so the extra unit is already the terminator and the loop writes
        // only the n characters.
        HGLOBAL out = GlobalAlloc(GHND, n + 1);
        if (auto* p = static_cast<unsigned char*>(GlobalLock(out))) {
            for (size_t i = 0; i < n; i++) p[i] = to_1252(in[i]);
            GlobalUnlock(out);
        }
        GlobalUnlock(src);
        return out;
    }
    HGLOBAL src = data_of(CF_TEXT);
    size_t bytes = GlobalSize(src);
    auto* in = static_cast<const unsigned char*>(GlobalLock(src));
    if (!in) return 0;
    size_t n = 0;
    while (n < bytes && in[n]) n++;
    HGLOBAL out = GlobalAlloc(GHND, (n + 1) * 2);
    if (auto* p = static_cast<char16_t*>(GlobalLock(out))) {
        for (size_t i = 0; i < n; i++) p[i] = from_1252(in[i]);
        GlobalUnlock(out);
    }
    GlobalUnlock(src);
    return out;
}

bool present(unsigned format) { return find(format) != nullptr; }

// Only presence counts, so a promised source makes the other format available without being
// rendered.
bool synthesizable(unsigned format) {
    return (format == CF_TEXT && find(CF_UNICODETEXT)) || (format == CF_UNICODETEXT && find(CF_TEXT)) ||
           clipboard_picture_synthesizable(format, present);
}

// The formats made from others, in the order they are listed after those set.
const unsigned MADE_FORMATS[] = {CF_UNICODETEXT, CF_TEXT, CF_DIB, CF_BITMAP};

// Promises cannot be kept once the owner is gone, so it is asked to render them all now, and
// entries still empty afterwards are dropped. Rendered data stays on the clipboard without an
// owner.
void owner_destroying(HWND w) {
    if (w != owner) return;
    bool promised = false;
    for (auto& e : entries) promised = promised || !e.data;
    if (promised) {
        rendering = true;
        SendMessageW(w, WM_RENDERALLFORMATS, 0, 0);
        rendering = false;
        entries.erase(std::remove_if(entries.begin(), entries.end(), [](const entry& e) { return !e.data; }), entries.end());
    }
    owner = 0;
}

void notify_listeners() {
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(), [](HWND l) { return !IsWindow(l); }), listeners.end());
    for (HWND l : listeners) PostMessageW(l, WM_CLIPBOARDUPDATE, 0, 0);
}

}  // namespace

int OpenClipboard(HWND w) {
    clipboard_owner_destroying = owner_destroying;
    // The same window on the same thread may open again, but opens are not counted: one
    // CloseClipboard ends them all.
    if (is_open && (opener != w || open_thread != GetCurrentThreadId())) return 0;
    is_open = true;
    opener = w;
    open_thread = GetCurrentThreadId();
    return 1;
}

int CloseClipboard() {
    if (!is_open) return 0;
    // The state is cleared before the notices go out, so a viewer can open the clipboard while it
    // handles its message.
    is_open = false;
    opener = 0;
    if (changed) {
        changed = false;
        notify_listeners();
        clipboard_viewers_draw();
    }
    return 1;
}

int EmptyClipboard() {
    if (!is_open) return 0;
    // The old owner is told while its data still exists and before the ownership passes to the
    // opener.
    if (owner && IsWindow(owner)) SendMessageW(owner, WM_DESTROYCLIPBOARD, 0, 0);
    free_all();
    owner = opener;
    sequence++;
    changed = true;
    return 1;
}

HGLOBAL SetClipboardData(unsigned format, HGLOBAL data) {
    if (!is_open && !rendering) return 0;
    if (format == 0) return 0;
    if (entry* e = find(format)) {
        // Setting the handle already stored must not free it, as it stays in use.
        if (e->data != data) release(format, e->data);
        e->data = data;
    } else {
        entries.push_back({format, data});
    }
    // A render fulfils a promise that was counted when it was made, so it is no new change.
    if (!rendering) {
        sequence++;
        changed = true;
    }
    return data ? data : 1;
}

HGLOBAL GetClipboardData(unsigned format) {
    if (!is_open) return 0;
    if (HGLOBAL h = data_of(format)) return h;
    if (!synthesizable(format)) return 0;
    // What is made is kept as the format's own, freed with the rest.
    HGLOBAL made = format == CF_TEXT || format == CF_UNICODETEXT ? convert_text(format) : clipboard_picture_make(format, data_of);
    // Storing it makes the next request find the same handle; the sequence number stays, as the
    // contents are the same.
    if (made) entries.push_back({format, made});
    return made;
}

int IsClipboardFormatAvailable(unsigned format) { return find(format) || synthesizable(format); }

unsigned EnumClipboardFormats(unsigned format) {
    // With only CF_TEXT set the list is 1, 13: asking with 0 gives 1, with 1 gives 13, and with 13
    // gives 0. Formats already set are skipped among the made ones, so none is listed twice for
    // that reason.
    std::vector<unsigned> all;
    for (auto& e : entries) all.push_back(e.format);
    for (unsigned f : MADE_FORMATS)
        if (synthesizable(f) && !find(f)) all.push_back(f);
    if (format == 0) return all.empty() ? 0 : all[0];
    auto it = std::find(all.begin(), all.end(), format);
    return it == all.end() || it + 1 == all.end() ? 0 : *(it + 1);
}

int CountClipboardFormats() {
    int n = int(entries.size());
    for (unsigned f : MADE_FORMATS)
        if (synthesizable(f) && !find(f)) n++;
    return n;
}

unsigned RegisterClipboardFormatW(const char16_t* name) {
    ATOM a = GlobalAddAtomW(name);
    // A name such as "#5" gives an integer atom below 0xC000 and is refused as a format.
    return a >= 0xC000 ? a : 0;
}

int GetClipboardFormatNameW(unsigned format, char16_t* buffer, int size) {
    // The upper bound is tested before the cast to 16 bits, which would turn 0x1C000 into 0xC000.
    if (format < 0xC000 || format > 0xFFFF) return 0;
    return int(GlobalGetAtomNameW(ATOM(format), buffer, size));
}

HWND GetClipboardOwner() { return owner && IsWindow(owner) ? owner : 0; }
uint32_t GetClipboardSequenceNumber() { return sequence; }

int AddClipboardFormatListener(HWND w) {
    if (!IsWindow(w)) return 0;
    if (std::find(listeners.begin(), listeners.end(), w) == listeners.end()) listeners.push_back(w);
    return 1;
}

// The sequence number is not reset and goes on from its last value.
void clipboard_reset() {
    free_all();
    opener = owner = 0;
    is_open = changed = rendering = false;
    listeners.clear();
}
