// File names of image objects and the loaders and writer behind File,
// FileRead and FileWrite. Nothing here signals: the callers turn the codes
// into errors.
#include "image_files.h"
#include "resource_loaders.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gui_model.h"
#include "startup.h"
#include "../platform/imaging/bmp_file.h"
#include "../platform/imaging/codec.h"
#include "../platform/imaging/scaler.h"
#include "../platform/windows/winapi.h"
#include "utf8form.h"

namespace {

// A File value becomes a file name, and the name picks how the bytes are read or written. The
// loader, the byte reader and the writer all start with resolve and then with_extension; the
// loader and writer next take a kind from the extended name with image_file_kind. The loader hands
// the bytes to a decoder chosen by class and kind, and the pictures reach the caller through an
// icon_picture. Nothing is kept between calls.
constexpr int GC_BITMAP = 25, GC_ICON = 26, GC_CURSOR = 27, GC_METAFILE = 32;
// The first limit counts characters, the second the bytes of the UTF-8 name. A name of 100
// three-byte characters is accepted, but at 300 bytes it gets no default extension.
constexpr size_t NAME_MAX_CHARS = 255, EXTEND_BELOW = 250;
constexpr size_t FILE_READ_MAX = size_t(1) << 30;   // tuned: the largest picture file read

// Appends to out, so the caller passes an empty string; on false it may already hold the
// characters before the refused one.
bool text_of(word v, std::string* out) {
    if (!gui_is_text(v) || pocket_rank(as_pocket(v)) > 1 || gui_count(v) > NAME_MAX_CHARS) return false;
    char32_t t[NAME_MAX_CHARS + 1];
    uint64_t n = gui_text(v, t, NAME_MAX_CHARS + 1);
    for (uint64_t i = 0; i < n; i++) {
        // a character with no UTF-8 form would name another file
        if (!utf8_scalar(t[i])) return false;
        char b[4];
        out->append(b, utf8_encode_char(t[i], b));
    }
    return true;
}

struct file_ref {
    std::string name;
    bool pair = false;       // (library, resource)
    std::string resource;
};

bool resolve(word file, file_ref* f) {
    if (gui_is_text(file)) return text_of(file, &f->name);
    if (!is_pocket_word(file) || pocket_kind_of(as_pocket(file)) != KIND_NESTED_ARRAY || gui_count(file) != 2)
        return false;
    f->pair = true;
    // The result is not looked at: a resource item that is no usable text still leaves a valid
    // pair, and the library name alone decides what resolve returns.
    text_of(gui_items(file)[1], &f->resource);
    return text_of(gui_items(file)[0], &f->name);
}

// A bitmap resource of the program (or of the resource library) by name.
int bitmap_resource(const std::string& name, bool premultiply, icon_picture* out) {
    // UTF-16 never takes more units than UTF-8 takes bytes, so this buffer is large enough; the
    // resize then cuts it to the units written.
    std::u16string wide(name.size() + 1, u'\0');
    wide.resize(utf8_to_utf16_lossless(name.data(), name.size(), wide.data(), wide.size()));
    if (wide.empty()) return -3;
    out->colour = load_themed_bitmap(wide.c_str(), 0, premultiply);
    return out->colour ? 1 : -3;
}

// A dot counts only after the last separator: "C:\a.b\pic" has no extension, while "pic." has one
// and so gets no default.
bool has_extension(const std::string& s) {
    size_t cut = s.find_last_of("\\/:");
    size_t dot = s.find_last_of('.');
    return dot != std::string::npos && (cut == std::string::npos || dot > cut);
}

const char* default_extension(int cls, bool pair) {
    if (pair) return ".DLL";
    switch (cls) {
        case GC_BITMAP: return ".BMP";
        case GC_ICON: return ".ICO";
        case GC_CURSOR: return ".CUR";
        case GC_METAFILE: return ".WMF";
        default: return "";
    }
}

// The name with its default extension; *lower the same in lower case, tried
// when the first is not found.
std::string with_extension(const std::string& s, int cls, bool pair, std::string* lower) {
    lower->clear();
    // An early return leaves lower empty, which tells open_named that there is no second name to
    // try. Otherwise only the added part differs in case: "Pic" gives "Pic.BMP" and "Pic.bmp".
    if (s.empty() || has_extension(s) || s.size() >= EXTEND_BELOW) return s;
    std::string ext = default_extension(cls, pair);
    *lower = s;
    for (char c : ext) lower->push_back(char(c >= 'A' && c <= 'Z' ? c + 32 : c));
    return s + ext;
}

// The whole file; false when it cannot be opened or read.
bool read_all(const std::string& name, std::vector<uint8_t>* out) {
    FILE* f = fopen(name.c_str(), "rb");
    if (!f) return false;
    bool ok = fseek(f, 0, SEEK_END) == 0;
    long size = ok ? ftell(f) : -1;
    // The size is tested before it is used for the resize, since a failed ftell gives -1, which
    // would become a huge size_t.
    ok = ok && size >= 0 && size_t(size) <= FILE_READ_MAX && fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out->resize(size_t(size));
        ok = fread(out->data(), 1, out->size(), f) == out->size();
    }
    fclose(f);
    return ok;
}

bool open_named(const std::string& name, const std::string& lower, std::vector<uint8_t>* bytes, std::string* used) {
    if (read_all(name, bytes)) return *used = name, true;
    if (!lower.empty() && read_all(lower, bytes)) return *used = lower, true;
    return false;
}

// Kind 10 passes on the code of bmp_read, and premultiply has no effect there; it matters only to
// the kinds that go through the codec. Icon files and programs give -3, every other kind -1.
int bitmap_load(int kind, const std::vector<uint8_t>& bytes, bool premultiply, icon_picture* out) {
    switch (kind) {
        case 10: return bmp_read(bytes.data(), bytes.size(), &out->colour);
        case 4: case 12: case 13:
            out->colour = dib_from_image_bytes(bytes.data(), bytes.size(), premultiply);
            return out->colour ? 1 : -3;
        case 6: case 8: return -3;
        default: return -1;
    }
}

// A decoded picture made an icon of the size asked for, without a mask.
int icon_from_image(const std::vector<uint8_t>& bytes, int w, int h, icon_picture* out) {
    HGLOBAL d = dib_from_image_bytes(bytes.data(), bytes.size(), false);
    if (!d) return -3;
    // Without both sizes the picture stays as decoded. Scaling yields a second block, so the first
    // is unlocked and freed whether or not the scaling worked.
    if (w > 0 && h > 0) {
        HGLOBAL s = dib_scale(static_cast<uint8_t*>(GlobalLock(d)), GlobalSize(d), w, h);
        GlobalUnlock(d);
        GlobalFree(d);
        if (!s) return -3;
        d = s;
    }
    out->colour = d;
    return 0;
}

}  // namespace


int image_file_kind(const char* name) {
    std::string s = name;
    if (s.empty()) return 9;
    size_t dot = s.find_last_of('.');
    if (dot == std::string::npos) return 1;
    std::string e;
    // Taken from the last dot of the whole string, folders included: "C:\a.exe\pic" yields
    // ".EXE\PIC", which matches no row and so gives 1.
    for (size_t i = dot; i < s.size(); i++) e.push_back(char(s[i] >= 'a' && s[i] <= 'z' ? s[i] - 32 : s[i]));
    struct row {
        const char* ext;
        int kind;
    };
    static const row rows[] = {{".EXE", 8}, {".DLL", 2}, {".OCX", 3}, {".PNG", 4}, {".JPG", 12}, {".JPEG", 12},
                               {".GIF", 13}, {".AVI", 5}, {".ICO", 6}, {".CUR", 7}, {".ANI", 7}, {".BMP", 10},
                               {".WMF", 11}};
    for (const row& r : rows)
        if (e == r.ext) return r.kind;
    return 1;
}

// Tests only the form of the value; no file is looked for.
bool image_file_value_valid(word file) {
    file_ref f;
    return resolve(file, &f);
}

int image_file_load(int cls, word file, bool premultiply, int load_w, int load_h, icon_picture* out) {
    *out = icon_picture{};
    file_ref f;
    if (!resolve(file, &f)) return -1;
    // lower has to be declared before name, because the call that initialises name writes to it.
    std::string lower, name = with_extension(f.name, cls, f.pair, &lower);
    // The kind comes from the extended name, so "pic" for a Bitmap becomes "pic.BMP" and kind 10.
    int kind = image_file_kind(name.c_str());
    // libraries of resources are not opened here; an empty name is the
    // program's own resource (a bitmap: icons and cursors have no pictures there)
    if (kind == 9) return f.pair && cls == GC_BITMAP ? bitmap_resource(f.resource, premultiply, out) : -3;
    if (f.pair || kind == 2 || kind == 3) return -1;
    std::vector<uint8_t> bytes;
    std::string used;
    if (!open_named(name, lower, &bytes, &used)) return -1;
    int r;
    if (cls == GC_BITMAP) {
        r = bitmap_load(kind, bytes, premultiply, out);
    } else if (cls == GC_ICON) {
        // Only load_w is compared. Both sizes are then zeroed, so a picture that is not an icon
        // file keeps its natural size.
        bool large = load_w == ICON_LOAD_LARGE;
        if (large) load_w = load_h = 0;
        // the large icon is the system icon size's, when the file has one
        if (large && (kind == 1 || kind == 6 || kind == 8))
            load_w = GetSystemMetrics(SM_CXICON), load_h = GetSystemMetrics(SM_CYICON);
        switch (kind) {
            case 1: case 6: case 8: r = icon_file_read(bytes.data(), bytes.size(), load_w, load_h, out); break;
            case 4: case 12: case 13: r = icon_from_image(bytes, load_w, load_h, out); break;
            default: r = -1; break;
        }
        // A loaded icon reports 0 whichever reader made it, as icon_from_image does already.
        if (r == 1) r = 0;
    } else {
        // cursors: .CUR files and the first frame of .ANI files
        if (kind != 7) return -1;
        r = bytes.size() >= 4 && !memcmp(bytes.data(), "RIFF", 4) ? ani_file_read(bytes.data(), bytes.size(), out)
                                                                   : icon_file_read(bytes.data(), bytes.size(), 0, 0, out);
    }
    // A reader may have filled part of out before it failed, so the caller has nothing to free
    // after a negative result from one.
    if (r < 0) icon_picture_free(out);
    return r;
}

// The kind is not examined, so the bytes come back whatever the extension says. Pairs and empty
// names are refused before any file is opened.
int image_file_bytes(int cls, word file, std::vector<uint8_t>* out) {
    file_ref f;
    if (!resolve(file, &f) || f.pair) return -1;
    std::string lower, name = with_extension(f.name, cls, false, &lower), used;
    return !name.empty() && open_named(name, lower, out, &used) ? 1 : -1;
}

int image_file_write(int cls, word file, const uint8_t* bytes, uint64_t n) {
    file_ref f;
    if (!resolve(file, &f) || f.pair) return 2;
    std::string lower, name = with_extension(f.name, cls, false, &lower);
    // Any class other than Bitmap, Icon and Cursor is held to the metafile kind, 11.
    int own = cls == GC_BITMAP ? 10 : cls == GC_ICON ? 6 : cls == GC_CURSOR ? 7 : 11;
    int kind = image_file_kind(name.c_str());
    // Kind 7 covers .CUR and .ANI alike, so the kind alone cannot turn away a cursor name ending
    // in .ANI or .ani.
    if (kind != own || (cls == GC_CURSOR && name.size() >= 4 &&
                        (name.compare(name.size() - 4, 4, ".ANI") == 0 || name.compare(name.size() - 4, 4, ".ani") == 0)))
        return 1;
    // Opening for writing empties an existing file, so the kind has to be settled first.
    FILE* fp = fopen(name.c_str(), "wb");
    if (!fp) return 2;
    bool ok = fwrite(bytes, 1, size_t(n), fp) == size_t(n);
    // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
    // write. fclose stands left of the && so that it runs even after a short write.
    ok = fclose(fp) == 0 && ok;
    return ok ? 0 : 2;
}
