// Enhanced metafiles: a metafile recording with the frame and description
// it was begun with kept beside it, and the closed file holding both.
#include "gdi_enhmetafile.h"

#include <mutex>
#include <string>
#include <vector>

#include "../handles/handles.h"

namespace {

// Keeps the frame and description of each enhanced recording beside an ordinary metafile DC, and
// joins them when it is closed. CreateEnhMetaFileW adds an entry to a shared list under a mutex;
// CloseEnhMetaFile takes it out, closes the metafile and wraps both in a handle record. The header
// and description readers work on that record until DeleteEnhMetaFile frees it.
struct begun {
    HDC dc;
    RECT frame;
    bool has_frame;
    std::u16string description;
};
// Owns the metafile in records, which is deleted along with it.
struct emf_rec {
    HMETAFILE records;
    RECT frame, bounds;
    std::u16string description;
};

std::mutex lock;
// Allocated and not freed, so no destructor runs on it at program exit.
std::vector<begun>& recordings = *new std::vector<begun>;

emf_rec* emf_of(HENHMETAFILE h) { return static_cast<emf_rec*>(handle_record(h, HK_ENHMETAFILE)); }

}  // namespace

HDC CreateEnhMetaFileW(HDC, const char16_t* file, const RECT* frame, const char16_t* description) {
    if (file) return 0;
    HDC dc = CreateMetaFileW(nullptr);
    if (!dc) return 0;
    std::lock_guard<std::mutex> l(lock);
    recordings.push_back(begun{dc, frame ? *frame : RECT{0, 0, 0, 0}, frame != nullptr,
                               description ? std::u16string(description) : std::u16string()});
    return dc;
}

HENHMETAFILE CloseEnhMetaFile(HDC dc) {
    begun b{};
    bool found = false;
    {
        // The lock covers just the list and is released before the metafile is closed.
        std::lock_guard<std::mutex> l(lock);
        for (size_t i = 0; i < recordings.size(); i++)
            if (recordings[i].dc == dc) {
                b = recordings[i];
                recordings.erase(recordings.begin() + long(i));
                found = true;
                break;
            }
    }
    // An ordinary metafile DC is not in the list and is left open.
    if (!found) return 0;
    HMETAFILE mf = CloseMetaFile(dc);
    if (!mf) return 0;
    auto* e = new emf_rec{mf, b.frame, RECT{0, 0, 0, 0}, b.description};
    gdi_metafile_bounds(mf, &e->bounds);
    // Without a requested frame, the box drawn stands in for it.
    if (!b.has_frame) e->frame = e->bounds;
    HENHMETAFILE h = handle_new(HK_ENHMETAFILE, e);
    // With no handle nobody could free these later, so both are released here.
    if (!h) {
        DeleteMetaFile(mf);
        delete e;
    }
    return h;
}

int DeleteEnhMetaFile(HENHMETAFILE h) {
    emf_rec* e = emf_of(h);
    if (!e) return 0;
    handle_free(h);
    DeleteMetaFile(e->records);
    delete e;
    return 1;
}

unsigned GetEnhMetaFileHeader(HENHMETAFILE h, unsigned size, ENHMETAHEADER* out) {
    emf_rec* e = emf_of(h);
    if (!e) return 0;
    if (!out) return sizeof(ENHMETAHEADER);
    if (size < sizeof(ENHMETAHEADER)) return 0;
    *out = ENHMETAHEADER{EMR_HEADER, sizeof(ENHMETAHEADER), e->bounds, e->frame,
                         e->description.empty() ? 0u : uint32_t(e->description.size() + 1)};
    return sizeof(ENHMETAHEADER);
}

unsigned GetEnhMetaFileDescriptionW(HENHMETAFILE h, unsigned size, char16_t* out) {
    emf_rec* e = emf_of(h);
    if (!e || e->description.empty()) return 0;
    unsigned whole = unsigned(e->description.size() + 1);
    if (!out) return whole;
    unsigned n = size < whole ? size : whole;
    // The terminator is written only if everything fits: "map" needs 4 units, and a size of 2
    // copies "ma" unterminated.
    for (unsigned i = 0; i < n; i++) out[i] = i + 1 < whole ? e->description[i] : 0;
    return n;
}

