// The Printer class: PName, the printing properties kept in a DEVMODE per
// object, DevCaps, the driver's lists, and Print, NewPage and Abort on the
// document that drawing opens. The spooler of the platform layer prints.
#include "printer_object.h"

#include <cstring>
#include <string>
#include <vector>

#include "error.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "root.h"
#include "status.h"
#include "../platform/dialogs/questions.h"
#include "../platform/spooler/spooler.h"

namespace {

constexpr int GC_PRINTER = 24;
constexpr int32_t MSG_TEXT = 37;   // "%ls": the message as given
enum : int { ID_PNAME = 7, ID_DEVCAPS = 37, ID_PRINTLIST = 154, ID_ORIENTATION = 198, ID_COPIES = 199,
             ID_PRINTRANGE = 200, ID_COLLATE = 201, ID_PAPERSIZE = 202, ID_PAPERSIZES = 203, ID_PAPERSOURCE = 204,
             ID_PAPERSOURCES = 205, ID_COLORMODE = 206, ID_RESOLUTION = 207, ID_RESOLUTIONS = 208, ID_DUPLEX = 209 };
enum : int { EV_PRINT = 100, EV_SETUP = 101, EV_NEWPAGE = 102, EV_ABORT = 103 };
const int STAGED[] = {ID_PNAME, ID_ORIENTATION, ID_COPIES, ID_PRINTRANGE, ID_COLLATE, ID_PAPERSIZE, ID_PAPERSOURCE,
                      ID_COLORMODE, ID_RESOLUTION, ID_DUPLEX};
constexpr int STAGED_COUNT = sizeof STAGED / sizeof STAGED[0];

struct print_range {
    int16_t kind = -1;   // -1 not set, 0 All, 1 Selection, 2 Pages
    int32_t first = 0, last = 0, fourth = 0;
};

struct printer_slot {
    int32_t serial = 0;
    bool live = false;
    DEVMODEW dm{};
    HDC dc = 0;
    int job = 0;
    print_range range;
    std::string device, port;
};
std::vector<printer_slot> slots;
printer_slot made;
word staged[STAGED_COUNT];
bool given[STAGED_COUNT];

const char* const ORIENTATIONS[] = {"Portrait", "Landscape"};
const char* const RESOLUTIONS[] = {"Draft", "Low", "Medium", "High"};
const char* const DUPLEXES[] = {"Simplex", "Vertical", "Horizontal"};
const char* const RANGES[] = {"All", "Selection", "Pages"};

int staged_index(int id) {
    for (int i = 0; i < STAGED_COUNT; i++)
        if (STAGED[i] == id) return i;
    return -1;
}

// The value's characters as narrow text (what is no text gives false).
bool narrow(word v, char* out, size_t cap) {
    if (!gui_is_text(v) || pocket_rank(as_pocket(v)) > 1 || gui_count(v) >= cap) return false;
    char32_t t[340];
    uint64_t n = gui_text(v, t, 340);
    for (uint64_t i = 0; i < n; i++) out[i] = t[i] < 128 ? char(t[i]) : '?';
    out[n] = 0;
    return true;
}

bool same_folded(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if ((*a | 32) != (*b | 32)) return false;
    return !*a && !*b;
}

// Whole-name match without regard to case: the index, or -1.
int name_index(const char* const* names, int n, word v) {
    char t[64];
    if (!narrow(v, t, sizeof t)) return -1;
    for (int i = 0; i < n; i++)
        if (same_folded(names[i], t)) return i;
    return -1;
}

[[noreturn]] void value_error(const char16_t* what, word v) {
    char t[300] = "";
    narrow(v, t, sizeof t);
    char16_t msg[400];
    size_t k = 0;
    for (; what[k]; k++) msg[k] = what[k];
    for (size_t i = 0; t[i] && k < 399; i++) msg[k++] = char16_t(uint8_t(t[i]));
    msg[k] = 0;
    signal_error(ERR_DOMAIN, MSG_TEXT, 0, "qwind1", __LINE__, msg);
}

bool pair_of(word v, int* a, int* b) {
    if (!is_pocket_word(v) || gui_count(v) != 2 || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY ||
        !(element_type_table[pocket_type(as_pocket(v))].class_bits & ETC_NUMERIC))
        return false;
    *a = int(gui_num_at(v, 0));
    *b = int(gui_num_at(v, 1));
    return true;
}

int64_t int_of(word v) {
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    if (!ok) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    return x;
}

// A paper by name: one whose name is the given name (without regard to
// case) first, else the first whose name begins the given name.
int paper_by_name(word v) {
    char t[128];
    if (!narrow(v, t, sizeof t)) return 0;
    for (const spooler_paper& p : spooler_papers())
        if (same_folded(p.name, t)) return p.number;
    for (const spooler_paper& p : spooler_papers()) {
        size_t k = strlen(p.name);
        if (strlen(t) >= k && !strncasecmp(p.name, t, k)) return p.number;
    }
    return 0;
}

bool split_pname(word v, std::string* device, std::string* port) {
    char t[340];
    if (!narrow(v, t, sizeof t)) return false;
    std::string s = t;
    if (s.empty()) {
        std::vector<spooler_printer> all = spooler_printers();
        if (all.empty()) return false;
        *device = all[0].name, *port = all[0].port;
        return true;
    }
    size_t comma = s.find(',');
    if (comma == std::string::npos) {
        status_printf2("Invalid PName value: %.320s", t);
        return false;
    }
    *device = s.substr(0, comma);
    size_t next = s.find(',', comma + 1);
    *port = s.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    return true;
}

// The staged values (held) written into a DEVMODE; the print range apart.
void apply(const temps_node* h, DEVMODEW* dm, print_range* range, bool creation) {
    if (word v = h[staged_index(ID_ORIENTATION)].pocket) {
        int i = name_index(ORIENTATIONS, 2, v);
        if (i < 0) value_error(u"Invalid orientation type: ", v);
        dm->dmOrientation = int16_t(i + 1), dm->dmFields |= DM_ORIENTATION;
    }
    if (word v = h[staged_index(ID_COPIES)].pocket) {
        int64_t c = int_of(v);
        if (c != -1) dm->dmCopies = int16_t(c), dm->dmFields |= DM_COPIES;
    }
    if (word v = h[staged_index(ID_COLLATE)].pocket) {
        int64_t c = int_of(v);
        if (c != -1) dm->dmCollate = int16_t(c), dm->dmFields |= DM_COLLATE;
    }
    if (word v = h[staged_index(ID_COLORMODE)].pocket) {
        int64_t c = int_of(v);
        if (c != -1) dm->dmColor = int16_t(c ? 2 : 1), dm->dmFields |= DM_COLOR;
    }
    if (word v = h[staged_index(ID_DUPLEX)].pocket) {
        int i = name_index(DUPLEXES, 3, v);
        if (i < 0) value_error(u"Invalid duplex mode: ", v);
        dm->dmDuplex = int16_t(i + 1), dm->dmFields |= DM_DUPLEX;
    }
    if (word v = h[staged_index(ID_RESOLUTION)].pocket) {
        int x, y, i = name_index(RESOLUTIONS, 4, v);
        if (i >= 0) {
            dm->dmPrintQuality = int16_t(-(i + 1)), dm->dmFields |= DM_PRINTQUALITY;
        } else if (pair_of(v, &x, &y)) {
            if (x) {
                dm->dmPrintQuality = int16_t(x), dm->dmYResolution = int16_t(y > 0 ? y : x);
                dm->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
            }
        } else {
            value_error(u"Invalid printer resolution: ", v);
        }
    }
    if (word v = h[staged_index(ID_PAPERSOURCE)].pocket) {
        char t[64];
        int bin = 0;
        if (narrow(v, t, sizeof t))
            for (const spooler_bin& b : spooler_bins())
                if (!bin && !strncasecmp(b.name, t, strlen(b.name)) && strlen(t) >= strlen(b.name)) bin = b.number;
        if (!bin) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
        dm->dmDefaultSource = int16_t(bin), dm->dmFields |= DM_DEFAULTSOURCE;
    }
    if (word v = h[staged_index(ID_PAPERSIZE)].pocket) {
        int length, width;
        if (pair_of(v, &length, &width)) {
            bool known = false;
            for (const spooler_paper& p : spooler_papers()) known |= p.length == length && p.width == width;
            if (!known) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
            // by size: the length and width, no paper number; the paper-size
            // bit only at creation
            dm->dmPaperSize = 0, dm->dmPaperLength = int16_t(length), dm->dmPaperWidth = int16_t(width);
            dm->dmFields = (dm->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~(creation ? 0u : DM_PAPERSIZE);
            if (creation) dm->dmFields |= DM_PAPERSIZE;
        } else {
            int number = paper_by_name(v);
            if (!number) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
            dm->dmPaperSize = int16_t(number), dm->dmFields |= DM_PAPERSIZE;
        }
    }
    if (word v = h[staged_index(ID_PRINTRANGE)].pocket) {
        print_range r;
        int i = name_index(RANGES, 3, v);
        if (i == 0 || i == 1) {
            r.kind = int16_t(i);
        } else if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY && gui_count(v) >= 3 &&
                   gui_count(v) <= 4 && name_index(RANGES, 3, gui_items(v)[0]) == 2) {
            r.kind = 2;
            r.first = int32_t(int_of(gui_items(v)[1]));
            r.last = int32_t(int_of(gui_items(v)[2]));
            r.fourth = gui_count(v) == 4 ? int32_t(int_of(gui_items(v)[3])) : 65535;
        } else {
            signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
        }
        *range = r;
    }
}

void end_document(printer_slot* s) {
    if (!s->job) return;
    EndPage(s->dc);
    EndDoc(s->dc);
    s->job = 0;
}

bool make_dc(printer_slot* s) {
    s->dc = spooler_create_dc(s->device, s->port, s->dm);
    s->job = 0;
    return s->dc != 0;
}

void recreate(printer_slot* s) {
    end_document(s);
    if (s->dc) spooler_delete_dc(s->dc);
    s->dc = 0;
    make_dc(s);
}

printer_slot* slot_of(int n) {
    int32_t* h = gui_head(n);
    if (!h || n < 1 || size_t(n) >= slots.size()) return nullptr;
    printer_slot* s = &slots[size_t(n)];
    return s->live && s->serial == h[H_SERIAL] ? s : nullptr;
}

void stage(int id, word v) {
    if (id < 0) {
        for (int i = 0; i < STAGED_COUNT; i++) staged[i] = 0, given[i] = false;
        return;
    }
    int i = staged_index(id);
    if (i >= 0) staged[i] = v, given[i] = true;
}

void commit(int n) {
    temps_node h[STAGED_COUNT];
    for (int i = 0; i < STAGED_COUNT; i++)
        temps_push(&h[i], given[i] && is_pocket_word(staged[i]) ? add_ref(as_pocket(staged[i])) : nullptr);
    printer_slot* s = n ? slot_of(n) : nullptr;
    if (n && !s) {
        for (int i = STAGED_COUNT - 1; i >= 0; i--) temps_pop(&h[i]);
        for (int i = 0; i < STAGED_COUNT; i++) release_slot(&h[i].pocket);
        return;
    }
    printer_slot next = s ? *s : printer_slot{};
    if (!s) next.dm = spooler_default_devmode();
    if (word v = h[staged_index(ID_PNAME)].pocket) {
        if (!split_pname(v, &next.device, &next.port)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    } else if (!s) {
        static const char16_t none[1] = {0};
        pocket* e = gui_text_value(none);
        word w = as_word(e);
        bool ok = split_pname(w, &next.device, &next.port);
        release_slot(&w);
        if (!ok) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
    }
    apply(h, &next.dm, &next.range, !s);
    for (int i = STAGED_COUNT - 1; i >= 0; i--) temps_pop(&h[i]);
    for (int i = 0; i < STAGED_COUNT; i++) release_slot(&h[i].pocket);
    if (!s) {
        // creation: the device context now, so that a printer that cannot be made leaves nothing
        if (!make_dc(&next)) signal_error(ERR_DOMAIN, 0, 0, "qwind1", __LINE__);
        made = next;
        return;
    }
    bool only_range = true;
    for (int i = 0; i < STAGED_COUNT; i++) only_range &= !given[i] || STAGED[i] == ID_PRINTRANGE;
    bool name_changed = given[staged_index(ID_PNAME)];
    *s = next;
    if (!only_range || name_changed) recreate(s);
}

void created(int n) {
    if (size_t(n) >= slots.size()) slots.resize(size_t(n) + 1);
    printer_slot& s = slots[size_t(n)];
    if (s.dc) spooler_delete_dc(s.dc);
    s = made;
    s.serial = gui_head(n)[H_SERIAL];
    s.live = true;
    made = printer_slot{};
}

void destroyed(int n) {
    if (n > 0 && size_t(n) < slots.size()) {
        printer_slot& s = slots[size_t(n)];
        end_document(&s);
        if (s.dc) spooler_delete_dc(s.dc);
        s = printer_slot{};
    }
}

pocket* text(const char* s) {
    char16_t w[128];
    size_t k = 0;
    for (; s[k] && k < 127; k++) w[k] = char16_t(uint8_t(s[k]));
    w[k] = 0;
    return gui_text_value(w);
}

pocket* nested(uint64_t n) {
    pocket* p = pocket_alloc(ET_NESTED, 1, n);
    for (uint64_t i = 0; i < n; i++) gui_items(as_word(p))[i] = as_word(add_ref(shared_zero()));
    return p;
}

void put(temps_node* list, uint64_t i, pocket* v) {
    word* cell = &gui_items(list->pocket)[i];
    release_slot(cell);
    *cell = as_word(v);
}

pocket* int_pair(int a, int b) {
    pocket* p = pocket_alloc(ET_INT32, 1, 2);
    static_cast<int32_t*>(pocket_data(p))[0] = a;
    static_cast<int32_t*>(pocket_data(p))[1] = b;
    return p;
}

pocket* get(int n, int id) {
    printer_slot* s = slot_of(n);
    if (!s) return nullptr;
    const DEVMODEW& d = s->dm;
    int dx = 0, dy = 0, pw = 0, ph = 0, mx = 0, my = 0;
    spooler_dc_metrics(s->dc, &dx, &dy, &pw, &ph, &mx, &my);
    switch (id) {
        case ID_PNAME: {
            if (word v = gui_other_value(n, ID_PNAME); v && gui_count(v)) return nullptr;
            return text((s->device + "," + s->port).c_str());
        }
        case ID_ORIENTATION: return text(ORIENTATIONS[(d.dmFields & DM_ORIENTATION) && d.dmOrientation == 2 ? 1 : 0]);
        case ID_COPIES: return int_scalar_from_i64((d.dmFields & DM_COPIES) ? d.dmCopies : 1);
        case ID_COLLATE: return int_scalar_from_i64((d.dmFields & DM_COLLATE) && d.dmCollate == 1 ? 1 : 0);
        case ID_COLORMODE: return int_scalar_from_i64((d.dmFields & DM_COLOR) && d.dmColor == 2 ? 1 : 0);
        case ID_DUPLEX:
            return (d.dmFields & DM_DUPLEX) && d.dmDuplex >= 1 && d.dmDuplex <= 3 ? text(DUPLEXES[d.dmDuplex - 1]) : text("");
        case ID_RESOLUTION: {
            if (!(d.dmFields & DM_PRINTQUALITY)) return int_pair(dx, dy);
            if (d.dmPrintQuality < 0 && d.dmPrintQuality >= -4) return text(RESOLUTIONS[-d.dmPrintQuality - 1]);
            if (d.dmPrintQuality == 0) return text("");
            return int_pair(d.dmPrintQuality, d.dmYResolution > 0 ? d.dmYResolution : d.dmPrintQuality);
        }
        case ID_PAPERSIZE: {
            if (d.dmFields & DM_PAPERSIZE) {
                if (d.dmPaperSize > 0) {
                    for (const spooler_paper& p : spooler_papers())
                        if (p.number == d.dmPaperSize) return text(p.name);
                    return text("");
                }
                if (d.dmPaperLength && d.dmPaperWidth) return int_pair(d.dmPaperLength, d.dmPaperWidth);
                return text("");
            }
            // the device's physical page, in tenths of a millimetre
            return int_pair(dy ? ph * 254 / dy : 0, dx ? pw * 254 / dx : 0);
        }
        case ID_PAPERSOURCE:
            if (d.dmFields & DM_DEFAULTSOURCE)
                for (const spooler_bin& b : spooler_bins())
                    if (b.number == d.dmDefaultSource) return text(b.name);
            return text("");
        case ID_PRINTRANGE: {
            const print_range& r = s->range;
            if (r.kind < 0) return text("");
            if (r.kind < 2) return text(RANGES[r.kind]);
            bool four = r.fourth != 65535;
            temps_node out;
            temps_push(&out, nested(four ? 4 : 3));
            put(&out, 0, text("Pages"));
            put(&out, 1, int_scalar_from_i64(r.first));
            put(&out, 2, int_scalar_from_i64(r.last));
            if (four) put(&out, 3, int_scalar_from_i64(r.fourth));
            temps_pop(&out);
            return as_pocket(out.pocket);
        }
        case ID_PAPERSIZES: case ID_PAPERSOURCES: case ID_RESOLUTIONS: {
            uint64_t m = id == ID_PAPERSIZES ? spooler_papers().size() : id == ID_PAPERSOURCES ? spooler_bins().size()
                                                                                             : spooler_resolutions().size();
            temps_node out;
            temps_push(&out, nested(m));
            for (uint64_t i = 0; i < m; i++) {
                if (id == ID_PAPERSOURCES) {
                    put(&out, i, text(spooler_bins()[i].name));
                } else if (id == ID_RESOLUTIONS) {
                    put(&out, i, int_pair(spooler_resolutions()[i].first, spooler_resolutions()[i].second));
                } else {
                    const spooler_paper& p = spooler_papers()[i];
                    temps_node pair;
                    temps_push(&pair, nested(2));
                    put(&pair, 0, text(p.name));
                    put(&pair, 1, int_pair(p.length, p.width));
                    temps_pop(&pair);
                    put(&out, i, as_pocket(pair.pocket));
                }
            }
            temps_pop(&out);
            return as_pocket(out.pocket);
        }
        case ID_DEVCAPS: {
            temps_node out;
            temps_push(&out, nested(3));
            put(&out, 0, int_pair(ph, pw));
            put(&out, 1, int_pair(my, mx));
            put(&out, 2, int_scalar_from_i64(16777216));
            temps_pop(&out);
            return as_pocket(out.pocket);
        }
        default: return nullptr;
    }
}

pocket* method(int n, int event, word, int* handled) {
    printer_slot* s = slot_of(n);
    if (!s) return nullptr;
    switch (event) {
        case EV_PRINT: *handled = 1; end_document(s); return nullptr;
        case EV_NEWPAGE:
            *handled = 1;
            if (s->job) EndPage(s->dc), StartPage(s->dc);
            return nullptr;
        case EV_ABORT: {
            *handled = 1;
            if (!s->job) return nullptr;
            s->job = 0;
            return int_scalar_from_i64(AbortDoc(s->dc));
        }
        case EV_SETUP:
            // the driver's dialog is the dialog script's to answer; confirmed, the
            // device context is made again with the settings
            *handled = 1;
            if (dialog_from_template(0, u"PrinterSetup", IDCANCEL, true) == IDOK) recreate(s);
            return nullptr;
        default: return nullptr;
    }
}

const gui_class_hook printer_row = {stage, commit, created, get, method, destroyed, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

HDC printer_object_dc(int n) {
    printer_slot* s = slot_of(n);
    if (!s) return 0;
    if (!s->dc) make_dc(s);
    return s->dc;
}

bool printer_begin_page(int n) {
    printer_slot* s = slot_of(n);
    if (!s || !printer_object_dc(n)) return false;
    if (!s->job) {
        // the document is named as the object is, at most 255 characters
        char16_t name[256] = {0};
        word path = gui_value(n, REC_PATH);
        if (gui_is_text(path)) {
            char32_t t[256];
            uint64_t k = gui_count(path) < 256 ? gui_text(path, t, 256) : 0;
            for (uint64_t i = 0; i < k; i++) name[i] = t[i] > 0xFFFF ? u'?' : char16_t(t[i]);
        }
        s->job = StartDocW(s->dc, name);
        if (s->job) StartPage(s->dc);
    }
    return s->job != 0;
}

bool printer_object_settings(int n, std::string* device, std::string* port, DEVMODEW* dm) {
    printer_slot* s = slot_of(n);
    if (!s) return false;
    *device = s->device, *port = s->port, *dm = s->dm;
    return true;
}

// The root's PrintList: every printer as name, comma, port, the default first.
pocket* printer_list_value() {
    std::vector<spooler_printer> all = spooler_printers();
    temps_node out;
    temps_push(&out, nested(all.size()));
    for (size_t i = 0; i < all.size(); i++) put(&out, i, text((all[i].name + "," + all[i].port).c_str()));
    temps_pop(&out);
    return as_pocket(out.pocket);
}

void printer_objects_reset() {
    for (size_t n = 0; n < slots.size(); n++) {
        end_document(&slots[n]);
        if (slots[n].dc) spooler_delete_dc(slots[n].dc);
    }
    slots.clear();
}

void printer_objects_install() { gui_class_hook_set(GC_PRINTER, &printer_row); }
