// Event messages: the object and the event a message names, and the check of
// a message the workspace gives.
#include <cstring>
#include "gui_model.h"
#include "nspath.h"
#include "oo.h"
#include "events_shared.h"

using namespace events;

namespace events {

// An object's name in its messages: its path without the leading "#.".
pocket* object_name(int n) {
    word p = gui_value(n, REC_PATH);
    if (is_pocket_word(p) && !gui_is_text(p)) {
        // an object without a name is named by its namespace
        pocket* ns = gui_space_of_object(n);
        if (ns) return add_ref(ns);
        return gui_text_value(u"");
    }
    uint64_t len = gui_count(p);
    if (len < 2) return gui_text_value(u"#");
    pocket* v = vector_alloc_unsqueezable(ET_WCHAR16, len - 2);
    p = gui_value(n, REC_PATH);
    const char16_t* from = static_cast<const char16_t*>(pocket_data(as_pocket(p)));
    memcpy(pocket_data(v), from + 2, (len - 2) * sizeof(char16_t));
    return v;
}

}  // namespace events

namespace {

// The namespace a name's node holds, or nullptr.
pocket* namespace_held(pocket* node) {
    word v = sn_class(node) == NC_NAMESPACE ? sn_value(node) : 0;
    pocket* ns = is_pocket_word(v) ? space_of_ref(v) : nullptr;
    return ns && is_namespace_pocket(ns) ? ns : nullptr;
}

}  // namespace

namespace events {

// The object a message's first item names, 0 when none.
// The object table exists already (callers make sure first: making it
// would move the message).
int message_object(word first, pocket** space) {
    *space = nullptr;
    if (!is_pocket_word(first)) return 0;
    pocket* ns = nullptr;
    pocket* p = as_pocket(first);
    if (pocket_kind_of(p) == KIND_INTERP_RECORD || pocket_kind_of(p) == KIND_PLACEHOLDER) {
        ns = space_of_ref(first);
        if (ns && !is_namespace_pocket(ns)) ns = nullptr;
    } else if (pocket* node; gui_lookup_name_remembered(first, &node) && (ns = namespace_held(node))) {
        // the name of the last events: neither copied nor looked up again
    } else if (gui_is_text(first) && pocket_rank(p) <= 1) {
        static char32_t t[PATH_TEXT_MAX];
        uint64_t n = gui_text(first, t, PATH_TEXT_MAX);
        while (n && t[n - 1] == U' ') n--;
        if (n == 1 && (t[0] == U'.' || t[0] == U'#')) {
            ns = root_namespace();
        } else if (n) {
            // a name that holds a namespace needs no walk through frames
            pocket* node = gui_lookup_name(t, n);
            word v = node && sn_class(node) == NC_NAMESPACE ? sn_value(node) : 0;
            pocket* direct = is_pocket_word(v) ? space_of_ref(v) : nullptr;
            if (direct && is_namespace_pocket(direct)) {
                ns = direct;
            } else {
                push_space_frame();
                if (walk_path_text(t, n, 1, 0, nullptr, nullptr) >= 0) ns = current_space();
                pop_space_frame();
            }
        }
    } else {
        return 0;
    }
    *space = ns;
    return gui_object_of_space(ns);
}

}  // namespace events

namespace {

// The event a message's second item names: its number; -1 for an unknown
// name; -2 for text that is no vector. A name found is put back in the
// message as the table spells it (the message in *slot made unshared).
constexpr uint64_t EVENT_MEMO_TEXT = 32;   // tuned: longer event names are looked up each time
int event_number_of_text(word second, bool* exact, bool* digits);

}  // namespace

namespace events {

int message_event_number(word* slot) {
    word second = gui_items(*slot)[1];
    if (!is_pocket_word(second) || !gui_is_text(second)) {
        bool ok;
        int64_t e = is_pocket_word(second) && pocket_kind_of(as_pocket(second)) == KIND_SIMPLE_ARRAY &&
                            pocket_element_count(as_pocket(second)) == 1
                        ? gui_int_of(second, &ok)
                        : (ok = false, 0);
        return ok && e >= 0 && e <= 32767 ? int(e) : -1;
    }
    if (pocket_rank(as_pocket(second)) != 1) return -2;
    // the event name of the last message, found without a copy or a search
    static struct {
        char32_t text[EVENT_MEMO_TEXT];
        uint64_t n = 0;
        int e;
        bool exact;
    } last;
    bool exact = false;
    int e;
    gui_text_view view;
    if (last.n && gui_text_view_of(second, &view) && gui_text_view_is(view, last.text, last.n)) {
        e = last.e;
        exact = last.exact;
    } else {
        bool digits = false;
        e = event_number_of_text(second, &exact, &digits);
        if (digits || e < 0) return e;
        uint64_t n = pocket_element_count(as_pocket(second));
        if (n < EVENT_MEMO_TEXT) {
            gui_text(second, last.text, EVENT_MEMO_TEXT);
            last.n = n, last.e = e, last.exact = exact;
        }
    }
    if (!exact) {
        const char16_t* name = gui_event_name(e);
        pocket* spelt = gui_text_value(name);
        array_unshare(slot);
        word* cell = &gui_items(*slot)[1];
        release_slot(cell);
        *cell = as_word(spelt);
    }
    return e;
}

}  // namespace events

namespace {

// The event a character vector names: its number or -1; *digits when it
// gives the number in digits.
int event_number_of_text(word second, bool* exact, bool* digits) {
    static char32_t t[256];
    uint64_t n = pocket_element_count(as_pocket(second));
    if (!n || n >= 256) return -1;
    gui_text(second, t, 256);
    *digits = true;
    int64_t v = 0;
    for (uint64_t i = 0; i < n && *digits; i++) {
        *digits = t[i] >= U'0' && t[i] <= U'9';
        v = v * 10 + (t[i] - U'0');
        if (v > 32767) return -1;
    }
    if (*digits) return int(v);
    int e = gui_event_number(t, n, exact);
    if (e < 0 && n > 2 && t[0] == U'o' && t[1] == U'n') e = gui_event_number(t + 2, n - 2), *exact = false;
    return e < 0 ? -1 : e;
}

// What each leading item of an event's message must be, after the object
// and the event: 'n' a simple numeric array, 'c' a simple character array,
// 'a' anything, 'o' an object (a namespace or its name).
const char* message_pattern(int event) {
    switch (event) {
        case 1: case 2: case 3: case 5: case 31: return "nnnn";
        case 10: return "on";
        case 11: return "onnnn";
        case 22: return "c";
        case 35: case 154: case 155: case 300: return "n";
        case 150: return "nna";
        case 151: case 161: case 162: case 175: case 176: return "nn";
        case 156: case 171: return "nnn";
        case 158: case 159: return "na";
        case 195: return "a";
        case 301: return "nc";
        default: return "";
    }
}

}  // namespace

namespace events {

bool item_fits(word it, char code) {
    if (code == 'a') return true;
    if (!is_pocket_word(it)) return code == 'n';
    pocket* p = as_pocket(it);
    unsigned kind = pocket_kind_of(p);
    if (code == 'o') {
        if (kind == KIND_INTERP_RECORD || kind == KIND_PLACEHOLDER) return space_of_ref(it) != nullptr;
        return kind == KIND_SIMPLE_ARRAY && gui_is_text(it);
    }
    if (kind != KIND_SIMPLE_ARRAY) return false;
    return code == 'c' ? gui_is_text(it) || !pocket_element_count(p) : !gui_is_text(it);
}

// A message given by the workspace (⎕NQ's, a callback's): a vector of the
// object, the event and, for an object's event, the items the event's
// message begins with (more may follow; check_message_items). 0 when it
// fits, else the error: 11 for a message of the wrong form or an unknown
// event, 6 for an event named by text that is no vector. *event gets the
// event; the name is spelt as the table spells it.
int check_message(word* slot, int* event) {
    word m = *slot;
    if (!is_pocket_word(m) || pocket_kind_of(as_pocket(m)) != KIND_NESTED_ARRAY ||
        pocket_rank(as_pocket(m)) != 1 || pocket_element_count(as_pocket(m)) < 2)
        return 11;
    if (!item_fits(gui_items(m)[0], 'o')) return 11;
    word second = gui_items(m)[1];
    if (is_pocket_word(second) && pocket_kind_of(as_pocket(second)) != KIND_SIMPLE_ARRAY) return 11;
    int e = message_event_number(slot);
    if (e == -2) return 6;
    if (e < 0) return 11;
    *event = e;
    return 0;
}

// The items after the object and the event, for an event of an object.
int check_message_items(word m, int event) {
    if (event >= 1000) return 0;
    const char* pattern = message_pattern(event);
    uint64_t need = strlen(pattern);
    if (pocket_element_count(as_pocket(m)) < 2 + need) return 11;
    for (uint64_t i = 0; i < need; i++)
        if (!item_fits(gui_items(m)[2 + i], pattern[i])) return 11;
    return 0;
}

}  // namespace events

pocket* gui_object_name_value(int n) { return object_name(n); }

int gui_object_of_value(word v) {
    pocket* space;
    return message_object(v, &space);
}

