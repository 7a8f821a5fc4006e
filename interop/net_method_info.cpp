// The .NET shape of an APL class's members, told to its NetType object with
// ⎕NQ: SetMethodInfo and GetMethodInfo (modifiers, result type, parameters,
// kind and help kept in the function's attributes record), SetFieldInfo,
// which defines a typed field, GetFieldInfo, which is not offered, and
// BaseConstructor, which runs the .NET base type's constructor for the object.
#include "net_objects.h"
#include <cstdio>
#include "error.h"
#include "eventlog.h"
#include "fnattr.h"
#include "net_library.h"
#include "net_calls.h"
#include "names.h"
#include "oo.h"
#include "root.h"
#include "text.h"
#include "../gui/gui_model.h"

namespace {

constexpr const char* SRC = "netinfo";
constexpr uint64_t NAME_UNITS = 256;      // function and type names beyond 255 characters are refused
constexpr int EV_GET_METHOD_INFO = 552, EV_SET_METHOD_INFO = 556, EV_BASE_CONSTRUCTOR = 801, EV_SET_FIELD_INFO = 803,
              EV_GET_FIELD_INFO = 804;
constexpr int NW_BASE_CONSTRUCTOR = 33;
constexpr int REQUEST_WORDS = 18;           // 144 bytes
// In 8-byte words: the node starts 64 bytes into the request, and words 8 to 17 are the room left
// for it.
constexpr int REQUEST_SLOT = 8;             // where the argument's node lies
constexpr uint32_t F_PUBLIC = 1, F_CONSTRUCTOR = 2, F_METHOD = 4, F_PROPSET = 8, F_PROPGET = 16, F_VIRTUAL = 32,
                   F_STATIC = 64, F_PROTECTED = 128, F_WEBMETHOD = 256, F_CLASSCTOR = 512, F_FINAL = 1024;

// A word's position here is its case number in apply_method_modifiers, so reordering the table or
// inserting a word means renumbering the cases. The closing null ends the search in keyword_index.
const char16_t* const method_modifiers[] = {u"Private", u"Public", u"Constructor", u"ClassConstructor",
                                            u"WebMethod", u"Protected", u"Virtual", u"Static",
                                            u"Abstract", u"Final", u"Override", nullptr};
// set_method_info tests these positions by number: 0, 1 and 2.
const char16_t* const member_kinds[] = {u"Method", u"PropGet", u"PropSet", nullptr};
// The positions are the case numbers of the switch in set_field_info.
const char16_t* const field_modifiers[] = {u"Private", u"Public", u"Protected", u"Virtual", u"Static",
                                           u"Abstract", u"Final", u"Override", u"Shared", nullptr};
// Position k becomes bit 1 << k of a parameter's flags: In 1, Out 2, Modify 4, Optional 8.
const char16_t* const param_modifiers[] = {u"In", u"Out", u"Modify", u"Optional", nullptr};

// Does not return, so the code after a check can rely on what was checked.
[[noreturn]] void fail(int error, int line) { signal_error(error, 0, 0, SRC, line); }

// No range check here: the caller compares the index with count first.
word item(word v, uint64_t i) { return gui_items(v)[i]; }
uint64_t count(word v) { return pocket_element_count(as_pocket(v)); }
bool nested(word v) { return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY; }
bool text(word v) { return is_pocket_word(v) && gui_is_text(v); }
// A word that is no pocket counts as empty, so the 0 that stands for an omitted message item and
// an empty array given in its place are treated alike.
bool empty(word v) { return !is_pocket_word(v) || (pocket_is_array(as_pocket(v)) && !count(v)); }

// A text's position in a keyword table (exact), or -1.
int keyword_index(word v, const char16_t* const* table) {
    char16_t t[NAME_UNITS];
    // A text cut at 255 characters still matches nothing, as the keywords are all far shorter.
    uint64_t n = copy_chars_from_array(t, NAME_UNITS - 1, as_pocket(v), false);
    for (int k = 0; table[k]; k++) {
        uint64_t i = 0;
        while (i < n && table[k][i] == t[i]) i++;
        // Both texts must end together: "Pub" runs out at n = 3 where the table still has "l", so
        // it is not taken for "Public". An empty text matches no keyword.
        if (i == n && !table[k][n]) return k;
    }
    return -1;
}

// A keyword given as an item of a list: a simple character vector.
int keyword_item(word v, const char16_t* const* table) {
    if (!text(v)) fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(as_pocket(v)) != 1) fail(ERR_RANK, __LINE__);
    // An unknown word comes back as -1, which the callers' switches refuse in their default case.
    return keyword_index(v, table);
}

// The report of a type name ⎕USING does not reach: to the event log.
void type_not_found(const char16_t* name) {
    char line[1024];
    int at = snprintf(line, sizeof line, "Type \"");
    // The stop at 900 leaves room in the 1024 bytes for the closing words; characters outside
    // ASCII are logged as "?".
    for (uint64_t i = 0; name[i] && at < 900; i++) line[at++] = name[i] < 128 ? char(name[i]) : '?';
    snprintf(line + at, sizeof line - size_t(at), "\" not found.");
    event_log_write(EV_INFORMATION, line);
}

// A non-empty type name must resolve through ⎕USING.
void check_type_name(word v) {
    // An empty name declares no type, so there is nothing to look up.
    if (empty(v)) return;
    char16_t t[NAME_UNITS];
    uint64_t n = copy_chars_from_array(t, NAME_UNITS - 1, as_pocket(v), false);
    t[n] = 0;
    // When the bridge library does not load, no type can be found, and a non-empty name is refused
    // just like an unknown one.
    void* type = load_bridge_library(nullptr) ? net_using_find_type(t, n) : nullptr;
    if (!type) {
        // Logged before the error is raised, since a DOMAIN ERROR alone would not tell which type
        // was missing.
        type_not_found(t);
        fail(ERR_DOMAIN, __LINE__);
    }
}

// Makes the object's namespace current under a space frame.
void enter_object_space(int n) {
    // The space is held in a temps node so that it can still be reached if pushing the frame moves
    // the heap. The frame is pushed before the space is made current, so that leave_object_space
    // brings the caller's space back; each normal return must pair the two calls.
    temps_node hs;
    temps_push(&hs, add_ref(gui_space_of_object(n)));
    push_space_frame();
    set_current_space(hs.pocket);
    temps_pop(&hs);
    release_slot(&hs.pocket);
}

void leave_object_space() { pop_space_frame(); }

// The function a name (message item 2) stands for in the object's
// namespace: its node, with the namespace made current by the caller.
pocket* function_node(word name) {
    // The length is checked before the copy: a longer name would be cut to 255 characters and
    // could match some other function.
    if (!text(name) || pocket_rank(as_pocket(name)) > 1 || count(name) >= NAME_UNITS) fail(ERR_DOMAIN, __LINE__);
    char16_t t[NAME_UNITS];
    uint64_t n = copy_chars_from_array(t, NAME_UNITS - 1, as_pocket(name), false);
    // Looked up without inserting, so a misspelt name is an error and leaves no new symbol in the
    // namespace.
    pocket* node = symbol_lookup(t, n, ET_WCHAR16, lookup_no_insert, 0);
    if (!node || !function_attributes_slot(node)) fail(ERR_DOMAIN, __LINE__);
    // The node is returned without a reference of its own; a caller that keeps it across
    // allocations must add one, as set_method_info does.
    return node;
}

// Folds the keywords into the flags from left to right, each checked against the bits already set,
// so order counts. Public then Static, from F_METHOD, goes 4, 5, 69. Private sets no bit: after
// Public it is refused, but before Public it passes.
uint32_t apply_method_modifiers(word mods, uint32_t flags) {
    if (empty(mods)) return flags;
    // a simple text's items are characters of rank 0
    if (!nested(mods)) fail(text(mods) ? ERR_RANK : ERR_DOMAIN, __LINE__);
    for (uint64_t i = 0; i < count(mods); i++) {
        switch (keyword_item(item(mods, i), method_modifiers)) {
            case 0: if (flags & F_PUBLIC) fail(ERR_DOMAIN, __LINE__); flags &= ~F_PUBLIC; break;
            case 1: if (flags & F_PUBLIC) fail(ERR_DOMAIN, __LINE__); flags |= F_PUBLIC; break;
            case 2: if (flags & (F_CONSTRUCTOR | F_CLASSCTOR)) fail(ERR_DOMAIN, __LINE__); flags |= F_CONSTRUCTOR; break;
            case 3: if (flags & (F_CONSTRUCTOR | F_CLASSCTOR)) fail(ERR_DOMAIN, __LINE__); flags |= F_CLASSCTOR; break;
            // WebMethod brings the Public bit with it, so a later Public or Private is refused as
            // a repeat or a contradiction.
            case 4: if (flags & (F_CONSTRUCTOR | F_WEBMETHOD)) fail(ERR_DOMAIN, __LINE__); flags |= F_WEBMETHOD | F_PUBLIC; break;
            // Protected sets the Public bit too: Public then Protected is accepted, Protected then
            // Public is not.
            case 5: if (flags & F_PROTECTED) fail(ERR_DOMAIN, __LINE__); flags |= F_PROTECTED | F_PUBLIC; break;
            case 6: if (flags & F_VIRTUAL) fail(ERR_DOMAIN, __LINE__); flags |= F_VIRTUAL; break;
            case 7: if (flags & (F_STATIC | F_VIRTUAL)) fail(ERR_DOMAIN, __LINE__); flags |= F_STATIC; break;
            // Accepted words that change no flag, so get_method_info does not give them back.
            case 8: case 9: case 10: break;
            default: fail(ERR_DOMAIN, __LINE__);
        }
    }
    return flags;
}

// Starts from the In bit, so naming In changes nothing: Out with Optional gives 1 + 2 + 8 = 11. No
// modifiers at all gives 1.
uint32_t apply_param_modifiers(word mods) {
    uint32_t flags = 1;
    if (empty(mods)) return flags;
    if (!nested(mods)) fail(ERR_DOMAIN, __LINE__);
    for (uint64_t i = 0; i < count(mods); i++) {
        word v = item(mods, i);
        if (!text(v) || pocket_rank(as_pocket(v)) != 1) fail(ERR_RANK, __LINE__);
        int k = keyword_index(v, param_modifiers);
        if (k < 0) fail(ERR_DOMAIN, __LINE__);
        flags |= 1u << k;
    }
    return flags;
}

// The word returned carries a reference for the cell it is stored in, the shared empty text
// included, so that releasing the cell later balances.
word counted_or_empty(word v) {
    return is_pocket_word(v) ? as_word(add_ref(as_pocket(v))) : as_word(add_ref(shared_empty_char()));
}

// Message items from 2 on are the function's name, modifiers, result type, parameters, and kind
// with help. All are checked first, then a new attributes record is built aside and handed to the
// function in one step.
pocket* set_method_info(int n, word message) {
    uint64_t m = count(message);
    if (m > 7) fail(ERR_DOMAIN, __LINE__);
    temps_node hm;
    temps_push(&hm, add_ref(as_pocket(message)));
    enter_object_space(n);
    // The node gets its own reference here because several allocations lie between finding it and
    // storing its attributes.
    temps_node hn;
    temps_push(&hn, add_ref(function_node(item(hm.pocket, 2))));
    // Reads through hm at each call, so it follows the message if the heap moves; an omitted
    // trailing item reads as 0, which empty() accepts.
    auto at = [&](uint64_t i) -> word { return i < m ? item(hm.pocket, i) : 0; };
    uint32_t flags = apply_method_modifiers(at(3), F_METHOD);
    word result = at(4);
    if (m > 4 && !empty(result) && !text(result)) fail(ERR_DOMAIN, __LINE__);
    if (m > 4 && text(result) && pocket_rank(as_pocket(result)) > 1) fail(ERR_DOMAIN, __LINE__);
    word params = at(5);
    if (!empty(params)) {
        if (!nested(params)) fail(ERR_DOMAIN, __LINE__);
        if (pocket_rank(as_pocket(params)) != 1) fail(ERR_RANK, __LINE__);
    }
    word kind = at(6);
    if (!empty(kind)) {
        if (!nested(kind)) fail(ERR_DOMAIN, __LINE__);
        if (pocket_rank(as_pocket(kind)) != 1) fail(ERR_RANK, __LINE__);
        if (count(kind) > 2) fail(ERR_LENGTH, __LINE__);
        word k0 = item(kind, 0);
        if (!text(k0)) fail(ERR_DOMAIN, __LINE__);
        int k = keyword_index(k0, member_kinds);
        if (k == 0) {
            if (flags & (F_PROPGET | F_PROPSET)) fail(ERR_DOMAIN, __LINE__);
            flags |= F_METHOD;
        } else if (k == 1 || k == 2) {
            if (flags & (F_PROPGET | F_PROPSET)) fail(ERR_DOMAIN, __LINE__);
            // A property accessor is not also a method: Public Static (69) with PropGet becomes 69
            // + 16 - 4 = 81.
            flags = (flags | (k == 1 ? F_PROPGET : F_PROPSET)) & ~F_METHOD;
        } else {
            fail(ERR_DOMAIN, __LINE__);
        }
        if (count(kind) > 1 && !text(item(kind, 1))) fail(ERR_DOMAIN, __LINE__);
    }
    // the whole argument is read before anything is stored; the message
    // is read again after each step that may move the heap
    check_type_name(at(4));
    uint64_t np = empty(at(5)) ? 0 : count(at(5));
    // Part 0 is the type, 1 the name, 2 the modifiers. A parameter given as bare text is its type
    // alone, and a part left out reads as 0.
    auto param_part = [&](uint64_t j, int part) -> word {
        word p = item(at(5), j);
        if (text(p)) return part == 0 ? p : 0;
        return part < int(count(p)) ? item(p, uint64_t(part)) : 0;
    };
    for (uint64_t j = 0; j < np; j++) {
        word p = item(at(5), j);
        if (!text(p)) {
            if (!is_pocket_word(p) || !pocket_is_array(as_pocket(p)) || pocket_rank(as_pocket(p)) != 1)
                fail(ERR_RANK, __LINE__);
            if (!nested(p)) fail(ERR_DOMAIN, __LINE__);
            if (count(p) > 3) fail(ERR_LENGTH, __LINE__);
        }
        word type = param_part(j, 0), name = param_part(j, 1);
        if (!empty(type) && !text(type)) fail(ERR_DOMAIN, __LINE__);
        if (!empty(name) && !text(name)) fail(ERR_DOMAIN, __LINE__);
        // Called for its errors only; the flags are worked out again when the list is filled.
        apply_param_modifiers(param_part(j, 2));
        check_type_name(param_part(j, 0));
    }
    // Temps nodes must be popped in the reverse order of their pushes, which sets the order of the
    // pops below.
    temps_node hh, hp, hr;
    temps_push(&hh, new_signature_holder());
    temps_push(&hp, alloc_signature_list(np));
    for (uint64_t j = 0; j < np; j++) {
        word type = param_part(j, 0), name = param_part(j, 1);
        pocket* l = as_pocket(hp.pocket);
        // The list holds a name and type pair for each parameter, then all the flags. With two
        // parameters the pairs take offsets 0-1 and 2-3 from SL_FIRST and the flags 4 and 5. Name
        // comes before type here, the reverse of the message.
        pword(l, SL_FIRST + 2 * j) = empty(name) ? 0 : as_word(add_ref(as_pocket(name)));
        pword(l, SL_FIRST + 2 * j + 1) = counted_or_empty(type);
        pword(l, SL_FIRST + 2 * np + j) = apply_param_modifiers(param_part(j, 2));
    }
    pword(as_pocket(hh.pocket), SH_PARAMETERS) = hp.pocket;   // the count moves in
    hp.pocket = 0;
    // The result uses the same layout with one entry: no name is stored, the type goes to offset 1
    // and the flags to offset 2.
    temps_push(&hr, alloc_signature_list(1));
    pword(as_pocket(hr.pocket), SL_FIRST + 1) = counted_or_empty(empty(at(4)) ? 0 : at(4));
    pword(as_pocket(hr.pocket), SL_FIRST + 2) = 1;
    pword(as_pocket(hh.pocket), SH_RESULT) = hr.pocket;
    hr.pocket = 0;
    temps_pop(&hr);
    temps_pop(&hp);
    temps_node ha;
    temps_push(&ha, alloc_function_attributes());
    // Fetched only after the last allocation, as an earlier copy of the word could be stale by
    // now.
    word help = !empty(at(6)) && count(at(6)) > 1 ? item(at(6), 1) : 0;
    pword(as_pocket(ha.pocket), FS_FLAGS) = flags;
    pword(as_pocket(ha.pocket), FS_SLOT2) = hh.pocket;
    // The reference has moved into the record; clearing the node keeps it from being counted
    // twice.
    hh.pocket = 0;
    pword(as_pocket(ha.pocket), FS_SLOT3) = is_pocket_word(help) ? as_word(add_ref(as_pocket(help))) : 0;
    // The first step that touches the function: an error raised before it leaves the function's
    // earlier attributes in place.
    function_attributes_set(as_pocket(hn.pocket), ha.pocket);
    temps_pop(&ha);
    release_slot(&ha.pocket);
    temps_pop(&hh);
    temps_pop(&hn);
    as_pocket(hn.pocket)->ref_count--;   // name nodes belong to their namespace
    leave_object_space();
    temps_pop(&hm);
    release_slot(&hm.pocket);
    return add_ref(shared_one());
}

pocket* text_of(const char16_t* s) { return gui_text_value(s); }

// Puts a counted value into item i of the nested vector held in h.
void put(temps_node* h, uint64_t i, pocket* v) {
    // The cell's address is taken after v has been built, since building v may move the vector.
    // The filler from new_vector is released, and v's reference moves in without a new one being
    // added.
    word* cell = &gui_items(h->pocket)[i];
    release_slot(cell);
    *cell = as_word(v);
}

pocket* new_vector(uint64_t n) {
    pocket* v = pocket_alloc(ET_NESTED, 1, n);
    // An empty vector still has one cell, its prototype, which must be filled as well. Each cell
    // takes its own reference to the shared empty text, so put can release any of them.
    for (uint64_t i = 0; i < (n ? n : 1); i++) gui_items(as_word(v))[i] = as_word(add_ref(shared_empty_char()));
    return v;
}

// Answers four items: modifiers, result type, parameters as name and type pairs, and kind with
// help. Items start as empty texts, so whatever is not recorded comes back empty.
pocket* get_method_info(int n, word message) {
    // Item 2, the function's name, is the least that is needed.
    if (count(message) < 3) fail(ERR_LENGTH, __LINE__);
    temps_node hm;
    temps_push(&hm, add_ref(as_pocket(message)));
    enter_object_space(n);
    pocket* node = function_node(item(hm.pocket, 2));
    pocket* a = function_attributes_of(node);
    temps_node ha;
    temps_push(&ha, a ? add_ref(a) : nullptr);
    // A function with no record is described as a plain method: Virtual, no result type, no
    // parameters, no help.
    uint32_t flags = a ? uint32_t(pword(a, FS_FLAGS)) : F_METHOD;
    const struct {
        uint32_t bit;
        const char16_t* name;
    } shown[] = {{F_PUBLIC, u"Public"},     {F_CONSTRUCTOR, u"Constructor"}, {F_CLASSCTOR, u"ClassConstructor"},
                 {F_WEBMETHOD, u"WebMethod"}, {F_PROTECTED, u"Protected"}};
    // One place is set aside for Static or Virtual, which is shown for every function. Flags 69
    // give a count of 2: Static, Public.
    uint64_t nm = 1;
    for (const auto& s : shown) nm += (flags & s.bit) != 0;
    temps_node r, mods;
    temps_push(&r, new_vector(4));
    temps_push(&mods, new_vector(nm));
    // Virtual here means only that the Static bit is off, whether or not Virtual was ever given.
    put(&mods, 0, text_of(flags & F_STATIC ? u"Static" : u"Virtual"));
    uint64_t k = 1;
    for (const auto& s : shown)
        if (flags & s.bit) put(&mods, k++, text_of(s.name));
    // Popping unlinks the node but leaves its pocket and reference, which then move into the
    // result. The same pattern serves the pairs, the parameter list and the kind.
    temps_pop(&mods);
    put(&r, 0, as_pocket(mods.pocket));
    word holder = ha.pocket ? pword(as_pocket(ha.pocket), FS_SLOT2) : 0;
    // A holder with neither a result nor parameters is treated as no signature at all.
    if (is_pocket_word(holder) && !is_pocket_word(pword(as_pocket(holder), SH_RESULT)) &&
        !is_pocket_word(pword(as_pocket(holder), SH_PARAMETERS)))
        holder = 0;
    word results = is_pocket_word(holder) ? pword(as_pocket(holder), SH_RESULT) : 0;
    word rtype = is_pocket_word(results) && signature_list_count(as_pocket(results)) ? pword(as_pocket(results), SL_FIRST + 1) : 0;
    put(&r, 1, is_pocket_word(rtype) ? add_ref(as_pocket(rtype)) : add_ref(shared_empty_char()));
    word params = is_pocket_word(holder) ? pword(as_pocket(holder), SH_PARAMETERS) : 0;
    uint64_t np = is_pocket_word(params) ? signature_list_count(as_pocket(params)) : 0;
    temps_node ps;
    temps_push(&ps, new_vector(np));
    for (uint64_t j = 0; j < np; j++) {
        temps_node pair;
        temps_push(&pair, new_vector(2));
        // Reached again from the attributes in each round, because making the pair may have moved
        // the list.
        pocket* l = as_pocket(pword(as_pocket(ha.pocket), FS_SLOT2));
        l = as_pocket(pword(l, SH_PARAMETERS));
        word name = pword(l, SL_FIRST + 2 * j), type = pword(l, SL_FIRST + 2 * j + 1);
        if (is_pocket_word(name)) put(&pair, 0, add_ref(as_pocket(name)));
        if (is_pocket_word(type)) put(&pair, 1, add_ref(as_pocket(type)));
        temps_pop(&pair);
        put(&ps, j, as_pocket(pair.pocket));
    }
    temps_pop(&ps);
    put(&r, 2, as_pocket(ps.pocket));
    temps_node kh;
    temps_push(&kh, new_vector(2));
    put(&kh, 0, text_of(flags & F_PROPGET ? u"PropGet" : flags & F_PROPSET ? u"PropSet" : u"Method"));
    word help = ha.pocket ? pword(as_pocket(ha.pocket), FS_SLOT3) : 0;
    // Only a text is passed on; otherwise the help stays the empty text new_vector put there.
    if (is_pocket_word(help) && gui_is_text(help)) put(&kh, 1, add_ref(as_pocket(help)));
    temps_pop(&kh);
    put(&r, 3, as_pocket(kh.pocket));
    temps_pop(&r);
    temps_pop(&ha);
    release_slot(&ha.pocket);
    leave_object_space();
    temps_pop(&hm);
    release_slot(&hm.pocket);
    return as_pocket(r.pocket);
}

// SetFieldInfo: type, modifiers, name, checked in that order.
pocket* set_field_info(int n, word message) {
    uint64_t m = count(message);
    if (m > 5) fail(ERR_DOMAIN, __LINE__);
    // Omitted items read as 0: missing modifiers are allowed, while a missing type or name fails
    // its text check.
    word type = m > 2 ? item(message, 2) : 0, mods = m > 3 ? item(message, 3) : 0, name = m > 4 ? item(message, 4) : 0;
    if (!text(type)) fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(as_pocket(type)) != 1) fail(ERR_RANK, __LINE__);
    uint32_t flags = 0;
    if (!empty(mods)) {
        if (!nested(mods)) fail(ERR_DOMAIN, __LINE__);
        for (uint64_t i = 0; i < count(mods); i++) {
            switch (keyword_item(item(mods, i), field_modifiers)) {
                case 0: if (flags & F_PUBLIC) fail(ERR_DOMAIN, __LINE__); flags &= ~F_PUBLIC; break;
                case 1: if (flags & F_PUBLIC) fail(ERR_DOMAIN, __LINE__); flags |= F_PUBLIC; break;
                case 2: flags |= F_PROTECTED; break;
                case 3: if (flags & F_STATIC) fail(ERR_DOMAIN, __LINE__); flags |= F_VIRTUAL; break;
                case 4: flags |= F_STATIC; break;
                // Words of the table without a case here end in the default with the unknown ones.
                case 6: flags |= F_FINAL; break;
                default: fail(ERR_DOMAIN, __LINE__);
            }
        }
    }
    if (!text(name) || pocket_rank(as_pocket(name)) > 1 || !count(name)) fail(ERR_DOMAIN, __LINE__);
    if (count(name) >= NAME_UNITS) fail(ERR_DOMAIN, __LINE__);
    char16_t field[NAME_UNITS];
    // Copied to the stack before anything can move the heap, so the name stays valid until the
    // field is defined.
    uint64_t k = copy_chars_from_array(field, NAME_UNITS - 1, as_pocket(name), false);
    temps_node hm;
    temps_push(&hm, add_ref(as_pocket(message)));
    check_type_name(item(hm.pocket, 2));
    // the field as the class layer defines one: visible when Public, one for
    // the class when Static, its .NET type and other attributes kept with its
    // definition
    uint32_t member = (flags & F_PUBLIC ? MF_PUBLIC : 0) | (flags & F_STATIC ? MF_SHARED : 0) |
                      (flags & F_VIRTUAL ? MF_NET_VIRTUAL : 0) | (flags & F_PROTECTED ? MF_NET_PROTECTED : 0) |
                      (flags & F_FINAL ? MF_NET_FINAL : 0);
    // The type text gets a node of its own, handed over by address so that the callee sees its
    // current place after a move.
    temps_node ht;
    temps_push(&ht, add_ref(as_pocket(item(hm.pocket, 2))));
    enter_object_space(n);
    bool made = oo_define_field(field, k, member, &ht);
    leave_object_space();
    temps_pop(&ht);
    release_slot(&ht.pocket);
    temps_pop(&hm);
    release_slot(&hm.pocket);
    // Raised only now, after the space frame and the temps nodes have been undone.
    if (!made) fail(ERR_DOMAIN, __LINE__);
    return add_ref(shared_one());
}

// BaseConstructor: the .NET base type's constructor run for the object, the
// message's items after the object and the event name its argument.
pocket* base_constructor(int n, word message) {
    // the message is read again after each step that may move the heap
    temps_node hm;
    temps_push(&hm, add_ref(as_pocket(message)));
    if (!net_object_handles(n) || !load_bridge_library(nullptr)) fail(ERR_DOMAIN, __LINE__);
    void* type = nullptr;
    // The class of the space the call runs in decides which base type is constructed; the object's
    // own class type is used only when that gives none.
    if (pocket* cls = class_of_space(current_space())) type = net_class_type(cls);
    // Fetched again rather than kept from the first check, as loading the library and finding the
    // type came in between.
    net_handles* h = net_object_handles(n);
    if (!h) fail(ERR_DOMAIN, __LINE__);
    void* object = h->object;
    if (!type) type = h->class_type;
    uint64_t request[REQUEST_WORDS] = {};
    // The first word tells the request's size in bytes, 18 * 8 = 144.
    request[0] = REQUEST_WORDS * 8;
    request[1] = reinterpret_cast<uintptr_t>(object);
    request[2] = reinterpret_cast<uintptr_t>(type);
    // The node lies inside the request itself, so while it is linked, an update of its pocket is
    // also an update of the argument the bridge gets.
    auto* node = reinterpret_cast<temps_node*>(&request[REQUEST_SLOT]);
    uint64_t m = count(hm.pocket);
    // Linked while still null, so the argument is protected as soon as it is allocated. With no
    // items after the event name it stays null.
    temps_push(node, nullptr);
    if (m > 2) {
        node->pocket = as_word(pocket_alloc(ET_NESTED, 1, m - 2));
        for (uint64_t i = 2; i < m; i++)
            gui_items(node->pocket)[i - 2] = as_word(add_ref(as_pocket(item(hm.pocket, i))));
    }
    // The status is only kept here; net_status looks at it after the nodes are popped and
    // released, so an error it raises leaves none of them linked.
    int32_t status = int32_t(net_call<uintptr_t>(net_domain_for(object, type), NW_BASE_CONSTRUCTOR, request));
    temps_pop(node);
    release_slot(&node->pocket);
    temps_pop(&hm);
    release_slot(&hm.pocket);
    net_status(status, __LINE__);
    return add_ref(shared_one());
}

// An event not listed returns null with *handled untouched, which tells the caller it was not
// dealt with here. For the others *handled is set before the work starts, so it holds even if the
// handler raises an error.
pocket* method(int n, int event, word message, int* handled) {
    switch (event) {
        case EV_SET_METHOD_INFO: *handled = 1; return set_method_info(n, message);
        case EV_GET_METHOD_INFO: *handled = 1; return get_method_info(n, message);
        case EV_SET_FIELD_INFO: *handled = 1; return set_field_info(n, message);
        case EV_BASE_CONSTRUCTOR: *handled = 1; return base_constructor(n, message);
        case EV_GET_FIELD_INFO: fail(ERR_DOMAIN, __LINE__);
        default: return nullptr;
    }
}

}  // namespace

pocket* net_type_method(int n, int event, word message, int* handled) { return method(n, event, message, handled); }
