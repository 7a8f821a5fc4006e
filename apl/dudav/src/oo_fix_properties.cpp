// ⎕FIX's properties and triggers: a property's functions are called through
// small functions of the class made here, so that the machine calls them like
// any other; a trigger function is called itself.
#include <cstring>
#include "oo.h"
#include "oo_generated.h"
#include "oo_fix_shared.h"

using namespace oo_fix;

namespace {

// Fixes the lines (held in the node's nested vector) without binding.
word fix_lines(temps_node* lines) {
    word r = fix_unbound(add_ref(as_pocket(lines->pocket)));
    return r;
}

void set_line(temps_node* lines, uint64_t i, pocket* text) {
    word* cell = &items_of(lines->pocket)[i];
    word old = *cell;
    *cell = as_word(text);
    release_word(old);
}

// An accessor's attributes: its role and its own access (Overridable or
// Override among them, for an override of the accessor). Gives the node back.
pocket* attach_accessor_attributes(pocket* node, const script_item& a, uint32_t role) {
    temps_node hn;
    temps_push(&hn, add_ref(node));
    attach_attributes(&hn, a, (a.flags & ~(MF_CONSTRUCTOR | MF_DESTRUCTOR | MF_PUBLIC)) | MF_PRIVATE | role);
    temps_pop(&hn);
    node = as_pocket(hn.pocket);
    node->ref_count--;
    return node;
}

// A property's wrapper, bound in its class under a name of the property's
// own: it runs at that class's level and so reaches that class's accessors
// (or their overrides), not a same-named property's of a derived class.
word bind_wrapper(temps_node* cls, temps_node* lines) {
    set_current_space(cls->pocket);
    pocket* node = fix_bound(add_ref(as_pocket(lines->pocket)));
    if (!node) return 0;
    set_member_flags(node, MF_PRIVATE);
    mark_generated_function(sn_value(node));
    return is_pocket_word(sn_value(node)) ? as_word(add_ref(as_pocket(sn_value(node)))) : 0;
}

}  // namespace

namespace oo_fix {

// The entry (name getter setter flags) of a property or trigger in the class.
// Then, where there are, the bracket getter and setter, the whole reader and
// the bracket reader of modified assignment, and a default property's getter.
void add_property_entry(temps_node* cls, text_span name, temps_node* getter, temps_node* setter, uint32_t flags,
                        temps_node* bracket, temps_node* bracket_set, temps_node* reader, temps_node* bracket_reader,
                        temps_node* default_getter) {
    temps_node hn, hf;
    temps_push(&hn, script_span_text(name));
    temps_push(&hf, int_scalar(flags));
    pocket* e = nested_of({&hn, getter, setter, &hf, bracket, bracket_set, reader, bracket_reader, default_getter});
    temps_node he;
    temps_push(&he, e);
    word list = class_info_item(as_pocket(cls->pocket), CI_PROPERTIES);
    temps_node hl;
    temps_push(&hl, is_pocket_word(list) ? add_ref(as_pocket(list)) : nullptr);
    append_item(&hl.pocket, he.pocket);
    class_info_store(&cls->pocket, CI_PROPERTIES, hl.pocket);
    temps_release_above(&hn);
    temps_pop(&hn);
    release_word(hn.pocket);
}

}  // namespace oo_fix

namespace {

// Brackets on a simple property in a modified or indexed assignment: the
// whole value is read through get, indexed as an array (the items in the
// caller's origin, elided ones whole axes), and for a store given back to set.
void simple_bracket_wrappers(temps_node* cls, text_span name, bool settable, temps_node* reader, temps_node* store) {
    for (int set = 0; set < 2; set++) {
        if (set && !settable) break;
        temps_node bl;
        int lines = set ? 13 : 12;
        temps_push(&bl, pocket_alloc(ET_NESTED, 1, lines));
        for (int i = 0; i < lines; i++) items_of(bl.pocket)[i] = 0;
        set_line(&bl, 0, set ? line_builder().put(U"{⍙R}←⍙I ⍙").put_ident(name).put(U"⍙PXSET ⍙X;⍙O;⍙M;⍙K;⍙V;⍙W;⍙J").done()
                             : line_builder().put(U"⍙R←⍙I ⍙").put_ident(name).put(U"⍙PXIDX ⍙X;⍙O;⍙M;⍙K;⍙W;⍙J").done());
        set_line(&bl, 1, text32(set ? U"⍙O ⍙M ⍙K ⍙V←⍙X ⋄ ⍙R←⍙V" : U"⍙O ⍙M ⍙K←⍙X"));
        set_line(&bl, 2, line_builder().put(U"⍙W←⍙I.⍙").put_ident(name).put(U"⍙PGET ⋄ ⎕SIGNAL((≢⍙K)≠⍴⍴⍙W)/4").done());
        set_line(&bl, 3, text32(U":For ⍙J :In ⍳≢⍙K"));
        set_line(&bl, 4, text32(U"⍙K[⍙J]←⊂(⎕IO+⍙J⊃⍙M)⊃(⍳⍙J⊃⍴⍙W)((⍙J⊃⍙K)+⎕IO-⍙O)"));
        set_line(&bl, 5, text32(U":EndFor"));
        // errors are the caller's, as the brackets' own would be
        set_line(&bl, 6, text32(U"⎕SIGNAL(∨/(⍴⍙W){∨/,(⍵<⎕IO)∨⍵≥⍺+⎕IO}¨⍙K)/3"));
        set_line(&bl, 7, text32(U":Trap 0"));
        set_line(&bl, 8, text32(set ? U"(⍙K⌷⍙W)←⍙V" : U"⍙R←⍙K⌷⍙W"));
        set_line(&bl, 9, text32(U":Else"));
        set_line(&bl, 10, text32(U"⎕SIGNAL ⎕EN"));
        set_line(&bl, 11, text32(U":EndTrap"));
        if (set) set_line(&bl, 12, line_builder().put(U"⍙I ⍙I.⍙").put_ident(name).put(U"⍙PSET ⍙W").done());
        (set ? store : reader)->pocket = bind_wrapper(cls, &bl);
        temps_pop(&bl);
        release_word(bl.pocket);
    }
}

}  // namespace

namespace oo_fix {

// The name after the given one in a property section's list, or an empty span.
text_span next_section_name(const script_item& it, text_span name) {
    const char32_t* t = g_script.text;
    uint32_t i = name.at + name.length, e = it.names.at + it.names.length;
    while (i < e && (t[i] == U' ' || t[i] == U'\t')) i++;
    if (i >= e || t[i] != U',') return {};
    i++;
    while (i < e && (t[i] == U' ' || t[i] == U'\t')) i++;
    uint32_t a = i;
    while (i < e && t[i] != U' ' && t[i] != U'\t' && t[i] != U',') i++;
    return {a, i - a};
}

}  // namespace oo_fix

namespace {

// Lines line.. line+3 of a setter: the set function called once per element
// place of ⍙P, with that place and its item of the value (a name of the
// setter's whose shape is ⍙P's) in the argument namespace ⍙A.
void put_element_sets(temps_node* bl, unsigned line, temps_node* hset, const char32_t* value) {
    set_line(bl, line, text32(U":For ⍙J :In ⍳≢,⍙P"));
    set_line(bl, line + 1,
             line_builder().put(U"⍙A.Indexers←⍙J⊃,⍙P ⋄ ⍙A.NewValue←(,").put(value).put(U")[⍙J]").done());
    set_line(bl, line + 2, line_builder().put(U"⍙I.").put_name(as_pocket(hset->pocket)).put(U" ⍙A").done());
    set_line(bl, line + 3, text32(U":EndFor"));
}

// Lines 3-10 of a numbered property's bracket functions: the places the
// bracket items name, checked against the shape (the shape function reached
// through `on`), in the class's origin, in ⍙P.
// Squad's items (a fourth item ⍙Q of the reader's argument: their axes and
// the error for one beyond the rank) are spread over the axes, the others elided.
void put_numbered_places(temps_node* bl, temps_node* hshape, bool shape_arg, const char32_t* on,
                         bool squad = false) {
    line_builder b;
    b.put(U"⍙S←,");
    if (hshape->pocket) b.put(on).put_name(as_pocket(hshape->pocket)).put(shape_arg ? U" ⍙A" : U"");
    else b.put(U"⍬");
    if (squad)
        b.put(U" ⋄ →(0=≢⍙Q)/4 ⋄ ⍙Q←⊃⍙Q ⋄ ⎕SIGNAL(∨/(⊃⍙Q)≥≢⍙S)/⊃⌽⍙Q ⋄ ⍙E←(≢⍙S)⍴⊂⍬ ⋄ ⍙E[⎕IO+⊃⍙Q]←⍙K")
            .put(U" ⋄ ⍙M←(⍳≢⍙S)∊⎕IO+⊃⍙Q ⋄ ⍙K←⍙E");
    set_line(bl, 3, b.done());
    set_line(bl, 4, text32(U"⎕SIGNAL((≢⍙S)≠≢⍙K)/4"));
    set_line(bl, 5, text32(U":For ⍙J :In ⍳≢⍙K"));
    // an elided axis is the whole axis; given indices move to the class's origin
    set_line(bl, 6, text32(U"⍙K[⍙J]←⊂(⎕IO+⍙J⊃⍙M)⊃(⍳⍙J⊃⍙S)((⍙J⊃⍙K)+⎕IO-⍙O)"));
    set_line(bl, 7, text32(U":EndFor"));
    set_line(bl, 8, text32(U"⎕SIGNAL(∨/{∨/,⍵}¨(⍙K<⎕IO)∨⍙K≥⍙S+⎕IO)/3"));
    set_line(bl, 9, text32(U"⍙P←⎕IO⊃⍙K ⋄ →(1=≢⍙K)/11"));
    set_line(bl, 10, text32(U"⍙P←⊃∘.,/,¨¨⍙K"));
}

// The wrappers of one of a section's properties, each telling the accessors
// its own name, and its entry in the class.
void build_property_wrappers(const script_item& it, text_span name, temps_node* hcls, temps_node* hget,
                             temps_node* hset, temps_node* hshape, bool get_arg, bool shape_arg) {
    // the getter: a niladic function whose value is the property's
    temps_node lines;
    temps_push(&lines, pocket_alloc(ET_NESTED, 1, it.property_kind == 1 ? 5 : 4));
    set_line(&lines, 0, line_builder().put(U"⍙R←⍙").put_ident(name).put(U"⍙PGET;⍙A;⍙S").done());
    set_line(&lines, 1, text32(U"⍙A←⎕NS ''"));
    set_line(&lines, 2, line_builder().put(U"⍙A.Name←,'").put(name).put(U"'").done());
    if (!hget->pocket) {
        set_line(&lines, 3, text32(U"⎕SIGNAL 2"));
    } else if (it.property_kind == 2) {
        // a keyed property is read only through brackets
        set_line(&lines, 3, text32(U"⎕SIGNAL 16"));
    } else if (it.property_kind == 1) {
        line_builder b;
        b.put(U"⍙S←");
        if (hshape->pocket) b.put_name(as_pocket(hshape->pocket)).put(shape_arg ? U" ⍙A" : U"");
        else b.put(U"⍬");
        set_line(&lines, 3, b.done());
        set_line(&lines, 4, line_builder()
                                .put(U"⍙R←⍙S⍴{0=≢⍵:⍬ ⋄ {⍙A.Indexers←⍵ ⋄ ")
                                .put_name(as_pocket(hget->pocket))
                                .put(U" ⍙A}¨⍵},⍳⍙S")
                                .done());
    } else {
        set_line(&lines, 3,
                 line_builder().put(U"⍙R←").put_name(as_pocket(hget->pocket)).put(get_arg ? U" ⍙A" : U"").done());
    }
    temps_node hgetter, hsetter;
    temps_push(&hgetter, nullptr);
    temps_push(&hsetter, nullptr);
    hgetter.pocket = bind_wrapper(hcls, &lines);
    if (hset->pocket) {
        temps_node sl;
        // a whole numbered property is stored element by element, as
        // brackets naming every element would; a keyed one only through brackets
        bool numbered = it.property_kind == 1 && hshape->pocket;
        uint64_t count = numbered ? 11 : it.property_kind == 2 ? 4 : 6;
        temps_push(&sl, pocket_alloc(ET_NESTED, 1, count));
        for (uint64_t i = 0; i < count; i++) items_of(sl.pocket)[i] = 0;
        set_line(&sl, 0, line_builder().put(U"{⍙R}←⍙I ⍙").put_ident(name).put(U"⍙PSET ⍙V;⍙A;⍙S;⍙P;⍙W;⍙J").done());
        set_line(&sl, 1, text32(U"⍙A←⎕NS ''"));
        set_line(&sl, 2, line_builder().put(U"⍙A.Name←,'").put(name).put(U"'").done());
        if (it.property_kind == 2) {
            set_line(&sl, 3, text32(U"⎕SIGNAL 16"));
        } else if (numbered) {
            line_builder b;
            b.put(U"⍙S←,⍙I.").put_name(as_pocket(hshape->pocket)).put(shape_arg ? U" ⍙A" : U"");
            // indices in the object's origin, as its set function reads them
            set_line(&sl, 3, b.put(U" ⋄ ⍙P←,⍙I.⎕IO+(⍳⍙S)-⎕IO ⋄ ⍙W←⍙V").done());
            // one value goes to every element
            set_line(&sl, 4, text32(U"→(1≠≢,⍙W)/5 ⋄ ⍙W←⍙S⍴⍙W"));
            set_line(&sl, 5, text32(U"⎕SIGNAL((≢⍙S)≠⍴⍴⍙W)/4 ⋄ ⎕SIGNAL(⍙S≢⍴⍙W)/5"));
            put_element_sets(&sl, 6, hset, U"⍙W");
            set_line(&sl, 10, text32(U"⍙R←⍙V"));
        } else {
            set_line(&sl, 3, text32(U"⍙A.NewValue←⍙V"));
            set_line(&sl, 4, line_builder().put(U"⍙I.").put_name(as_pocket(hset->pocket)).put(U" ⍙A").done());
            set_line(&sl, 5, text32(U"⍙R←⍙V"));
        }
        hsetter.pocket = bind_wrapper(hcls, &sl);
        temps_pop(&sl);
        release_word(sl.pocket);
    }
    // brackets on a numbered or keyed property reach the get function
    // for the selected elements or keys only. The niladic form finds the
    // bracket items waiting in the object under a name no user writes;
    // the dyadic one (⍺ the object, ⍵ the items) serves modified
    // assignment, and a third form reads the whole value for it.
    temps_node hbracket, hbreader, hreader;
    temps_push(&hbracket, nullptr);
    temps_push(&hbreader, nullptr);
    temps_push(&hreader, nullptr);
    for (int dyadic = 0; dyadic < 2 && hget->pocket && (it.property_kind == 1 || it.property_kind == 2); dyadic++) {
        temps_node bl;
        bool numbered = it.property_kind == 1;
        const char32_t* on = dyadic ? U"⍙I." : U"";
        temps_push(&bl, pocket_alloc(ET_NESTED, 1, numbered ? 12 : 7));
        for (uint64_t i = 0; i < (numbered ? 12u : 7u); i++) items_of(bl.pocket)[i] = 0;
        // the niladic form is a member of the class, under a name of the
        // property's own: a default property reaches it through the object
        set_line(&bl, 0, dyadic ? line_builder().put(U"⍙R←⍙I ⍙").put_ident(name).put(U"⍙PIDX ⍙X;⍙A;⍙S;⍙K;⍙P;⍙O;⍙M;⍙J;⍙E;⍙Q").done()
                                : line_builder()
                                      .put(U"⍙R←⍙")
                                      .put_ident(name)
                                      .put(U"⍙bget;⍙A;⍙S;⍙K;⍙P;⍙O;⍙M;⍙J;⍙E")
                                      .done());
        set_line(&bl, 1, text32(!dyadic ? U"⍙O ⍙M ⍙K←⍙⍙IX ⋄ ⎕EX'⍙⍙IX'"
                                : numbered ? U"⍙O ⍙M ⍙K←3↑⍙X ⋄ ⍙Q←3↓⍙X"
                                           : U"⍙O ⍙M ⍙K←⍙X"));
        set_line(&bl, 2, line_builder().put(U"⍙A←⎕NS'' ⋄ ⍙A.Name←,'").put(name).put(U"'").done());
        if (numbered) {
            put_numbered_places(&bl, hshape, shape_arg, on, dyadic);
            set_line(&bl, 11, line_builder()
                                  .put(U"⍙R←{0∊⍴⍵:(⍴⍵)⍴0 ⋄ {⍙A.Indexers←⍵ ⋄ ⍙E←")
                                  .put(on)
                                  .put_name(as_pocket(hget->pocket))
                                  .put(get_arg ? U" ⍙A" : U"")
                                  .put(U" ⋄ 0=⍴⍴⍙E:⍙E ⋄ ⎕SIGNAL 4}¨⍵}⍙P")
                                  .done());
        } else {
            // a keyed get hears the items as keys; its result must fit them
            set_line(&bl, 3, text32(U"⍙A.Indexers←⍙K ⋄ ⍙A.IndexersSpecified←⍙M"));
            set_line(&bl, 4, line_builder()
                                 .put(U"⍙R←")
                                 .put(on)
                                 .put_name(as_pocket(hget->pocket))
                                 .put(get_arg ? U" ⍙A" : U"")
                                 .done());
            set_line(&bl, 5, text32(U"⍙E←⊃,/⍙M{⍺:⍴⍵ ⋄ ¯1}¨⍙K ⋄ ⎕SIGNAL((≢⍙E)≠⍴⍴⍙R)/4"));
            set_line(&bl, 6, text32(U"⎕SIGNAL(∨/(⍙E≥0)∧⍙E≠⍴⍙R)/5"));
        }
        if (dyadic) {
            hbreader.pocket = bind_wrapper(hcls, &bl);
        } else {
            set_current_space(hcls->pocket);
            temps_pop(&bl);
            pocket* node = fix_bound(as_pocket(bl.pocket));
            temps_push(&bl, nullptr);
            if (node) {
                set_member_flags(node, MF_PRIVATE);
                mark_generated_function(sn_value(node));
                if (is_pocket_word(sn_value(node))) hbracket.pocket = as_word(add_ref(as_pocket(sn_value(node))));
            }
        }
        temps_pop(&bl);
        release_word(bl.pocket);
    }
    // a default property: brackets on the object itself read it
    temps_node hdefault;
    temps_push(&hdefault, nullptr);
    if (hget->pocket && (it.flags & MF_INDEXER)) {
        temps_node dl;
        temps_push(&dl, pocket_alloc(ET_NESTED, 1, 3));
        for (int i = 0; i < 3; i++) items_of(dl.pocket)[i] = 0;
        set_line(&dl, 0, text32(U"⍙R←⍙PDEF;⍙I"));
        set_line(&dl, 1, text32(U"⍙I←⍙⍙DI ⋄ ⎕EX'⍙⍙DI'"));
        line_builder b;
        b.put(U"⍙R←⍙I.");
        if (it.property_kind == 1 || it.property_kind == 2) b.put(U"⍙").put_ident(name).put(U"⍙bget");
        else b.put(name);
        set_line(&dl, 2, b.done());
        hdefault.pocket = fix_lines(&dl);
        temps_pop(&dl);
        release_word(dl.pocket);
    }
    if (hget->pocket && it.property_kind != 2) {
        temps_node rl;
        temps_push(&rl, pocket_alloc(ET_NESTED, 1, 2));
        items_of(rl.pocket)[0] = items_of(rl.pocket)[1] = 0;
        set_line(&rl, 0, line_builder().put(U"⍙R←⍙I ⍙").put_ident(name).put(U"⍙PREAD ⍙X").done());
        set_line(&rl, 1, line_builder().put(U"⍙R←⍙I.⍙").put_ident(name).put(U"⍙PGET").done());
        hreader.pocket = bind_wrapper(hcls, &rl);
        temps_pop(&rl);
        release_word(rl.pocket);
    }
    // and an assignment through brackets reaches the set function for
    // the selected elements or keys: ⍵ is (origin mask items value)
    temps_node hbset;
    temps_push(&hbset, nullptr);
    if (hset->pocket && (it.property_kind == 1 || it.property_kind == 2)) {
        temps_node bl;
        bool numbered = it.property_kind == 1;
        uint64_t count = numbered ? 18 : 8;
        temps_push(&bl, pocket_alloc(ET_NESTED, 1, count));
        for (uint64_t i = 0; i < count; i++) items_of(bl.pocket)[i] = 0;
        set_line(&bl, 0, line_builder().put(U"{⍙R}←⍙I ⍙").put_ident(name).put(U"⍙PBSET ⍙X;⍙A;⍙S;⍙K;⍙P;⍙O;⍙M;⍙J;⍙V;⍙E").done());
        set_line(&bl, 1, text32(U"⍙O ⍙M ⍙K ⍙V←⍙X ⋄ ⍙R←⍙V"));
        set_line(&bl, 2, line_builder().put(U"⍙A←⎕NS'' ⋄ ⍙A.Name←,'").put(name).put(U"'").done());
        if (numbered) {
            put_numbered_places(&bl, hshape, shape_arg, U"⍙I.");
            // one value goes to every selected element
            set_line(&bl, 11, text32(U"→(1≠≢,⍙V)/13"));
            set_line(&bl, 12, text32(U"⍙V←(⍴⍙P)⍴⍙V"));
            set_line(&bl, 13, text32(U"⎕SIGNAL((⍴⍴⍙P)≠⍴⍴⍙V)/4 ⋄ ⎕SIGNAL((⍴⍙P)≢⍴⍙V)/5"));
            put_element_sets(&bl, 14, hset, U"⍙V");
        } else {
            set_line(&bl, 3, text32(U"⍙A.Indexers←⍙K ⋄ ⍙A.IndexersSpecified←⍙M ⋄ ⍙A.NewValue←⍙V"));
            // one value fits any keys; else the value's shape must fit them
            set_line(&bl, 4, text32(U"⍙E←⊃,/⍙M{⍺:⍴⍵ ⋄ ¯1}¨⍙K ⋄ →(1=≢,⍙V)/7"));
            set_line(&bl, 5, text32(U"⎕SIGNAL((≢⍙E)≠⍴⍴⍙V)/4"));
            set_line(&bl, 6, text32(U"⎕SIGNAL(∨/(⍙E≥0)∧⍙E≠⍴⍙V)/5"));
            set_line(&bl, 7, line_builder().put(U"⍙I.").put_name(as_pocket(hset->pocket)).put(U" ⍙A").done());
        }
        hbset.pocket = bind_wrapper(hcls, &bl);
        temps_pop(&bl);
        release_word(bl.pocket);
    }
    if (hget->pocket && it.property_kind != 1 && it.property_kind != 2)
        simple_bracket_wrappers(hcls, name, hset->pocket != 0, &hbreader, &hbset);
    uint32_t flags = it.flags | (it.property_kind << 24);
    add_property_entry(hcls, name, &hgetter, &hsetter, flags, &hbracket, &hbset, &hreader, &hbreader, &hdefault);
    if (hgetter.pocket && ((it.flags & MF_SHARED) || !(ns_flags(as_pocket(hcls->pocket)) & NSF_CLASS))) {
        // a shared property lives in the class itself
        set_current_space(hcls->pocket);
        pocket* node = lookup_span(name);
        store_counted(&sn_value(node), hgetter.pocket);
        sn_set_class(node, NC_FUNCTION);
        set_member_flags(node, it.flags);
        node->flags |= SN_PROPERTY_MARKS;
    }
    temps_release_above(hshape);
}

// A property's name must be free in its class: no field, function or
// variable there, and no earlier section's property of the same name.
bool property_name_taken(uint32_t k, text_span name, pocket* cls) {
    const script_item& it = g_script.items[k];
    for (uint32_t j = 0; j < k; j++) {
        const script_item& o = g_script.items[j];
        if (o.type != SI_PROPERTY || o.parent != it.parent) continue;
        for (text_span n = o.name; n.length; n = next_section_name(o, n))
            if (n.length == name.length &&
                !memcmp(g_script.text + n.at, g_script.text + name.at, name.length * sizeof(char32_t)))
                return true;
    }
    word tree = pword(cls, NS_TREE);
    pocket* m = is_pocket_word(tree) ? symbol_lookup_in_tree(as_pocket(tree), g_script.text + name.at, name.length,
                                                             ET_WCHAR32, true)
                                     : nullptr;
    return m && sn_class(m) != NC_UNDEFINED && !is_property_node(m);
}

}  // namespace

namespace oo_fix {

void build_properties(temps_node* home) {
    for (uint32_t k = 0; k < g_script.item_count; k++) {
        script_item& it = g_script.items[k];
        if (it.type != SI_PROPERTY || it.parent < 0 || !it.name.length) continue;
        temps_node hcls;
        temps_push(&hcls, add_ref(as_pocket(def_space(it.parent, home))));
        set_current_space(hcls.pocket);
        // the accessors, fixed as members of the class
        temps_node hget, hset, hshape;
        temps_push(&hget, nullptr);
        temps_push(&hset, nullptr);
        temps_push(&hshape, nullptr);
        bool get_arg = false, shape_arg = false;
        for (uint32_t j = k + 1; j < g_script.item_count; j++) {
            script_item& a = g_script.items[j];
            if (a.type != SI_FUNCTION || a.parent != int32_t(k)) continue;
            if (a.last >= g_script.lines) continue;
            // the header names the role: r←get, set a, r←shape; the function is
            // kept under a name of its own property's
            const char32_t* h = g_script.text + g_script.line_start[a.first];
            uint32_t n = g_script.line_length[a.first], i = 0;
            while (i < n && (h[i] == U' ' || h[i] == U'\t' || h[i] == U'∇')) i++;
            uint32_t arrow = i;
            while (arrow < n && h[arrow] != U'←' && h[arrow] != U' ' && h[arrow] != U';') arrow++;
            uint32_t name_at = (arrow < n && h[arrow] == U'←') ? arrow + 1 : i;
            while (name_at < n && h[name_at] == U' ') name_at++;
            uint32_t name_end = name_at;
            while (name_end < n && h[name_end] != U' ' && h[name_end] != U';' && h[name_end] != U'(') name_end++;
            char32_t word[8];
            uint32_t wl = 0;
            for (uint32_t c = name_at; c < name_end && wl < 7; c++) word[wl++] = (h[c] >= U'a' && h[c] <= U'z') ? h[c] - 32 : h[c];
            word[wl] = 0;
            temps_node* role = nullptr;
            const char32_t* role_name = U"";
            if (name_end - name_at == 3 && !memcmp(word, U"GET", 3 * sizeof(char32_t)) && name_at != i) role = &hget, role_name = U"get";
            else if (name_end - name_at == 3 && !memcmp(word, U"SET", 3 * sizeof(char32_t)) && name_at == i) role = &hset, role_name = U"set";
            else if (name_end - name_at == 5 && !memcmp(word, U"SHAPE", 5 * sizeof(char32_t)) && name_at != i) role = &hshape, role_name = U"shape";
            if (!role) {
                script_report(544, a.first, 0);
                continue;
            }
            line_builder b;
            for (uint32_t c = 0; c < name_at; c++) b.text[b.n++] = h[c] == U'∇' ? U' ' : h[c];
            b.put(role_name).put(U"_");
            b.put_ident(it.name);
            for (uint32_t c = name_end; c < n && b.n < 1000; c++) b.text[b.n++] = h[c];
            temps_node fl;
            temps_push(&fl, del_function_lines(a));
            set_line(&fl, 0, b.done());
            temps_pop(&fl);
            pocket* node = fix_bound(as_pocket(fl.pocket));
            if (!node) {
                script_report(537, a.first, 0);
                continue;
            }
            set_member_flags(node, (a.flags & ~(MF_CONSTRUCTOR | MF_DESTRUCTOR | MF_PUBLIC)) | MF_PRIVATE);
            node = attach_accessor_attributes(node, a, role == &hget ? MF_PROPERTY_GET
                                                       : role == &hset ? MF_PROPERTY_SET
                                                                       : MF_PROPERTY_SHAPE);
            pocket* nm = symbol_name_vector(node);
            release_word(role->pocket);
            role->pocket = as_word(nm);
            if (role == &hget) get_arg = header_arity(a) >= 0;
            // a numbered or keyed property hands its accessors the places
            if (it.property_kind && role != &hshape && header_arity(a) < 0) script_report(605, a.first, 0);
            if (role == &hshape) shape_arg = header_arity(a) >= 0;
        }
        if (it.property_kind == 1 && !hshape.pocket) script_report(596, it.first, 0);
        if (it.property_kind != 1 && hshape.pocket) script_report(595, it.first, 0);
        // every name of the section is a property of its own, served by the
        // same accessors
        for (text_span name = it.name; name.length; name = next_section_name(it, name)) {
            if (property_name_taken(k, name, as_pocket(hcls.pocket)))
                script_report(536, it.first, name.at - g_script.line_start[it.first], g_script.text + name.at,
                              name.length);
            build_property_wrappers(it, name, &hcls, &hget, &hset, &hshape, get_arg, shape_arg);
            set_current_space(hcls.pocket);
        }
        temps_release_above(&hcls);
        temps_pop(&hcls);
        release_word(hcls.pocket);
    }
}

}  // namespace oo_fix
