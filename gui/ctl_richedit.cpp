// RichEdit objects: RTFText, CharFormat, WordFormat and ParaFormat through
// the control, and FileRead and FileWrite of RTF files.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "ctl_views.h"
#include "coords.h"
#include "error.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "rtf_print_request.h"
#include "../platform/comctl/view_controls.h"
#include "utf8form.h"

namespace {

// Shared by two paths: rtf_in fills it for text_in to read, and rich_edit_get uses it to widen
// outgoing RTF. Each use overwrites what the last one left.
std::u16string scratch;      // a text being moved
std::string bytes;           // RTF bytes going out
// Filled by the two parse functions and sent to the control by rich_edit_synced. rich_edit_check
// fills them too, merely to validate, so their contents count only straight after a parse.
CHARFORMAT2W char_record;    // the records the values fill
PARAFORMAT2 para_record;

// The mask bit says that a record speaks about the effect at all; the effect bit says whether it
// is on.
struct effect_name {
    const char* name;
    uint32_t mask, effect;
};
const effect_name EFFECTS[] = {
    {"AutoColour", CFM_COLOR, CFE_AUTOCOLOR}, {"Bold", CFM_BOLD, CFE_BOLD},
    {"Italic", CFM_ITALIC, CFE_ITALIC},       {"Strikeout", CFM_STRIKEOUT, CFE_STRIKEOUT},
    {"Underline", CFM_UNDERLINE, CFE_UNDERLINE}, {"Protected", CFM_PROTECTED, CFE_PROTECTED},
};
// Runs parallel to ALIGNMENT_CODES, so both must keep the same order. Both spellings of centre are
// accepted, but reading back takes the first match and so gives "Centre".
const char* const ALIGNMENTS[] = {"Left", "Right", "Centre", "Center"};
const uint16_t ALIGNMENT_CODES[] = {PFA_LEFT, PFA_RIGHT, PFA_CENTER, PFA_CENTER};

// The id is looked up on the first call and kept for later ones, as in the two functions below.
int ids_file() {
    static int id = gui_property_id(u"File");
    return id;
}
int ids_word_format() {
    static int id = gui_property_id(u"WordFormat");
    return id;
}
int ids_page_width() {
    static int id = gui_property_id(u"PageWidth");
    return id;
}

// PageWidth: the control lays its lines out for that width in twips on its own device.
void page_width_apply(HWND w, word v) {
    // A value that gives no integer leaves the control's layout as it was.
    bool ok;
    int64_t twips = gui_int_of(v, &ok);
    if (!ok) return;
    HDC dc = GetDC(w);
    // The width is in twips, 1440 to the inch, so 8640 lays lines out six inches wide.
    SendMessageW(w, EM_SETTARGETDEVICE, WPARAM(dc), LPARAM(twips));
    if (dc) ReleaseDC(w, dc);
}

// Lowers ASCII capitals alone. Any character above 127 becomes 0x7F, which is in none of the names
// compared here, so it can't match by losing its high bits.
char fold(char32_t c) { return c >= U'A' && c <= U'Z' ? char(c + 32) : c < 128 ? char(c) : '\x7f'; }

// The text is counted and the name ends in NUL.
bool same_folded(const char32_t* t, uint64_t n, const char* name) {
    uint64_t k = 0;
    for (; k < n && name[k]; k++)
        if (fold(t[k]) != fold(char32_t(name[k]))) return false;
    // Both must end together: against "Bold", "Bol" stops with a letter of the name left and
    // "Bolder" with k at 4 and n at 6, so both fail.
    return k == n && !name[k];
}

// In a format value an empty item means "leave this as it is": the parsers skip it and its mask
// bit stays clear.
bool empty_item(word v) { return is_pocket_word(v) && pocket_element_count(as_pocket(v)) == 0; }

// One effect name, with "~" before it for removal, into the record.
void effect(word v) {
    if (!gui_is_text(v)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    static char32_t t[64];
    uint64_t n = pocket_element_count(as_pocket(v)) < 64 ? gui_text(v, t, 64) : 64;
    uint64_t a = 0;
    // Blanks and tildes may be mixed before the name. Each tilde flips the flag, so "~Bold" takes
    // bold off and "~~Bold" puts it on.
    bool removal = false;
    while (a < n && (t[a] == U' ' || t[a] == U'~')) removal ^= t[a++] == U'~';
    // Cutting at 15 can't turn a longer text into a match, as the longest name, "AutoColour", has
    // 10 characters.
    uint64_t len = std::min<uint64_t>(n - a, 15);
    if (!len) return;
    for (const effect_name& e : EFFECTS)
        if (same_folded(t + a, len, e.name)) {
            // The mask bit is set for removal as well; without it the control would ignore the
            // cleared effect bit.
            char_record.dwMask |= e.mask;
            char_record.dwEffects = removal ? char_record.dwEffects & ~e.effect : char_record.dwEffects | e.effect;
            return;
        }
    signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
}

// For settings that must be exactly one integer; anything else is a domain error.
int64_t one_int(word v) {
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    if (!ok || gui_count(v) != 1) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    return x;
}

// A value of up to n items; a simple text is one item.
uint64_t items_of(word v, uint64_t most) {
    // This lets a plain 'Bold' stand for a whole format whose first item is that text; item_of
    // makes the same exception.
    if (gui_is_text(v)) return 1;
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY)
        signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    if (pocket_rank(as_pocket(v)) > 1) signal_error(ERR_RANK, 0, 0, "qwind1", __LINE__);
    uint64_t n = pocket_element_count(as_pocket(v));
    // Too many items is an error, but too few is not: the settings left off the end are simply not
    // changed.
    if (n > most) signal_error(ERR_LENGTH, 0, 0, "qwind1", __LINE__);
    return n;
}
// The index is ignored for a simple text, which is right only because items_of gives a count of 1
// for it.
word item_of(word v, uint64_t i) { return gui_is_text(v) ? v : gui_items(v)[i]; }

// The items are, in order, effects, face name, height, colour and offset. Each one present sets
// its own mask bit, and the control changes just the attributes in the mask. A bad item signals an
// error with the record half filled, so nothing may use the record after that.
void parse_char_format(word v) {
    memset(&char_record, 0, sizeof char_record);
    // The control tells by the size which form of the structure it is given, so it must be set
    // again after the memset.
    char_record.cbSize = sizeof char_record;
    uint64_t n = items_of(v, 5);
    for (uint64_t i = 0; i < n; i++) {
        word item = item_of(v, i);
        if (empty_item(item)) continue;
        switch (i) {
            case 0:
                if (is_pocket_word(item) && pocket_kind_of(as_pocket(item)) == KIND_NESTED_ARRAY) {
                    // A nested item is a list of effect names that add up in the record; if one
                    // name occurs twice, the later one decides on or off.
                    for (uint64_t k = 0; k < pocket_element_count(as_pocket(item)); k++) effect(gui_items(item)[k]);
                } else {
                    effect(item);
                }
                break;
            case 1: {
                if (!gui_is_text(item)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
                static char32_t t[32];
                uint64_t k = gui_text(item, t, 32);
                // Longer names are cut to 31 characters and shorter ones filled up with zeros. The
                // last place keeps the zero from the memset, so the name is always ended.
                for (uint64_t j = 0; j < 31; j++) char_record.szFaceName[j] = j < k ? char16_t(t[j]) : 0;
                char_record.dwMask |= CFM_FACE;
                break;
            }
            case 2:
                char_record.yHeight = int32_t(one_int(item));
                char_record.dwMask |= CFM_SIZE;
                break;
            case 3: {
                char_record.dwMask |= CFM_COLOR;
                // A single -1 asks for the automatic colour. The count is tested first because
                // one_int signals an error for a triple.
                if (gui_count(item) == 1 && one_int(item) == -1) {
                    char_record.dwEffects |= CFE_AUTOCOLOR;
                    break;
                }
                if (gui_count(item) != 3 || !view_whole_numbers(item, 0)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
                unsigned rgb[3];
                for (uint64_t j = 0; j < 3; j++) {
                    double x = gui_num_at(item, j);
                    if (x > 255) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
                    rgb[j] = unsigned(x);
                }
                // The first item may have set AutoColour. With that bit still on, the control
                // would ignore the colour given here.
                char_record.dwEffects &= ~CFE_AUTOCOLOR;
                // Red is the lowest byte: 255 128 0 gives 255 + 128 * 256 = 33023.
                char_record.crTextColor = COLORREF(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16));
                break;
            }
            default:
                char_record.yOffset = int32_t(one_int(item));
                char_record.dwMask |= CFM_OFFSET;
                break;
        }
    }
}

// The items are, in order, alignment, start indent, right indent, offset, numbering and tab stops.
// The mask works as in parse_char_format, and para_format_value returns the same order.
void parse_para_format(word v) {
    memset(&para_record, 0, sizeof para_record);
    para_record.cbSize = sizeof para_record;
    uint64_t n = items_of(v, 6);
    for (uint64_t i = 0; i < n; i++) {
        word item = item_of(v, i);
        if (empty_item(item)) continue;
        switch (i) {
            case 0: {
                if (!gui_is_text(item)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
                static char32_t t[16];
                // A text of 16 or more characters isn't fetched. Its length is given as 16, longer
                // than any alignment name, so it matches none and is refused.
                uint64_t k = pocket_element_count(as_pocket(item)) < 16 ? gui_text(item, t, 16) : 16;
                int found = -1;
                for (int a = 0; a < 4 && found < 0; a++)
                    if (same_folded(t, k, ALIGNMENTS[a])) found = a;
                if (found < 0) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
                para_record.wAlignment = ALIGNMENT_CODES[found];
                para_record.dwMask |= PFM_ALIGNMENT;
                break;
            }
            case 1: para_record.dxStartIndent = int32_t(one_int(item)), para_record.dwMask |= PFM_STARTINDENT; break;
            case 2: para_record.dxRightIndent = int32_t(one_int(item)), para_record.dwMask |= PFM_RIGHTINDENT; break;
            case 3: para_record.dxOffset = int32_t(one_int(item)), para_record.dwMask |= PFM_OFFSET; break;
            case 4: para_record.wNumbering = uint16_t(one_int(item)), para_record.dwMask |= PFM_NUMBERING; break;
            default: {
                if (!view_whole_numbers(item, INT32_MIN)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
                uint64_t k = gui_count(item);
                // This must come before the copy below, since rgxTabs has room for just
                // MAX_TAB_STOPS entries.
                if (k > MAX_TAB_STOPS) signal_error(ERR_LIMIT, 0, 0, "qwind1", __LINE__);
                para_record.cTabCount = int16_t(k);
                for (uint64_t j = 0; j < k; j++) para_record.rgxTabs[j] = int16_t(gui_num_at(item, j));
                para_record.dwMask |= PFM_TABSTOPS;
                break;
            }
        }
    }
}

// Streams: the cookie is the place in `bytes` or a file descriptor.
size_t stream_at = 0;
// Called repeatedly by the control during EM_STREAMOUT, each time with the next piece. It appends,
// so `bytes` must be cleared before a stream starts.
uint32_t bytes_out(uintptr_t, uint8_t* b, long n, long* done) {
    bytes.append(reinterpret_cast<char*>(b), size_t(n));
    *done = n;
    return 0;
}
uint32_t text_in(uintptr_t, uint8_t* b, long n, long* done) {
    // stream_at and the sizes count bytes, two to a UTF-16 unit. A text of 5 units has 10 bytes:
    // with a buffer of 8 the calls give 8, then 2, then 0, and the 0 ends the stream.
    size_t left = scratch.size() * 2 - stream_at, k = std::min(size_t(n), left);
    memcpy(b, reinterpret_cast<const char*>(scratch.data()) + stream_at, k);
    stream_at += k;
    *done = long(k);
    return 0;
}
uint32_t file_out(uintptr_t fd, uint8_t* b, long n, long* done) {
    ssize_t k = write(int(fd), b, size_t(n));
    // A result other than 0 stops the stream and ends up in dwError, where file_write and
    // file_read look for it.
    if (k < 0) return 1;
    *done = long(k);
    return 0;
}
uint32_t file_in(uintptr_t fd, uint8_t* b, long n, long* done) {
    // At the end of the file read gives 0, which the control takes as the end of the stream.
    ssize_t k = read(int(fd), b, size_t(n));
    if (k < 0) return 1;
    *done = long(k);
    return 0;
}

void rtf_in(HWND w, word v) {
    if (!v || !gui_is_text(v)) return;
    uint64_t len = 0;
    // The converted text belongs to this function, which copies it to `scratch` and frees it
    // before streaming starts.
    char16_t* t = gui_text16_alloc(v, &len);
    scratch.assign(t ? t : u"", t ? len : 0);
    free(t);
    // the whole text goes in as UTF-16: characters above 0xFF are no bytes to cut at
    stream_at = 0;
    // The cookie is 0 because text_in finds its data in `scratch` and `stream_at`. SendMessageW
    // returns after the last callback, so both need to hold only until then.
    EDITSTREAM es{0, 0, text_in};
    SendMessageW(w, EM_STREAMIN, SF_RTF | SF_UNICODE, LPARAM(&es));
    InvalidateRect(w, nullptr, 1);
}

// The file named by the File value, with ".RTF" added when its last part
// has none (".DLL" for a File of two items, whose first is the name).
bool file_name(int n, std::string* out, bool* added) {
    // An unknown property id is treated like a File that was never set: there is no name, and both
    // callers answer 0.
    word v = ids_file() >= 0 ? gui_other_value(n, ids_file()) : 0;
    const char* extension = ".RTF";
    if (v && is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY &&
        pocket_element_count(as_pocket(v)) == 2)
        v = gui_items(v)[0], extension = ".DLL";
    if (!v || !gui_is_text(v)) return false;
    uint64_t len = 0;
    char16_t* t = gui_text16_alloc(v, &len);
    out->clear();
    bool named = true;
    for (uint64_t i = 0; t && i < len && named;) {
        // a pair is one character; a lone surrogate would name another file
        uint32_t c = utf16_next(t, len, &i);
        // One character takes at most four bytes in UTF-8.
        char b[4];
        named = utf8_scalar(c);
        if (named) out->append(b, utf8_encode_char(c, b));
    }
    free(t);
    if (!named || out->empty()) return false;
    // The scan goes back to the last dot or path separator. "docs.old/letter" stops behind the
    // slash and becomes "docs.old/letter.RTF", while "letter.txt" stops behind its dot and stays
    // as it is. A name ending in a dot also counts as having an extension.
    size_t k = out->size();
    while (k && (*out)[k - 1] != '.' && (*out)[k - 1] != '/' && (*out)[k - 1] != ':' && (*out)[k - 1] != '\\') k--;
    *added = !k || (*out)[k - 1] != '.';
    if (*added) *out += extension;
    return true;
}

std::string path_scratch;

// Gives 1 when the whole stream was written and the file closed without error, otherwise 0.
// Failures are reported by this number and not signalled.
int64_t file_write(int n, HWND w) {
    bool added;
    if (!file_name(n, &path_scratch, &added)) return 0;
    // An existing file is emptied on opening. The mode 0666 is narrowed by the process's umask.
    int fd = open(path_scratch.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return 0;
    EDITSTREAM es{uintptr_t(fd), 0, file_out};
    SendMessageW(w, EM_STREAMOUT, SF_RTF, LPARAM(&es));
    // close stands first so that it runs even after a stream error; its own result counts because
    // a write failure may show up only there.
    bool ok = close(fd) == 0 && !es.dwError;
    return ok ? 1 : 0;
}

int64_t file_read(int n, HWND w) {
    bool added;
    if (!file_name(n, &path_scratch, &added)) return 0;
    int fd = open(path_scratch.c_str(), O_RDONLY | O_CLOEXEC);
    // `added` ensures that the last three characters are RTF or DLL, so setting bit 0x20 lowers
    // them: 'R' (0x52) becomes 'r' (0x72). file_write makes no such second try and creates the
    // name in capitals.
    if (fd < 0 && added) {
        // a name given without extension is tried with it in lower case
        for (size_t i = path_scratch.size() - 3; i < path_scratch.size(); i++)
            path_scratch[i] = char(path_scratch[i] | 0x20);
        fd = open(path_scratch.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return 0;
    EDITSTREAM es{uintptr_t(fd), 0, file_in};
    SendMessageW(w, EM_STREAMIN, SF_RTF, LPARAM(&es));
    close(fd);
    InvalidateRect(w, nullptr, 1);
    return es.dwError ? 0 : 1;
}

// Builds the five items in the order parse_char_format takes them, from the control's current
// selection and not from the stored property.
pocket* char_format_value(HWND w) {
    CHARFORMAT2W f{};
    f.cbSize = sizeof f;
    SendMessageW(w, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&f));
    temps_node out, names;
    temps_push(&out, pocket_alloc(ET_NESTED, 1, 5));
    // Every cell gets a counted placeholder first, because the loops below release a cell's old
    // content before they store the new one.
    for (int i = 0; i < 5; i++) gui_items(out.pocket)[i] = as_word(add_ref(shared_zero()));
    int on = 0;
    // For a selection the mask holds just the attributes that are the same throughout, so an
    // effect is listed only if the whole selection has it.
    for (const effect_name& e : EFFECTS) on += (f.dwEffects & e.effect) && (f.dwMask & e.mask) ? 1 : 0;
    // With no effect on, the list still has one item, an empty text.
    temps_push(&names, pocket_alloc(ET_NESTED, 1, uint64_t(on ? on : 1)));
    for (int i = 0; i < (on ? on : 1); i++) gui_items(names.pocket)[i] = as_word(add_ref(shared_empty_char()));
    int k = 0;
    for (const effect_name& e : EFFECTS) {
        if (!((f.dwEffects & e.effect) && (f.dwMask & e.mask))) continue;
        char16_t name[16];
        size_t j = 0;
        for (; e.name[j]; j++) name[j] = char16_t(e.name[j]);
        name[j] = 0;
        pocket* t = gui_text_value(name);
        word* cell = &gui_items(names.pocket)[k++];
        release_slot(cell);
        *cell = as_word(t);
    }
    // Popped in the reverse order of the pushes; the list then moves into the first cell without
    // another reference being taken.
    temps_pop(&names);
    word* first = &gui_items(out.pocket)[0];
    release_slot(first);
    *first = names.pocket;   // held by the result from here on
    for (int i = 1; i < 5; i++) {
        pocket* part;
        // A selection of several faces has no CFM_FACE bit and gives an empty text.
        if (i == 1) part = (f.dwMask & CFM_FACE) ? gui_text_value(f.szFaceName) : add_ref(shared_empty_char());
        else if (i == 2) part = int_scalar_from_i64(f.yHeight);
        else if (i == 3 && (f.dwEffects & CFE_AUTOCOLOR)) part = int_scalar_from_i64(0);
        else if (i == 3) {
            part = pocket_alloc_unsqueezable(ET_INT32, 1, 3);
            int32_t* d = static_cast<int32_t*>(pocket_data(part));
            // Undoes the packing in parse_char_format: 33023 gives 255 128 0.
            d[0] = int32_t(f.crTextColor & 0xFF), d[1] = int32_t((f.crTextColor >> 8) & 0xFF),
            d[2] = int32_t((f.crTextColor >> 16) & 0xFF);
        } else part = int_scalar_from_i64(f.yOffset);
        word* cell = &gui_items(out.pocket)[i];
        release_slot(cell);
        *cell = as_word(part);
    }
    temps_pop(&out);
    return as_pocket(out.pocket);
}

pocket* para_format_value(HWND w) {
    PARAFORMAT2 p{};
    p.cbSize = sizeof p;
    SendMessageW(w, EM_GETPARAFORMAT, 0, LPARAM(&p));
    temps_node out;
    temps_push(&out, pocket_alloc(ET_NESTED, 1, 6));
    for (int i = 0; i < 6; i++) gui_items(out.pocket)[i] = as_word(add_ref(shared_zero()));
    for (int i = 0; i < 6; i++) {
        pocket* v;
        if (i == 0) {
            // Stays the answer for an alignment that has no entry in the table, such as justified
            // text.
            const char* name = "Left";
            for (int a = 0; a < 4; a++)
                if (ALIGNMENT_CODES[a] == p.wAlignment) {
                    name = ALIGNMENTS[a];
                    break;
                }
            char16_t t[8];
            size_t j = 0;
            for (; name[j]; j++) t[j] = char16_t(name[j]);
            t[j] = 0;
            v = gui_text_value(t);
        } else if (i == 5) {
            // A negative count from the control is taken as 0; the copying loop then does nothing
            // either.
            v = pocket_alloc_unsqueezable(ET_INT32, 1, uint64_t(std::max<int16_t>(p.cTabCount, 0)));
            for (int j = 0; j < p.cTabCount; j++) static_cast<int32_t*>(pocket_data(v))[j] = p.rgxTabs[j];
        } else {
            int64_t x = i == 1 ? p.dxStartIndent : i == 2 ? p.dxRightIndent : i == 3 ? p.dxOffset : p.wNumbering;
            v = int_scalar_from_i64(x);
        }
        word* cell = &gui_items(out.pocket)[i];
        release_slot(cell);
        *cell = as_word(v);
    }
    temps_pop(&out);
    return as_pocket(out.pocket);
}

}  // namespace

namespace {
constexpr uint64_t FILE_NAME_CHARS = 260;   // the longest name a File may hold

// A name: characters of rank at most 1, not too long to be a file's, and
// without a NUL (which would end it early and name another file).
bool file_name_valid(word v) {
    // The length is tested before the characters are fetched, so the buffer below holds the whole
    // name.
    if (!gui_is_text(v) || pocket_rank(as_pocket(v)) > 1 || gui_count(v) > FILE_NAME_CHARS) return false;
    char32_t t[FILE_NAME_CHARS + 1];
    uint64_t n = gui_text(v, t, FILE_NAME_CHARS + 1);
    for (uint64_t i = 0; i < n; i++)
        if (!t[i]) return false;
    return true;
}
}  // namespace

// Checks a value by running the same parsers that later apply it, so whatever passes here can be
// parsed again in rich_edit_synced. It reports by signalling an error and sends nothing to the
// control.
void rich_edit_check(int id, word v) {
    const view_ids& ids = view_prop_ids();
    if (id == ids.char_format || id == ids_word_format()) parse_char_format(v);
    else if (id == ids.para_format) parse_para_format(v);
    else if (id == ids.rtf_text && !gui_is_text(v)) signal_error(ERR_DOMAIN, 0, 0, "riched", __LINE__);
    else if (id == ids_file()) {
        // a name, or a library's name and its resource's
        bool pair = is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY &&
                    pocket_rank(as_pocket(v)) == 1 && gui_count(v) == 2;
        if (pair ? !file_name_valid(gui_items(v)[0]) || !file_name_valid(gui_items(v)[1]) : !file_name_valid(v))
            signal_error(ERR_DOMAIN, 0, 0, "riched", __LINE__);
    }
    else if (id == ids_page_width()) {
        bool ok;
        gui_int_of(v, &ok);
        if (!ok || gui_is_text(v) || gui_count(v) != 1) signal_error(ERR_DOMAIN, 0, 0, "riched", __LINE__);
    }
}

// Brings a new window up to date with the properties set before it existed; rich_edit_synced skips
// those with no value.
void rich_edit_made(int n, HWND w) {
    // A rich edit control sends change and protected-text notifications only when its event mask
    // asks for them.
    SendMessageW(w, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_PROTECTED);
    const view_ids& ids = view_prop_ids();
    // The text goes first: streaming it in replaces the content together with its formatting, and
    // would undo formats applied earlier.
    if (word v = gui_other_value(n, ids.rtf_text)) rtf_in(w, v);
    rich_edit_synced(n, w, ids.char_format);
    rich_edit_synced(n, w, ids_word_format());
    rich_edit_synced(n, w, ids.para_format);
    rich_edit_synced(n, w, ids_page_width());
}

void rich_edit_synced(int n, HWND w, int id) {
    const view_ids& ids = view_prop_ids();
    word v = gui_other_value(n, id);
    if (!v) return;
    if (id == ids.rtf_text) rtf_in(w, v);
    else if (id == ids_page_width()) page_width_apply(w, v);
    else if (id == ids.char_format || id == ids_word_format()) {
        // The value is parsed again here because the record is shared and may hold what a check or
        // another object left in it.
        parse_char_format(v);
        // WordFormat differs from CharFormat only by SCF_WORD, which extends the change to the
        // whole word at the selection.
        SendMessageW(w, EM_SETCHARFORMAT, id == ids.char_format ? SCF_SELECTION : SCF_SELECTION | SCF_WORD,
                     LPARAM(&char_record));
    } else if (id == ids.para_format) {
        parse_para_format(v);
        SendMessageW(w, EM_SETPARAFORMAT, 0, LPARAM(&para_record));
    }
}

// These properties are read from the live control, so they include what the user has typed or
// changed. Without a window, or for another id, the result is nullptr.
pocket* rich_edit_get(int n, int id) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return nullptr;
    const view_ids& ids = view_prop_ids();
    if (id == ids.rtf_text) {
        // bytes_out appends, so text from an earlier read would otherwise come first.
        bytes.clear();
        EDITSTREAM es{0, 0, bytes_out};
        SendMessageW(w, EM_STREAMOUT, SF_RTF, LPARAM(&es));
        if (es.dwError || bytes.empty()) return add_ref(shared_empty_char());
        // Each byte becomes one UTF-16 unit; no decoding is needed, as RTF spells out other
        // characters in ASCII escapes.
        scratch.assign(bytes.begin(), bytes.end());
        return gui_text_value(scratch.c_str());
    }
    if (id == ids.char_format || id == ids_word_format()) return char_format_value(w);
    if (id == ids.para_format) return para_format_value(w);
    return nullptr;
}

// Event 461 prints, 460 sets up printing, 90 reads the file and 91 writes it. `handled` is set
// only for these, and only when there is a window; otherwise it is left alone and the result is
// nullptr.
pocket* rich_edit_method(int n, int event, word message, int* handled) {
    HWND w = HWND(gui_window_handle(n));
    if (w && event == 461) {
        *handled = 1;
        // rich_edit_print takes the printer, range, copies and collation from message items 2 to
        // 5. It returns 1 or signals a domain error, so no 0 comes back from here.
        return int_scalar_from_i64(rich_edit_print(n, w, message));
    }
    if (w && event == 460) {
        *handled = 1;
        return rich_edit_print_setup(n, w, message);
    }
    if (!w || (event != 90 && event != 91)) return nullptr;
    *handled = 1;
    return int_scalar_from_i64(event == 90 ? file_read(n, w) : file_write(n, w));
}
