// The rich edit control: formatted text, selection, typing, text and RTF
// streams, and the notifications its event mask asks for.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../spooler/spooler.h"
#include "../windows/window_rec.h"
#include "rich_text.h"
#include "view_controls.h"

namespace {

struct rich_state {
    rich_doc doc;
    long anchor = 0, caret = 0;
    long limit = RICHEDIT_DEFAULT_LIMIT;
    uint32_t events = 0;
    bool modified = false;
    char_format insertion;      // what typing takes at the caret
    bool insertion_set = false;  // set by the program for an empty selection
    COLORREF background = 0;
    long target_width = 0;   // twips; lines are not wrapped here, the width is kept
};
// State by window, made at WM_NCCREATE and erased at WM_NCDESTROY. Indexing with [] creates a
// missing entry, so code that must not bring a control into being uses find or count.
std::map<HWND, rich_state> riches;

uint32_t style_of(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)); }
long sel_min(const rich_state& s) { return std::min(s.anchor, s.caret); }
long sel_max(const rich_state& s) { return std::max(s.anchor, s.caret); }
long length(const rich_state& s) { return long(s.doc.text.size()); }

void command(HWND w, unsigned code) { comctl_command(w, code); }

// Repaints in any case, but sends EN_CHANGE only when the program asked for it through the event
// mask. The parent's handler runs inside this call.
void changed(HWND w) {
    InvalidateRect(w, nullptr, 1);
    if (riches[w].events & ENM_CHANGE) command(w, EN_CHANGE);
}

void selection_changed(HWND w) {
    rich_state& s = riches[w];
    // A format set for an empty selection holds only for that caret, so a reported selection
    // change drops it, even when the event mask keeps the parent from being told.
    s.insertion_set = false;
    if (!(s.events & ENM_SELCHANGE)) return;
    SELCHANGE sc{};
    sc.chrg = CHARRANGE{sel_min(s), sel_max(s)};
    sc.seltyp = s.anchor == s.caret ? 0 : 1;
    comctl_notify(w, unsigned(EN_SELCHANGE), &sc.nmhdr);
}

// A negative a collapses the selection at the caret; a negative or too large b means the end of
// the text. In a text of 10 characters, (0, -1) selects 0 to 10 and (-1, 0) selects nothing. a may
// exceed b, which leaves the caret at the front.
void set_selection(HWND w, long a, long b) {
    rich_state& s = riches[w];
    long n = length(s);
    if (a < 0) {  // no selection: the caret stays
        s.anchor = s.caret;
    } else {
        if (b < 0 || b > n) b = n;
        s.anchor = std::min(a, n);
        s.caret = b;
    }
    selection_changed(w);
}

// The format typing takes: the program's for this caret, else the character before it.
char_format insertion_format(const rich_state& s) {
    if (s.insertion_set) return s.insertion;
    long at = sel_min(s);
    // At the very start there is no character before the caret, so the first one lends its format;
    // an empty text falls back to the default.
    if (at > 0) return s.doc.chars[size_t(at - 1)];
    if (!s.doc.chars.empty()) return s.doc.chars[0];
    return s.doc.default_char;
}

// The selection replaced by the user; false when the limit or protection refuses it.
// Whether a change of a to b touches protected text: a character of it, or
// a place inside a protected run.
bool touches_protected(const rich_state& s, long a, long b) {
    auto is = [&](long i) { return i >= 0 && size_t(i) < s.doc.chars.size() && (s.doc.chars[size_t(i)].effects & CFE_PROTECTED); };
    // An insertion counts only between two protected characters. With 2 to 4 protected, typing at
    // 3 touches the run, while typing at 2 or at 5 is at its edge and does not.
    if (a == b) return is(a - 1) && is(a);
    for (long i = a; i < b; i++)
        if (is(i)) return true;
    return false;
}

// A user's change of protected text is put to the parent, which may refuse it.
bool protected_refused(HWND w, unsigned msg, WPARAM wp, long a, long b) {
    // The parent is asked only when it set ENM_PROTECTED and the range touches protected text;
    // otherwise the change goes ahead. A nonzero answer refuses it.
    rich_state& s = riches[w];
    if (!(s.events & ENM_PROTECTED) || !touches_protected(s, a, b)) return false;
    ENPROTECTED p{};
    p.msg = msg, p.wParam = wp, p.chrg = CHARRANGE{a, b};
    return comctl_notify(w, EN_PROTECTED, &p.nmhdr) != 0;
}

bool user_replace(HWND w, const std::u16string& with) {
    if (style_of(w) & ES_READONLY) return false;
    long a = sel_min(riches[w]), b = sel_max(riches[w]);
    // the parent is asked first: what it does may change or end the control
    if (protected_refused(w, with.empty() ? WM_CLEAR : WM_CHAR, with.empty() ? 0 : WPARAM(with[0]), a, b)) return false;
    // The parent's handler has just run, so the window and its state are looked up again before
    // either is used.
    if (!IsWindow(w) || !riches.count(w)) return false;
    rich_state& s = riches[w];
    // The handler may also have moved the selection or changed the text, so the range read before
    // the question no longer counts.
    a = sel_min(s), b = sel_max(s);
    // The limit applies to the length after the change: 10 characters with 3 selected and 1 typed
    // make 8, which a limit of 8 still lets through. A text already over the limit refuses even a
    // deletion that leaves it over.
    if (length(s) - (b - a) + long(with.size()) > s.limit) {
        command(w, EN_MAXTEXT);
        return false;
    }
    // Taken before the replacement, while the character in front of the selection and the
    // program's own format can still be read.
    char_format f = insertion_format(s);
    s.doc.replace(size_t(a), size_t(b), with, f);
    s.anchor = s.caret = a + long(with.size());
    s.modified = true;
    changed(w);
    // This drops the insertion format, but the characters just typed carry it and typing goes on
    // from the character before the caret.
    selection_changed(w);
    return true;
}

// A text as the window gives it: paragraphs end in CR LF.
std::u16string with_crlf(const std::u16string& t) {
    std::u16string out;
    out.reserve(t.size());
    for (char16_t c : t) {
        out += c;
        if (c == u'\r') out += u'\n';
    }
    return out;
}

// Puts in a whole new text in the default character format, with the caret at the start and the
// modified flag clear. The limit, the read-only style and protection are not consulted, as this is
// the program's change and not the user's.
void replace_all(HWND w, const std::u16string& text) {
    rich_state& s = riches[w];
    s.doc.replace(0, s.doc.text.size(), normalise_breaks(text), s.doc.default_char);
    s.anchor = s.caret = 0;
    s.modified = false;
    changed(w);
}

// Hands the bytes over in chunks and moves on by what the callback says it took: if it takes 100
// of a chunk, the next call starts 100 bytes further. An error code is stored in dwError and ends
// the stream; taking nothing ends it without an error.
uint32_t stream_bytes(EDITSTREAM* es, const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        long chunk = long(std::min(bytes.size() - at, RICHEDIT_STREAM_CHUNK)), done = 0;
        uint32_t err = es->pfnCallback(es->dwCookie, reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data() + at)),
                                       chunk, &done);
        if (err) return es->dwError = err, 0;
        if (done <= 0) break;
        at += size_t(done);
    }
    return 1;
}

LRESULT stream_out(HWND w, unsigned format, EDITSTREAM* es) {
    if (!es || !es->pfnCallback) return 0;
    rich_state& s = riches[w];
    es->dwError = 0;
    size_t a = 0, b = s.doc.text.size();
    if (format & SFF_SELECTION) a = size_t(sel_min(s)), b = size_t(sel_max(s));
    std::string bytes;
    LRESULT count;
    if (format & SF_RTF) {
        bytes = rtf_write(s.doc, a, b);
        count = LRESULT(bytes.size());
    } else {
        std::u16string t = with_crlf(s.doc.text.substr(a, b - a));
        // Plain text is counted in UTF-16 units, line feeds included, in both encodings; RTF is
        // counted in bytes. The count is of what was prepared, even if the callback stopped early.
        count = LRESULT(t.size());
        if (format & SF_UNICODE) bytes.assign(reinterpret_cast<const char*>(t.data()), t.size() * 2);
        else
            for (char16_t c : t) bytes += c < 0x100 ? char(c) : '?';
    }
    stream_bytes(es, bytes);
    return count;
}

// Collects the whole stream first and touches the document only after the callback reports its end
// with zero bytes. An error on the way therefore leaves the text as it was.
LRESULT stream_in(HWND w, unsigned format, EDITSTREAM* es) {
    if (!es || !es->pfnCallback) return 0;
    es->dwError = 0;
    std::string bytes;
    uint8_t buf[RICHEDIT_STREAM_CHUNK];
    for (;;) {
        long done = 0;
        uint32_t err = es->pfnCallback(es->dwCookie, buf, long(sizeof buf), &done);
        if (err) {
            es->dwError = err;
            return 0;
        }
        if (done <= 0) break;
        bytes.append(reinterpret_cast<char*>(buf), size_t(done));
    }
    // Looked up after the last callback, so no reference is held while the program's code runs.
    rich_state& s = riches[w];
    rich_doc in;
    // The new document may replace the old one whole, so it must carry the control's defaults or
    // they would be lost.
    in.default_char = s.doc.default_char;
    in.default_para = s.doc.default_para;
    if (format & SF_UNICODE) {
        // Two bytes make a character; an odd last byte is dropped, so 5 bytes give 2 characters.
        std::u16string t(bytes.size() / 2, 0);
        memcpy(t.data(), bytes.data(), t.size() * 2);
        if ((format & SF_RTF) && rtf_is(t)) rtf_read(t, &in);
        else in.replace(0, 0, normalise_breaks(t), in.default_char);
    } else {
        std::u16string t(bytes.begin(), bytes.end());
        // Where char is signed, the copy above turns the byte 0xE9 into 0xFFE9. Going through
        // uint8_t gives 0x00E9.
        for (size_t i = 0; i < t.size(); i++) t[i] = char16_t(uint8_t(bytes[i]));
        if ((format & SF_RTF) && rtf_is(t)) rtf_read(t, &in);
        else in.replace(0, 0, normalise_breaks(t), in.default_char);
    }
    if (format & SFF_SELECTION) {
        long a = sel_min(s);
        s.doc.insert_doc(size_t(a), size_t(sel_max(s)), in);
        // The caret goes behind what was inserted, counted in the document's own characters, where
        // a paragraph end is a single CR.
        s.anchor = s.caret = a + long(in.text.size());
    } else {
        s.doc = in;
        s.anchor = s.caret = 0;
        s.modified = false;
    }
    changed(w);
    return LRESULT(in.text.size());
}

LRESULT set_char_format(HWND w, unsigned how, const CHARFORMAT2W* f) {
    // The shorter record ends where wWeight begins, so that is the least size accepted.
    if (!f || f->cbSize < offsetof(CHARFORMAT2W, wWeight)) return 0;
    rich_state& s = riches[w];
    if (how & SCF_ALL) {
        for (char_format& c : s.doc.chars) format_apply(&c, *f);
        format_apply(&s.doc.default_char, *f);
    } else if (how & SCF_SELECTION) {
        long a = sel_min(s), b = sel_max(s);
        // An empty selection grows to the word around it, a word being characters above the space.
        // In "one two" a caret at 5 gives 4 to 7. Between two spaces nothing grows and the format
        // is kept for typing.
        if (how & SCF_WORD && a == b) {
            while (a > 0 && s.doc.text[size_t(a - 1)] > u' ') a--;
            while (b < length(s) && s.doc.text[size_t(b)] > u' ') b++;
        }
        if (a == b) {
            // Starts from what typing would take now, so the record changes only the attributes in
            // its mask and a second call adds to the first.
            s.insertion = insertion_format(s);
            format_apply(&s.insertion, *f);
            s.insertion_set = true;
            return 1;
        }
        for (long i = a; i < b; i++) format_apply(&s.doc.chars[size_t(i)], *f);
    } else {
        format_apply(&s.doc.default_char, *f);
        // the default is what an empty control shows and types
        if (s.doc.text.empty()) s.insertion_set = false;
    }
    InvalidateRect(w, nullptr, 1);
    return 1;
}

LRESULT get_char_format(HWND w, unsigned how, CHARFORMAT2W* f) {
    if (!f || f->cbSize < offsetof(CHARFORMAT2W, wWeight)) return 0;
    rich_state& s = riches[w];
    long a = sel_min(s), b = sel_max(s);
    uint32_t mask = CFM_KEPT;
    char_format first;
    if (how == SCF_DEFAULT) first = s.doc.default_char;
    else if (a == b) first = insertion_format(s);
    else {
        first = s.doc.chars[size_t(a)];
        // Comparing with the first character is enough: a bit survives only if every other
        // character agrees with it, and then they agree with each other. Attributes that differ
        // keep the first character's value in the record but lose their mask bit.
        for (long i = a + 1; i < b; i++) mask &= format_agreement(first, s.doc.chars[size_t(i)]);
    }
    format_fill(first, mask, f);
    return LRESULT(mask);
}

LRESULT set_para_format(HWND w, const PARAFORMAT2* p) {
    if (!p || p->cbSize < offsetof(PARAFORMAT2, dySpaceBefore)) return 0;
    // An alignment out of range refuses the whole record, before any paragraph has been changed.
    if (p->dwMask & PFM_ALIGNMENT && (p->wAlignment < PFA_LEFT || p->wAlignment > PFA_JUSTIFY)) return 0;
    rich_state& s = riches[w];
    // An empty selection gives the same paragraph twice, so the caret's paragraph is still
    // formatted.
    size_t first = s.doc.para_of(size_t(sel_min(s))), last = s.doc.para_of(size_t(sel_max(s)));
    for (size_t k = first; k <= last; k++) para_apply(&s.doc.paras[k], *p);
    InvalidateRect(w, nullptr, 1);
    return 1;
}

LRESULT get_para_format(HWND w, PARAFORMAT2* p) {
    if (!p || p->cbSize < offsetof(PARAFORMAT2, dySpaceBefore)) return 0;
    rich_state& s = riches[w];
    size_t first = s.doc.para_of(size_t(sel_min(s))), last = s.doc.para_of(size_t(sel_max(s)));
    uint32_t mask = PFM_KEPT;
    // The loop starts at the second paragraph, so with just one selected the mask stays full.
    for (size_t k = first + 1; k <= last; k++) mask &= para_agreement(s.doc.paras[first], s.doc.paras[k]);
    para_fill(s.doc.paras[first], mask, p);
    return LRESULT(mask);
}

// A page of the text from chrg.cpMin: whole lines one font height apart,
// at least one a page (lines are not wrapped); drawn when asked.
LRESULT format_range(HWND w, bool render, const FORMATRANGE* f) {
    if (!f) return 0;
    const std::u16string& t = riches[w].doc.text;
    long size = long(t.size());
    // A negative cpMax, or one past the text, means the end of the text.
    long end = f->chrg.cpMax < 0 || f->chrg.cpMax > size ? size : f->chrg.cpMax;
    long at = std::max(0L, f->chrg.cpMin);
    int dpi_x = 0, dpi_y = 0, pw, ph, mx, my;
    // Printer contexts known to the spooler report their own resolution; for others the device is
    // asked.
    if (!spooler_dc_metrics(f->hdc, &dpi_x, &dpi_y, &pw, &ph, &mx, &my))
        dpi_x = GetDeviceCaps(f->hdc, LOGPIXELSX), dpi_y = GetDeviceCaps(f->hdc, LOGPIXELSY);
    constexpr int TWIPS = 1440;   // twips an inch
    // The rectangle comes in twips: 1440 of them at 600 dots an inch are 600 pixels.
    int left = f->rc.left * dpi_x / TWIPS, top = f->rc.top * dpi_y / TWIPS, bottom = f->rc.bottom * dpi_y / TWIPS;
    SIZE cell{0, 0};
    GetTextExtentPoint32W(f->hdc, u"W", 1, &cell);
    // A height of at least 1 keeps y growing even if the measured cell is empty.
    int line = std::max(1, int(cell.cy));
    for (int y = top; at < end; y += line) {
        // The first line is exempt, so a page lower than one line still moves forward and a caller
        // printing page by page comes to an end. With top 0, bottom 100 and lines of 30, three
        // lines fit, as a fourth would reach 120.
        if (y > top && y + line > bottom) break;
        long eol = at;
        while (eol < end && t[size_t(eol)] != u'\r') eol++;
        if (render) TextOutW(f->hdc, left, y, t.data() + at, int(eol - at));
        at = eol < end ? eol + 1 : eol;
    }
    // The position where the next page starts. It is worked out the same way with render off, so a
    // caller can measure before drawing.
    return at;
}

// There is one entry more than there are CRs: "ab\rcd" gives 0 and 3, and an empty text gives a
// single 0. Callers rely on the list never being empty.
std::vector<long> line_starts(const std::u16string& t) {
    std::vector<long> out{0};
    for (size_t i = 0; i < t.size(); i++)
        if (t[i] == u'\r') out.push_back(long(i + 1));
    return out;
}

long line_of(const std::u16string& t, long at) {
    auto starts = line_starts(t);
    return long(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1);
}

void move_caret(HWND w, long to, bool extend) {
    rich_state& s = riches[w];
    // Callers pass caret - 1 or caret + 1 unchecked; clamping here stops them at both ends of the
    // text.
    s.caret = std::clamp(to, 0L, length(s));
    if (!extend) s.anchor = s.caret;
    selection_changed(w);
}

LRESULT key_down(HWND w, WPARAM vk) {
    rich_state& s = riches[w];
    bool shift = GetKeyState(VK_SHIFT) < 0;
    auto starts = line_starts(s.doc.text);
    long line = line_of(s.doc.text, s.caret);
    // The end of a line is the place before its CR, one less than the next start; the last line
    // ends with the text.
    long line_end = size_t(line + 1) < starts.size() ? starts[size_t(line + 1)] - 1 : length(s);
    switch (int(vk)) {
        case VK_LEFT: move_caret(w, s.caret - 1, shift); break;
        case VK_RIGHT: move_caret(w, s.caret + 1, shift); break;
        case VK_HOME: move_caret(w, starts[size_t(line)], shift); break;
        case VK_END: move_caret(w, line_end, shift); break;
        case VK_UP: case VK_DOWN: {
            long to = vk == VK_UP ? std::max(0L, line - 1) : std::min(line + 1, long(starts.size()) - 1);
            long col = s.caret - starts[size_t(line)];
            long to_end = size_t(to + 1) < starts.size() ? starts[size_t(to + 1)] - 1 : length(s);
            // The column is kept as far as the target line is long. In "abcd\rxy" going down from
            // 4 lands on 7, the end of the text, and going back up then starts from column 2.
            move_caret(w, std::min(starts[size_t(to)] + col, to_end), shift);
            break;
        }
        case VK_DELETE:
            if (s.anchor == s.caret) {
                if (s.caret >= length(s)) break;
                // With nothing selected, the next character is selected first, so that Delete
                // passes the same checks in user_replace as any other edit.
                s.anchor = s.caret + 1;
            }
            user_replace(w, u"");
            break;
        default: return DefWindowProcW(w, WM_KEYDOWN, vk, 0);
    }
    return 0;
}

LRESULT typed(HWND w, char16_t ch) {
    rich_state& s = riches[w];
    if (ch == 8) {
        if (s.anchor == s.caret) {
            if (!s.caret) return 0;
            s.anchor = s.caret - 1;
        }
        user_replace(w, u"");
        return 0;
    }
    if (ch == u'\r') {
        // A single-line control swallows Enter without changing anything.
        if (style_of(w) & ES_MULTILINE) user_replace(w, u"\r");
        return 0;
    }
    // Other control characters, such as those Ctrl with a letter sends, do not enter the text; tab
    // does.
    if (ch < 32 && ch != u'\t') return 0;
    user_replace(w, std::u16string(1, ch));
    return 0;
}

// Counts in fixed cells 8 pixels wide and 16 high, and goes to the nearest gap between characters:
// x = 11 gives column 1 and x = 12 gives column 2. A point past the end of a line gives its end.
long char_at_point(HWND w, LPARAM lp) {
    rich_state& s = riches[w];
    // The halves are sign-extended because a captured mouse can be left of or above the window;
    // such points fall on the first column or line.
    int x = int16_t(lp & 0xFFFF), y = int16_t((lp >> 16) & 0xFFFF);
    auto starts = line_starts(s.doc.text);
    long line = std::clamp(long(y / 16), 0L, long(starts.size()) - 1);
    long end = size_t(line + 1) < starts.size() ? starts[size_t(line + 1)] - 1 : length(s);
    return std::min(starts[size_t(line)] + long(std::max(0, (x + 4) / 8)), end);
}

LRESULT rich_messages(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NCCREATE: {
            riches[w] = rich_state{};
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            // Values below 0x10000 are resource ordinals, not pointers, and must not be read as
            // text.
            if (cs && cs->lpszName && uintptr_t(cs->lpszName) >= 0x10000 && *cs->lpszName) {
                rich_state& s = riches[w];
                s.doc.replace(0, 0, normalise_breaks(cs->lpszName), s.doc.default_char);
            }
            break;
        }
        case WM_NCDESTROY: riches.erase(w); break;
        case WM_SETTEXT:
            replace_all(w, lp ? reinterpret_cast<const char16_t*>(lp) : u"");
            return 1;
        case WM_GETTEXT: {
            if (!wp || !lp) return 0;
            std::u16string t = with_crlf(riches[w].doc.text);
            // wp counts the terminator too: room for 4 takes 3 characters and a zero. The result
            // leaves the zero out.
            size_t n = std::min(t.size(), size_t(wp) - 1);
            memcpy(reinterpret_cast<char16_t*>(lp), t.data(), n * 2);
            reinterpret_cast<char16_t*>(lp)[n] = 0;
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: return LRESULT(with_crlf(riches[w].doc.text).size());
        case EM_GETTEXTLENGTHEX: {
            auto* g = reinterpret_cast<const GETTEXTLENGTHEX*>(wp);
            const std::u16string& t = riches[w].doc.text;
            return g && (g->flags & GTL_USECRLF) ? LRESULT(with_crlf(t).size()) : LRESULT(t.size());
        }
        case EM_GETTEXTEX: {
            auto* g = reinterpret_cast<const GETTEXTEX*>(wp);
            if (!g || !lp || g->cb < 2) return 0;
            std::u16string t = riches[w].doc.text;
            if (g->flags & GT_USECRLF) t = with_crlf(t);
            // cb is in bytes, so 10 of them hold 4 characters and the terminator.
            size_t n = std::min(t.size(), size_t(g->cb / 2) - 1);
            memcpy(reinterpret_cast<char16_t*>(lp), t.data(), n * 2);
            reinterpret_cast<char16_t*>(lp)[n] = 0;
            return LRESULT(n);
        }
        case EM_SETTEXTEX: {
            auto* st = reinterpret_cast<const SETTEXTEX*>(wp);
            const char16_t* text = lp ? reinterpret_cast<const char16_t*>(lp) : u"";
            rich_state& s = riches[w];
            rich_doc in;
            in.default_char = s.doc.default_char;
            in.default_para = s.doc.default_para;
            std::u16string t = text;
            if (rtf_is(t)) rtf_read(t, &in);
            else in.replace(0, 0, normalise_breaks(t), insertion_format(s));
            if (st && (st->flags & ST_SELECTION)) {
                long a = sel_min(s);
                s.doc.insert_doc(size_t(a), size_t(sel_max(s)), in);
                s.anchor = s.caret = a + long(in.text.size());
            } else {
                s.doc = in;
                s.anchor = s.caret = 0;
                s.modified = false;
            }
            changed(w);
            return 1;
        }
        case EM_GETSEL: {
            rich_state& s = riches[w];
            if (wp) *reinterpret_cast<uint32_t*>(wp) = uint32_t(sel_min(s));
            if (lp) *reinterpret_cast<uint32_t*>(lp) = uint32_t(sel_max(s));
            // The packed result has 16 bits for each end, so larger positions are cut to 0xFFFF;
            // the pointers receive them in full.
            return LRESULT(MAKELPARAM(int(std::min(sel_min(s), 0xFFFFL)), int(std::min(sel_max(s), 0xFFFFL))));
        }
        // Going through int keeps a 32-bit -1 negative even where it arrives zero-extended in a
        // 64-bit parameter.
        case EM_SETSEL: set_selection(w, long(int(wp)), long(int(lp))); return 0;
        case EM_EXGETSEL: {
            auto* r = reinterpret_cast<CHARRANGE*>(lp);
            if (r) *r = CHARRANGE{sel_min(riches[w]), sel_max(riches[w])};
            return 0;
        }
        case EM_EXSETSEL: {
            auto* r = reinterpret_cast<const CHARRANGE*>(lp);
            if (!r) return 0;
            set_selection(w, r->cpMin, r->cpMax);
            return sel_max(riches[w]);
        }
        case EM_REPLACESEL: {
            rich_state& s = riches[w];
            long a = sel_min(s);
            std::u16string t = normalise_breaks(lp ? reinterpret_cast<const char16_t*>(lp) : u"");
            // The program's replacement goes straight to the document, without the read-only,
            // limit and protection checks of user_replace.
            s.doc.replace(size_t(a), size_t(sel_max(s)), t, insertion_format(s));
            s.anchor = s.caret = a + long(t.size());
            s.modified = true;
            changed(w);
            return 0;
        }
        case EM_FORMATRANGE: return format_range(w, wp != 0, reinterpret_cast<const FORMATRANGE*>(lp));
        case EM_GETTEXTRANGE: {
            auto* r = reinterpret_cast<TEXTRANGEW*>(lp);
            rich_state& s = riches[w];
            if (!r || !r->lpstrText) return 0;
            long a = std::clamp(r->chrg.cpMin, 0L, length(s));
            // The caller's buffer must hold b - a characters and a terminator; a negative cpMax
            // asks for everything from cpMin on.
            long b = r->chrg.cpMax < 0 ? length(s) : std::clamp(r->chrg.cpMax, a, length(s));
            memcpy(r->lpstrText, s.doc.text.data() + a, size_t(b - a) * 2);
            r->lpstrText[b - a] = 0;
            return b - a;
        }
        case EM_SETCHARFORMAT: return set_char_format(w, unsigned(wp), reinterpret_cast<const CHARFORMAT2W*>(lp));
        case EM_GETCHARFORMAT: return get_char_format(w, unsigned(wp), reinterpret_cast<CHARFORMAT2W*>(lp));
        case EM_SETPARAFORMAT: return set_para_format(w, reinterpret_cast<const PARAFORMAT2*>(lp));
        case EM_GETPARAFORMAT: return get_para_format(w, reinterpret_cast<PARAFORMAT2*>(lp));
        case EM_STREAMOUT: return stream_out(w, unsigned(wp), reinterpret_cast<EDITSTREAM*>(lp));
        case EM_STREAMIN: return stream_in(w, unsigned(wp), reinterpret_cast<EDITSTREAM*>(lp));
        case EM_SETTARGETDEVICE: riches[w].target_width = long(lp); return 1;
        case EM_SETEVENTMASK: {
            uint32_t old = riches[w].events;
            riches[w].events = uint32_t(lp);
            return LRESULT(old);
        }
        case EM_GETEVENTMASK: return LRESULT(riches[w].events);
        // Zero restores the default limit. A lower limit does not shorten text already there; it
        // is checked when the user edits.
        case EM_EXLIMITTEXT: riches[w].limit = lp ? long(lp) : RICHEDIT_DEFAULT_LIMIT; return 0;
        case EM_LIMITTEXT: riches[w].limit = wp ? long(wp) : RICHEDIT_DEFAULT_LIMIT; return 0;
        case EM_GETLIMITTEXT: return riches[w].limit;
        case EM_SETBKGNDCOLOR: {
            COLORREF old = riches[w].background;
            riches[w].background = wp ? GetSysColor(COLOR_WINDOW) : COLORREF(lp);
            InvalidateRect(w, nullptr, 1);
            return LRESULT(old);
        }
        case EM_GETMODIFY: return riches[w].modified;
        case EM_SETMODIFY: riches[w].modified = wp != 0; return 0;
        case EM_SETREADONLY: {
            intptr_t st = GetWindowLongPtrW(w, GWL_STYLE);
            // Read-only lives in the window style alone, where user_replace looks it up at each
            // edit.
            SetWindowLongPtrW(w, GWL_STYLE, wp ? st | ES_READONLY : st & ~intptr_t(ES_READONLY));
            return 1;
        }
        case EM_GETLINECOUNT: return LRESULT(line_starts(riches[w].doc.text).size());
        case EM_EXLINEFROMCHAR: return line_of(riches[w].doc.text, long(lp));
        case EM_LINEFROMCHAR: return line_of(riches[w].doc.text, intptr_t(wp) == -1 ? riches[w].caret : long(wp));
        case EM_LINEINDEX: {
            auto starts = line_starts(riches[w].doc.text);
            if (intptr_t(wp) == -1) return starts[size_t(line_of(riches[w].doc.text, riches[w].caret))];
            // A line past the last one gives -1, while the parameter -1 asks for the caret's own
            // line.
            return wp < starts.size() ? starts[wp] : -1;
        }
        case EM_CANUNDO: case EM_CANPASTE: return 0;
        case EM_SCROLLCARET: return 0;
        case WM_CHAR: return typed(w, char16_t(wp));
        case WM_KEYDOWN: return key_down(w, wp);
        case WM_CLEAR: case WM_CUT:
            if (riches[w].anchor != riches[w].caret) user_replace(w, u"");
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(w);
            move_caret(w, char_at_point(w, lp), GetKeyState(VK_SHIFT) < 0);
            // With the capture held, dragging goes on extending the selection outside the window
            // until the button is released.
            SetCapture(w);
            return 0;
        case WM_MOUSEMOVE:
            if (GetCapture() == w) move_caret(w, char_at_point(w, lp), true);
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == w) ReleaseCapture();
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
                   ((style_of(w) & ES_MULTILINE) ? DLGC_WANTALLKEYS : 0);
        case WM_SETFOCUS: command(w, EN_SETFOCUS); return 0;
        case WM_KILLFOCUS: command(w, EN_KILLFOCUS); return 0;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

// The window's own text follows the control's, for those who read it there.
// Input that moved the selection or changed the text is told as an edit's is.
LRESULT rich_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    bool input = edit_selection_input_hook && (msg == WM_CHAR || msg == WM_KEYDOWN || msg == WM_LBUTTONDOWN ||
                                                msg == WM_MOUSEMOVE || msg == WM_CUT || msg == WM_CLEAR);
    long anchor = 0, caret = 0;
    size_t length = 0;
    if (auto it = riches.find(w); input && it != riches.end())
        anchor = it->second.anchor, caret = it->second.caret, length = it->second.doc.text.size();
    else input = false;
    LRESULT r = rich_messages(w, msg, wp, lp);
    // Looked up afresh: after WM_NCDESTROY, or if a parent's handler ended the control, there is
    // nothing left to mirror or report.
    auto it = riches.find(w);
    if (it == riches.end()) return r;
    if (window_rec* rec = window_of(w)) rec->text = with_crlf(it->second.doc.text);
    const rich_state& s = it->second;
    // The length catches edits that leave the selection as it was, such as Delete, which removes
    // the next character while the caret stays at 2. WM_CHAR is told even if it changed nothing.
    if (input && (s.anchor != anchor || s.caret != caret || s.doc.text.size() != length || msg == WM_CHAR) &&
        edit_selection_input_hook)
        edit_selection_input_hook(w);
    return r;
}

}  // namespace

WNDPROC richedit_class_proc() { return rich_proc; }

// Uses find, so asking about a window that is not a rich edit gives 0 and creates no state for it.
int rich_edit_target_width(HWND w) {
    auto it = riches.find(w);
    return it == riches.end() ? 0 : int(it->second.target_width);
}
