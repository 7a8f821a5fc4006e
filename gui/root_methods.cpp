// The root's methods and the default processing of events.
#include "drag_objects.h"
#include <cstring>
#include "gui_model.h"
#include "idn_dates.h"
#include "gui_class_hooks.h"
#include "gui_fonts.h"
#include "modal_scope.h"
#include "wndproc.h"
#include "aplmon.h"
#include "nfile.h"
#include "startup.h"
#include "config.h"
#include "nameclass.h"
#include "nspath.h"
#include "oo.h"
#include "exec.h"
#include "../platform/services/service_run.h"
#include "../platform/console/stdio_stream.h"
#include "events_shared.h"

using namespace events;

namespace {

// The process's own arguments, program name first.
pocket* command_line_args(bool joined) {
    // Arguments arrive as one run of bytes, each ended by a zero. At most 65535 bytes are read,
    // which keeps a cell for the final zero; an argument cut off there has no zero of its own and
    // is not counted. If the file cannot be opened the length is 0, giving an empty text or an
    // empty nested vector.
    static char buf[65536];
    FILE* f = fopen("/proc/self/cmdline", "rb");
    size_t len = f ? fread(buf, 1, sizeof buf - 1, f) : 0;
    if (f) fclose(f);
    buf[len] = 0;
    uint64_t count = 0;
    for (size_t i = 0; i < len; i++)
        if (!buf[i]) count++;
    if (joined) {
        // The last zero is left alone so that it ends the text: the seven bytes of "apl", zero,
        // "-x", zero become "apl -x". An argument with a blank in it can no longer be told from
        // two.
        for (size_t i = 0; i + 1 < len; i++)
            if (!buf[i]) buf[i] = ' ';
        return narrow_string_array(buf);
    }
    temps_node r;
    temps_push(&r, pocket_alloc(ET_NESTED, 1, count));
    // Each cell holds a counted zero before anything else is allocated, so the array is whole at
    // every step. The zero is released when its text takes the place.
    for (uint64_t i = 0; i < count; i++) gui_items(r.pocket)[i] = as_word(add_ref(shared_zero()));
    size_t at = 0;
    for (uint64_t i = 0; i < count; i++) {
        pocket* t = narrow_string_array(buf + at);
        // The cell's address is taken after the text is allocated, so it does not rest on the
        // array staying where it was.
        word* cell = &gui_items(r.pocket)[i];
        release_slot(cell);
        *cell = as_word(t);
        at += strlen(buf + at) + 1;
    }
    temps_pop(&r);
    return as_pocket(r.pocket);
}

// One text gives one value, and a nested array gives a nested vector with a value for each name,
// whatever the array's shape. A name that is blank or has no setting gives an empty text rather
// than an error.
pocket* environment_value(word names) {
    bool one = gui_is_text(names);
    if (!one && (!is_pocket_word(names) || pocket_kind_of(as_pocket(names)) != KIND_NESTED_ARRAY))
        signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    uint64_t m = one ? 1 : pocket_element_count(as_pocket(names));
    temps_node hold;
    // The argument is held with a count of its own until the end, because names are still read
    // from it after values have been allocated.
    temps_push(&hold, add_ref(as_pocket(names)));
    temps_node r;
    temps_push(&r, one ? nullptr : pocket_alloc(ET_NESTED, 1, m));
    for (uint64_t i = 0; !one && i < m; i++) gui_items(r.pocket)[i] = as_word(add_ref(shared_zero()));
    for (uint64_t i = 0; i < m; i++) {
        word name = one ? hold.pocket : gui_items(hold.pocket)[i];
        if (!gui_is_text(name)) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
        if (pocket_rank(as_pocket(name)) > 1) signal_error(ERR_RANK, 0, 0, "qwind2", __LINE__);
        static char32_t t[1024];
        static char16_t w[1024];
        if (pocket_element_count(as_pocket(name)) >= 1024) signal_error(ERR_LIMIT, 0, 0, "qwind2", __LINE__);
        // Blanks are trimmed at both ends: "  PATH " has n = 6 and a = 2, which leaves the four
        // letters.
        uint64_t n = gui_text(name, t, 1024), a = 0;
        while (n && t[n - 1] == U' ') n--;
        while (a < n && t[a] == U' ') a++;
        uint64_t k = 0;
        for (uint64_t j = a; j < n; j++) w[k++] = char16_t(t[j]);
        w[k] = 0;
        const char16_t* v = k ? config_value(w) : nullptr;
        pocket* value = v ? gui_text_value(v) : add_ref(shared_empty_char());
        if (one) {
            r.pocket = as_word(value);
        } else {
            word* cell = &gui_items(r.pocket)[i];
            release_slot(cell);
            *cell = as_word(value);
        }
    }
    // Nodes leave in the reverse of the order they were pushed. The count on the argument is given
    // back afterwards, while the result keeps its own for the caller.
    temps_pop(&r);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return as_pocket(r.pocket);
}

// Numbers up to 1, the root among them, and numbers without a record are ignored. Work goes in two
// stages: the name is taken out of the parent space, then whatever is left of the object's record
// is dropped.
void destroy_object(int n) {
    if (n <= 1 || !gui_record(n)) return;
    pocket* ns = gui_space_of_object(n);
    // the name goes from its namespace; a reference kept elsewhere then
    // holds a plain namespace
    word path = gui_value(n, REC_PATH);
    if (gui_is_text(path)) {
        static char32_t t[PATH_TEXT_MAX];
        uint64_t len = gui_text(path, t, PATH_TEXT_MAX);
        // The last dot parts the parent from the name. In #.F.B it is at 3, so the walk gets the
        // one character F and the lookup gets B. In #.F it is at 1, the parent is the root space
        // itself and no walk is needed.
        int64_t dot = -1;
        for (uint64_t i = 0; i < len; i++)
            if (t[i] == U'.') dot = int64_t(i);
        if (ns && dot > 0) {
            // The walk and the lookup work from the current space, so the root is made current
            // inside a frame of its own, and the pop brings the caller's space back.
            push_space_frame();
            set_current_space(root_slot(RS_ROOT_SPACE));
            bool there = dot <= 1 || walk_path_text(t + 2, uint64_t(dot) - 2, 1, 0, nullptr, nullptr) >= 0;
            pocket* node = there ? lookup_name_text(t + dot + 1, len - uint64_t(dot) - 1, ET_WCHAR32, 0) : nullptr;
            // A name that by now stands for something other than a namespace is left alone.
            if (node && sn_class(node) == NC_NAMESPACE) symbol_expunge(node);
            pop_space_frame();
        }
    }
    // Expunging the name may already have ended the object, so both the record and its space are
    // looked up again instead of reusing ns.
    if (gui_record(n)) {
        pocket* left = gui_space_of_object(n);
        if (left) {
            word g = pword(left, NS_GUI);
            // The slot is cleared before the release, so the namespace never points at a word that
            // has been given up.
            pword(left, NS_GUI) = 0;
            release_word(g);
        }
        gui_drop_record(n);
    }
}

}  // namespace

void gui_destroy_object(int n, int) { destroy_object(n); }

namespace {

pocket* float_vector2(double a, double b) {
    pocket* p = pocket_alloc_unsqueezable(ET_FLOAT64, 1, 2);
    static_cast<double*>(pocket_data(p))[0] = a;
    static_cast<double*>(pocket_data(p))[1] = b;
    return p;
}

// NameFromHandle: the full name of the object whose window has the handle,
// an empty vector when no live object has it.
pocket* name_from_handle(word message) {
    // The message is the object, the event and the handle, so the handle is item 2.
    if (pocket_element_count(as_pocket(message)) != 3) signal_error(ERR_LENGTH, 0, 0, "qwind2", __LINE__);
    word h = gui_items(message)[2];
    bool ok = false;
    // The flag stays false when the item is text, nested or not a single value, so all of these
    // end in the same DOMAIN ERROR. A handle of zero or less is valid input that matches no
    // object.
    int64_t handle = is_pocket_word(h) && !gui_is_text(h) && gui_count(h) == 1 ? gui_int_of(h, &ok) : 0;
    if (!ok) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    int n = handle > 0 ? gui_object_of_handle(uintptr_t(handle)) : 0;
    word path = n ? gui_value(n, REC_PATH) : 0;
    return path ? add_ref(as_pocket(path)) : add_ref(shared_empty_char());
}

// Configure's default: the object takes the message's y x height width. A
// message that holds no such rectangle moves nothing.
void configure_default(int n, int cls, word message) {
    // items past the rectangle are the caller's own
    if (!is_message(message) || pocket_element_count(as_pocket(message)) < 6)
        signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    // Items 2 to 5 are read in the order y, x, height, width, each a single number; the first two
    // make the position and the last two the size.
    double r[4];
    for (int i = 0; i < 4; i++) {
        word item = gui_items(message)[2 + i];
        if (!is_pocket_word(item) || pocket_kind_of(as_pocket(item)) != KIND_SIMPLE_ARRAY ||
            pocket_element_count(as_pocket(item)) != 1 || gui_is_text(item))
            signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
        r[i] = gui_num_at(item, 0);
    }
    // both are checked before either is kept
    temps_node posn, size, checked_posn, checked_size;
    temps_push(&posn, float_vector2(r[0], r[1]));
    temps_push(&size, float_vector2(r[2], r[3]));
    temps_push(&checked_posn, nullptr);
    temps_push(&checked_size, nullptr);
    pocket* out = nullptr;
    int e = gui_check_value(cls, PX_POSN, posn.pocket, &out);
    // The slot is filled before the error is looked at, so that a value handed back together with
    // an error is still held by the temporaries.
    checked_posn.pocket = as_word(out);
    if (e) signal_error(e, 0, 0, "qwind2", __LINE__);
    out = nullptr;
    e = gui_check_value(cls, PX_SIZE, size.pocket, &out);
    checked_size.pocket = as_word(out);
    if (e) signal_error(e, 0, 0, "qwind2", __LINE__);
    temps_pop(&checked_size);
    temps_pop(&checked_posn);
    temps_pop(&size);
    temps_pop(&posn);
    // Reached once both checks have passed, so a bad size cannot leave a new position behind. The
    // raw vectors are released below, while the checked ones go into the record.
    gui_store(n, REC_PROPS + PX_POSN, as_pocket(checked_posn.pocket));
    gui_set_given(n, PX_POSN, true);
    gui_store(n, REC_PROPS + PX_SIZE, as_pocket(checked_size.pocket));
    gui_set_given(n, PX_SIZE, true);
    release_slot(&size.pocket);
    release_slot(&posn.pocket);
    // the window goes where the record now says
    gui_window_sync(n, PX_POSN);
}

pocket* service_state_get() {
    pocket* v = pocket_alloc_unsqueezable(ET_INT32, 1, 7);
    service_status_copy(static_cast<int32_t*>(pocket_data(v)));
    return v;
}

// SetServiceState: up to seven numbers, given as items or as one vector,
// over the leading words of the status, which is then reported; 0 when it
// was, else the report's error code.
pocket* service_state_set(word message) {
    uint64_t items = pocket_element_count(as_pocket(message));
    double values[7];
    uint64_t k = 0;
    // Numbers are gathered across the items, so 1 2 3 as one vector and as three items fill the
    // same words. An eighth number is a DOMAIN ERROR. With no numbers at all, no word is replaced
    // and the status is still reported.
    for (uint64_t i = 2; i < items; i++) {
        word it = gui_items(message)[i];
        if (!is_pocket_word(it) || pocket_kind_of(as_pocket(it)) != KIND_SIMPLE_ARRAY || gui_is_text(it))
            signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
        uint64_t m = pocket_element_count(as_pocket(it));
        for (uint64_t j = 0; j < m; j++) {
            if (k == 7) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
            values[k++] = gui_num_at(it, j);
        }
    }
    int32_t words[7];
    for (uint64_t i = 0; i < k; i++) {
        // Adding or taking a half before the cast rounds to the nearest whole number, halves going
        // away from zero: 2.5 becomes 3 and -2.5 becomes -3. The range test is written as a
        // negation so that a NaN fails it too.
        double r = values[i] < 0 ? values[i] - 0.5 : values[i] + 0.5;
        // a status word is 32 bits: what does not fit is no state
        if (!(r > -2147483649.0 && r < 4294967296.0)) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
        // Both signed and unsigned values fit: 4294967295 is stored with all bits set, which reads
        // back as -1.
        words[i] = int32_t(uint32_t(int64_t(r)));
    }
    // Runs after all values were converted, so a bad one leaves the status untouched.
    service_status_store(words, int(k));
    return int_scalar_from_i64(service_state_report());
}

// Aplmon: monitoring moves to the named file ('' stops); the file left, as
// text, or '' when there was none.
pocket* aplmon_switch(word message) {
    if (pocket_element_count(as_pocket(message)) != 3) signal_error(ERR_LENGTH, 0, 0, "qwind2", __LINE__);
    word name = gui_items(message)[2];
    if (!gui_is_text(name)) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    if (pocket_rank(as_pocket(name)) > 1) signal_error(ERR_RANK, 0, 0, "qwind2", __LINE__);
    constexpr uint64_t LONGEST = 259;
    // The two buffers below depend on this limit: 259 characters of up to four UTF-8 bytes each,
    // and a zero at the end.
    if (pocket_element_count(as_pocket(name)) > LONGEST) signal_error(ERR_LIMIT, 0, 0, "qdq", 3619);
    static char32_t t[LONGEST + 1];
    static char path[4 * LONGEST + 1];
    uint64_t n = gui_text(name, t, LONGEST + 1);
    native_name_utf8(t, uint32_t(n), path);
    const char* left = aplmon_set_file(path);
    if (!left) return add_ref(shared_empty_char());
    static char16_t w[4 * LONGEST + 1];
    utf8_to_utf16_lossless(left, strlen(left), w, 4 * LONGEST + 1);
    return gui_text_value(w);
}

// SetInputEncoding and SetOutputEncoding: the standard stream (-1 for every
// one), the encoding's exact name and the line-end mode (CR LF when not
// given). A stream, name or mode that is none is DOMAIN ERROR.
void stream_encoding_method(word message) {
    uint64_t items = pocket_element_count(as_pocket(message));
    bool ok = true;
    // Item 2 is read when there is one; otherwise the flag stays true and the stream is -1.
    int64_t stream = items > 2 ? gui_int_of(gui_items(message)[2], &ok) : -1;
    if (!ok) signal_error(ERR_DOMAIN, 0, 0, "qdq", __LINE__);
    constexpr uint64_t LONGEST = 255;
    char name[LONGEST + 1] = "";
    if (items > 3) {
        word text = gui_items(message)[3];
        if (!gui_is_text(text) || pocket_element_count(as_pocket(text)) > LONGEST)
            signal_error(ERR_DOMAIN, 0, 0, "qdq", __LINE__);
        char32_t t[LONGEST + 1];
        uint64_t n = gui_text(text, t, LONGEST + 1);
        for (uint64_t i = 0; i < n; i++) {
            // the names are ASCII: any other character names none
            if (t[i] == 0 || t[i] > 0x7E) signal_error(ERR_DOMAIN, 0, 0, "qdq", __LINE__);
            name[i] = char(t[i]);
        }
        name[n] = 0;
    }
    int64_t mode = items > 4 ? gui_int_of(gui_items(message)[4], &ok) : LE_CRLF;
    // The ranges are tested first, so the stream layer is not called with a bad stream or mode.
    // Its own refusal, a negative result, gives the same error.
    if (!ok || stream < -1 || stream >= STDIO_STREAMS || mode < 0 || mode > LE_NONE ||
        stream_set_encoding(int(stream), name, int32_t(mode)) < 0)
        signal_error(ERR_DOMAIN, 0, 0, "qdq", __LINE__);
}

}  // namespace

namespace events {

// Default processing: its value (counted), or nullptr with *code set.
pocket* default_processing(int n, int event, word message, int* code) {
    *code = 1;
    // An object without a record has class -1, which keeps it out of the steps below that ask for
    // a class.
    int32_t* h = gui_head(n);
    int cls = h ? h[H_CLASS] : -1;
    // The order of these steps is a precedence: the class's own hook, focus handling, the root's
    // hook, then the built-in methods. Each of the first three says through a flag that it has
    // dealt with the event, since a null value is also a proper answer.
    if (const gui_class_hook* k = gui_class_hook_of(cls); k && k->method) {
        int handled = 0;
        pocket* v = k->method(n, event, message, &handled);
        if (handled) return v;
    }
    int focus_handled = 0;
    pocket* focus_value = gui_focus_default(n, event, &focus_handled);
    if (focus_handled) return focus_value;
    // Runs before the switch, so the hook can take over any of the root's built-in events.
    if (cls == GC_ROOT && gui_root_method_hook) {
        int handled = 0;
        pocket* v = gui_root_method_hook(event, message, &handled);
        if (handled) return v;
    }
    if (cls == GC_ROOT) {
        switch (event) {
            case 263: return idn_to_date_method(message);
            case 264: return date_to_idn_method(message);
            case 510:
                // The length is checked before item 2 is read.
                if (pocket_element_count(as_pocket(message)) != 3) signal_error(ERR_LENGTH, 0, 0, "qwind2", __LINE__);
                return environment_value(gui_items(message)[2]);
            case 512: return aplmon_switch(message);
            case 145: return command_line_args(true);
            case 148: return command_line_args(false);
            case 92: return service_state_get();
            case 93: return service_state_set(message);
            case 131: *code = 0; return nullptr;   // no account here may shut the machine down
            case 136: return name_from_handle(message);
            case 850: case 851: stream_encoding_method(message); return nullptr;
            default: break;
        }
    }
    if (event == 146 && cls >= 0) return get_text_size_method(n, message);
    if (event == 240 && cls >= 0) return choose_font_method(n, message);
    // From here on a step that returns true ends the processing, so a window hook that takes event
    // 31 keeps the Configure default from running.
    if (mdi_method(n, event, message)) return nullptr;
    if (event == 11 && drag_drop_default(n, message)) return nullptr;   // DragDrop onto the parent moves
    if (gui_window_default_hook && gui_window_default_hook(n, event, message)) return nullptr;
    // Both properties are needed because the default stores a position and a size together.
    if (event == 31 && cls >= 0 && gui_class_has_property(cls, PX_POSN) && gui_class_has_property(cls, PX_SIZE)) {
        configure_default(n, cls, message);
        return nullptr;
    }
    // Wait: ⎕DQ on the object
    if (event == 147 && (cls == GC_ROOT || cls == GC_FORM || cls == GC_SUBFORM)) return wait_on(n);
    // The object is destroyed last, when no earlier step has taken the event; n must not be used
    // as a live object afterwards.
    if (event == 33 && n > 1) destroy_object(n);
    return nullptr;
}

}  // namespace events
