// The upgrade chain of older images: namespace records of the narrower
// layouts widened with every holder re-pointed, the .NET event data of a
// NetType object made into event members, the stages that run for each
// revision, and an older image brought up to date by the loader itself.
#include <gtest/gtest.h>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>
#include "../../gui/gui_model.h"
#include "heap.h"
#include "host.h"
#include "names.h"
#include "oo.h"
#include "oo_upgrade.h"
#include "sessfile.h"
#include "sysvars.h"
#include "test_support.h"
#include "traverse.h"
#include "ws.h"
#include "ws_load.h"
#include "ws_status.h"
#include "ws_upgrade.h"

void gui_net_upgrade_install();

namespace oo_upgrade_chain_test {

namespace {

using test_support::chars;
using test_support::fresh_workspace;
using test_support::name_holding;
using test_support::nest;

word value_of(const char* name) { return sn_value(test_support::node(name)); }

// The value of the name inside the space.
word value_in(word space, const char* name) {
    push_space_frame();
    set_current_space(space);
    word v = value_of(name);
    pop_space_frame();
    return v;
}

// A namespace record's block that the namespace rule must not see: the
// count is taken directly.
void drop_count(word w) { as_pocket(w)->ref_count--; }

// The namespace in the named cell rewritten in the layout of n payloads
// (the flag word after them): every holder comes to the old record. With n
// above 8 the payloads past the eighth hold `extra` (counted).
void narrow_space(pocket* ns, uint64_t n, pocket* extra) {
    temps_node hcur, hold;
    temps_push(&hcur, add_ref(ns));
    word* b = getspace(5 + n + 1);
    b[1] = 1;
    b[2] = NS_RECORD_FLAGS;
    memset(b + 3, 0, (n + 3) * sizeof(word));
    b[4] = n;
    temps_push(&hold, reinterpret_cast<pocket*>(b));
    pocket* cur = as_pocket(hcur.pocket);
    pocket* old = as_pocket(hold.pocket);
    pword(old, NS_PARENT) = pword(cur, NS_PARENT);
    pword(cur, NS_PARENT) = 0;
    for (uint64_t i = 0; i < 8; i++) {
        if (i >= n) {
            ASSERT_EQ(pword(cur, NS_TREE + i), 0u) << "payload " << i << " would be lost";
            continue;
        }
        pword(old, NS_TREE + i) = pword(cur, NS_TREE + i);
        pword(cur, NS_TREE + i) = 0;
    }
    for (uint64_t i = 8; i < n; i++) pword(old, NS_TREE + i) = as_word(add_ref(extra));
    pword(old, NS_TREE + n) = ns_flags(cur);
    word c = hcur.pocket, o = hold.pocket;
    temps_pop(&hold);
    temps_pop(&hcur);
    replace_references_everywhere(c, o);
    ASSERT_EQ(as_pocket(c)->ref_count, 1u);
    heap_free_block(pw(as_pocket(c)));
    drop_count(o);
}
void narrow(const char* name, uint64_t n, pocket* extra) { narrow_space(as_pocket(value_of(name)), n, extra); }

uint64_t narrow_records() {
    uint64_t n = 0;
    heap_for_each_pocket(
        [](pocket* p, void* a) {
            if (pocket_kind_of(p) == KIND_INTERP_RECORD && is_namespace_pocket(p) && pword(p, NS_COUNT) != 8)
                ++*static_cast<uint64_t*>(a);
        },
        &n);
    return n;
}

// N holding v←42 and a child space C, held besides by a nested array and by
// register 5.
struct sample_space {
    temps_node other;
    uint64_t flags;
};
void make_sample(sample_space* s) {
    pocket* ns = new_namespace(nullptr);
    name_holding("N", ns, NC_NAMESPACE);
    push_space_frame();
    set_current_space(value_of("N"));
    name_holding("v", test_support::int_scalar(42), NC_VARIABLE);
    name_holding("C", new_namespace(nullptr), NC_NAMESPACE);
    pop_space_frame();
    ns = as_pocket(value_of("N"));
    ns_flags(ns) |= NSF_WEAK_REFS;   // a flag of its own, to see it carried
    s->flags = ns_flags(ns);
    temps_push(&s->other, nest({add_ref(ns)}));
    test_support::put(5, add_ref(as_pocket(value_of("N"))));
}

// Everything the sample's holders see of the widened record.
void expect_widened(sample_space* s) {
    pocket* w = as_pocket(value_of("N"));
    EXPECT_EQ(pocket_block_words(w), uint64_t(NS_WORDS));
    EXPECT_EQ(pword(w, NS_COUNT), 8u);
    EXPECT_EQ(ns_flags(w), s->flags);
    EXPECT_EQ(test_support::item(as_pocket(s->other.pocket), 0), w);
    EXPECT_EQ(reg(5).pocket, as_word(w));
    EXPECT_EQ(pword(as_pocket(pword(w, NS_OWN_REF)), REF_TARGET), as_word(w));
    EXPECT_EQ(space_of_ref(pword(as_pocket(value_in(as_word(w), "C")), NS_PARENT)), w);
    word v = value_in(as_word(w), "v");
    ASSERT_TRUE(is_pocket_word(v));
    EXPECT_EQ(test_support::values(as_pocket(v)), test_support::V({42}));
    // the name, the nested array, the register and its own reference
    EXPECT_EQ(w->ref_count, 4u);
    EXPECT_EQ(narrow_records(), 0u);
}

void release_sample(sample_space* s) {
    temps_pop(&s->other);
    release_word(s->other.pocket);
    test_support::put(5, nullptr);
}

TEST(NamespaceUpgrade, NarrowRecordsAreWidenedAndEveryHolderComesAlong) {
    struct row {
        uint64_t payloads;
        const char* what;
    };
    const row rows[] = {
        {4, "up to its own reference"},
        {7, "without the queue link"},
        {10, "two payloads past the eighth, let go"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fresh_workspace();
        sample_space s;
        make_sample(&s);
        pocket* extra = chars(U"extra");
        narrow("N", r.payloads, extra);
        ASSERT_EQ(narrow_records(), 1u);
        upgrade_namespace_records();
        expect_widened(&s);
        EXPECT_EQ(extra->ref_count, 1u);
        // a second run finds nothing to widen
        pocket* before = as_pocket(value_of("N"));
        upgrade_namespace_records();
        EXPECT_EQ(as_pocket(value_of("N")), before);
        release_word(as_word(extra));
        release_sample(&s);
        EXPECT_EQ(heap_check_guarded(), 0);
    }
}

// Records of every older layout the class stages know, made by hand.
struct old_records {
    bool space;
    pocket* property;   // as first made; found again through P
    pocket* field;
};

pocket* placeholder(unsigned sub, unsigned words) { return alloc_ref_pocket(words, sub); }

void make_old_records(old_records* o, bool space) {
    o->space = space;
    if (space) {
        sample_space s;
        make_sample(&s);
        release_sample(&s);
        narrow("N", 7, nullptr);
    }
    pocket* prop = placeholder(PH_PROPERTY, 7);
    pword(prop, 5) = as_word(chars(U"get"));
    name_holding("P", prop, NC_PROPERTY);
    pocket* field = placeholder(11, 8);
    pword(field, 3) = as_word(test_support::int_scalar(7));
    pword(field, 5) = as_word(chars(U"stale"));
    name_holding("F", field, NC_VARIABLE);
    // a class of the layout before levels
    temps_node hc;
    temps_push(&hc, new_namespace(nullptr));
    ns_flags(as_pocket(hc.pocket)) |= NSF_CLASS;
    pocket* ci = pocket_alloc(ET_NESTED, 1, CI_ITEMS);
    for (uint64_t i = 0; i < CI_ITEMS; i++) static_cast<word*>(pocket_data(ci))[i] = 0;
    store_counted(&pword(as_pocket(hc.pocket), NS_CLASS), as_word(ci));
    ci->ref_count--;
    temps_pop(&hc);
    name_holding("K", as_pocket(hc.pocket), NC_NAMESPACE);
}

// Which of the old records the chain converted: s space widened, p property
// defined, f field defined, k class given a level, l field link taken.
std::string converted() {
    std::string r;
    if (is_pocket_word(value_of("N")) && pword(as_pocket(value_of("N")), NS_COUNT) == 8) r += "s";
    if (pocket_block_words(as_pocket(value_of("P"))) == 13) r += "p";
    pocket* f = as_pocket(value_of("F"));
    if (placeholder_subtype(f) == PH_FIELD_DEF) r += "f";
    else if (pword(f, 5) == pword(f, 3)) r += "l";
    if (oo_first_level(as_pocket(value_of("K")))) r += "k";
    return r;
}

TEST(UpgradeChain, EachRevisionRunsTheStagesNewerThanItself) {
    struct row {
        uint16_t revision;
        bool with_space;   // only where the chain widens it (a narrow one left is unreadable)
        const char* expected;
    };
    const row rows[] = {
        {0x0B00, true, "spfk"},
        {0x0B01, true, "spfk"},     // the namespace stage three times over
        {0x0B03, true, "spfk"},
        {0x0B04, true, "sfk"},      // property records were of today's layout
        {0x0B06, true, "sfk"},
        {0x0B08, false, "fk"},
        {0x0B09, false, "f"},
        {0x0B0A, false, "f"},
        {0x0B0B, false, "l"},       // no field placeholder stage; the link stage
        {0x0D01, false, "l"},
        {0x0D02, false, ""},
        {0x0F02, false, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.revision);
        fresh_workspace();
        EXPECT_TRUE(image_revision_known(r.revision));
        old_records o;
        make_old_records(&o, r.with_space);
        image_upgrade(r.revision);
        EXPECT_EQ(converted(), r.expected);
        if (r.revision == WS_REVISION) {
            EXPECT_EQ(image_upgrade_stages_run, 0u);
        }
        if (r.with_space) {
            EXPECT_EQ(heap_check_guarded(), 0);
        }
    }
}

TEST(UpgradeChain, RevisionsNoImageWasWrittenWithAreNotKnown) {
    for (uint16_t rev : {0x0B07, 0x0B0E, 0x0B11, 0x0C02, 0x0D06, 0x0E05, 0x0F01, 0x0F03})
        EXPECT_FALSE(image_revision_known(rev)) << std::hex << rev;
}

// ---- .NET event data of a NetType object ----

// An old per-event record: the next one, the name, the parameters' record
// (a leading word, the names, then their types).
pocket* interp_record(uint64_t payloads) {
    word* b = getspace(5 + payloads);
    b[1] = 1;
    b[2] = KIND_INTERP_RECORD | (uint64_t(9) << 12);
    memset(b + 3, 0, (payloads + 2) * sizeof(word));
    b[4] = payloads;
    return reinterpret_cast<pocket*>(b);
}
pocket* old_event(pocket* next, const char32_t* name, std::initializer_list<const char32_t*> names,
                  std::initializer_list<const char32_t*> types) {
    temps_node hn, he, hp, hname;
    temps_push(&hn, next);
    temps_push(&hname, chars(name));
    temps_push(&hp, interp_record(1 + names.size() + types.size()));
    int k = 6;
    for (const char32_t* t : names) pword(as_pocket(hp.pocket), k++) = as_word(chars(t));
    for (const char32_t* t : types) pword(as_pocket(hp.pocket), k++) = as_word(chars(t));
    temps_push(&he, interp_record(2));
    pocket* e = as_pocket(he.pocket);
    pword(e, 3) = hn.pocket;
    pword(e, 5) = hname.pocket;
    pword(e, 6) = hp.pocket;
    temps_pop(&he);
    temps_pop(&hp);
    temps_pop(&hname);
    temps_pop(&hn);
    return e;
}

std::string text_of(word w) {
    std::string s;
    pocket* p = as_pocket(w);
    const void* d = pocket_data(p);
    for (uint64_t i = 0; i < pocket_element_count(p); i++) switch (pocket_type(p)) {
        case ET_WCHAR16: s += char(static_cast<const uint16_t*>(d)[i]); break;
        case ET_WCHAR32: s += char(static_cast<const uint32_t*>(d)[i]); break;
        default: s += char(static_cast<const uint8_t*>(d)[i]); break;
    }
    return s;
}

// The events of the space as "name(pname:ptype,...)" in name order.
std::string events_of(word space) {
    std::string out;
    push_space_frame();
    set_current_space(space);
    for (pocket* n = symtree_next(nullptr); n; n = symtree_next(n)) {
        if (!oo_is_event_value(sn_value(n))) continue;
        temps_node hn;
        temps_push(&hn, symbol_name_vector(n));
        out += text_of(hn.pocket) + "(";
        temps_pop(&hn);
        release_word(hn.pocket);
        word params = pword(as_pocket(sn_value(n)), 5);
        for (uint64_t i = 0; is_pocket_word(params) && pocket_type(as_pocket(params)) == ET_NESTED &&
                             i < pocket_element_count(as_pocket(params));
             i++) {
            word pair = static_cast<word*>(pocket_data(as_pocket(params)))[i];
            out += (i ? "," : "") + text_of(static_cast<word*>(pocket_data(as_pocket(pair)))[0]) + ":" +
                   text_of(static_cast<word*>(pocket_data(as_pocket(pair)))[1]);
        }
        out += ")";
    }
    pop_space_frame();
    return out;
}

// A NetType object named T whose record carries the data one item past its
// properties, as older interpreters kept it.
int net_object(pocket* data, int cls) {
    gui_table_check();
    name_holding("T", new_namespace(nullptr), NC_NAMESPACE);
    temps_node hd;
    temps_push(&hd, data);
    int n = gui_new_record(cls, 1, chars(U"#.T"));
    gui_link_space(as_pocket(value_of("T")), n);
    const uint64_t items = REC_PROPS + PX_COUNT;
    pocket* longer = pocket_alloc(ET_NESTED, 1, items + 1);
    pocket* r = gui_record(n);
    for (uint64_t i = 0; i < items; i++) gui_items(as_word(longer))[i] = as_word(add_ref(as_pocket(gui_items(as_word(r))[i])));
    gui_items(as_word(longer))[items] = hd.pocket;   // the count moves in
    temps_pop(&hd);
    word* cell = &gui_items(gui_items(root_slot(RS_GUI_OBJECTS))[T_OBJECTS])[n - 1];
    word old = *cell;
    *cell = as_word(longer);
    gui_table_changed();   // a record replaced, as the table's own stores say
    release_word(old);
    return n;
}

TEST(NetSignatureUpgrade, OldEventDataBecomesEventMembers) {
    gui_net_upgrade_install();
    fresh_workspace();
    // Click is already an event; Gone has no parameters; Moved takes two
    pocket* data = old_event(old_event(old_event(nullptr, U"Moved", {U"x", U"y"}, {U"Int32", U"Double"}), U"Gone", {}, {}),
                             U"Click", {U"button"}, {U"String"});
    int n = net_object(data, GC_NETTYPE);
    push_space_frame();
    set_current_space(value_of("T"));
    name_holding("Click", alloc_ref_pocket(7, 0x0D), NC_PROPERTY);
    name_holding("Moved", test_support::int_scalar(3), NC_VARIABLE);   // a variable gives way
    pop_space_frame();
    word ev = value_in(value_of("T"), "Click");
    upgrade_net_signatures();
    EXPECT_EQ(heap_check_guarded(), 0);
    EXPECT_EQ(events_of(value_of("T")), "Click(button:String)Gone()Moved(x:Int32,y:Double)");
    EXPECT_EQ(value_in(value_of("T"), "Click"), ev);   // the event it was is kept
    EXPECT_EQ(pocket_element_count(gui_record(n)), uint64_t(REC_PROPS + PX_COUNT));
    // nothing is left to take, and the old records went with the data
    upgrade_net_signatures();
    EXPECT_EQ(events_of(value_of("T")), "Click(button:String)Gone()Moved(x:Int32,y:Double)");
    EXPECT_EQ(test_support::pockets_tagged(KIND_INTERP_RECORD | (9 << 12)), 0u);
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(NetSignatureUpgrade, OtherObjectsKeepTheirRecords) {
    gui_net_upgrade_install();
    fresh_workspace();
    pocket* data = old_event(nullptr, U"Click", {}, {});
    int n = net_object(data, GC_FORM);
    upgrade_net_signatures();
    EXPECT_EQ(events_of(value_of("T")), "");
    EXPECT_EQ(pocket_element_count(gui_record(n)), uint64_t(REC_PROPS + PX_COUNT + 1));
}

// ---- through the loader ----

int stage(const char* name, staged_image* s, uint8_t kind = WS_KIND_WS) {
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    int status = workspace_image_stage(fd, 0, 0, s, kind);
    close(fd);
    return status;
}

// An image saved with an old field placeholder, its revision set to the one given.
void save_with_revision(const char* name, uint16_t revision, uint8_t kind = WS_KIND_WS) {
    ASSERT_EQ(workspace_save("base.tws", WS_KIND_WS), 0);
    std::vector<uint8_t> b = read_file("base.tws");
    ASSERT_GT(b.size(), 40u);
    b[1] = kind;
    b[2] = uint8_t(revision >> 8);
    b[3] = uint8_t(revision);
    write_file(name, b);
}

TEST(UpgradeChain, TheLoaderRunsItForAnOlderImageOnly) {
    std::string folder_path = test_support::make_temp_folder("upchain");
    char* folder = folder_path.data();
    ASSERT_FALSE(folder_path.empty());
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    struct row {
        uint16_t revision;
        uint8_t kind;
        int status;
        const char* expected;   // the field link after the install
    };
    // a session image of an older revision is read too (its records are
    // brought up to date where it is put in); an unknown revision is not
    const row rows[] = {
        {0x0D01, WS_KIND_WS, 0, "now"},
        {0x0F02, WS_KIND_WS, 0, "stale"},
        {0x0E05, WS_KIND_WS, WS_NOT_A_WS, nullptr},
        {0x0D01, WS_KIND_SESSION, 0, nullptr},
        {0x0E05, WS_KIND_SESSION, WS_NOT_A_WS, nullptr},
        {0x0F02, WS_KIND_SESSION, 0, nullptr},
        {0x0AFF, WS_KIND_WS, WS_TOO_OLD, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.revision << " kind " << int(r.kind));
        fresh_workspace();
        pocket* field = placeholder(11, 8);
        pword(field, 3) = as_word(chars(U"now"));
        pword(field, 5) = as_word(chars(U"stale"));
        name_holding("F", field, NC_VARIABLE);
        save_with_revision("old.tws", r.revision, r.kind);
        staged_image s;
        ASSERT_EQ(stage("old.tws", &s, r.kind), r.status);
        if (r.status) continue;
        if (r.kind != WS_KIND_WS) {
            workspace_image_discard(&s);
            continue;
        }
        workspace_image_install(&s);
        pocket* f = as_pocket(value_of("F"));
        EXPECT_EQ(text_of(pword(f, 5)), r.expected);
        EXPECT_EQ(heap_check_guarded(), 0);
    }
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(system((std::string("rm -rf ") + folder).c_str()), 0);
}

}  // namespace

// ---- a class whose field definitions were saved in the oldest layout ----

namespace {

int report_fd = -1;
std::string report;

const char32_t* const class_script =
    U"⎕FIX ':Class C' ':Field Public F←5' ':Field Public G' '∇ r←Sum' ':Access Public' 'r←F+1' '∇' ':EndClass'";

// Every field definition of the class becomes an old sub-kind-11
// placeholder (words 3 to 7, no link to its node); their number.
int make_fields_old(word cls) {
    int made = 0;
    for (;;) {
        push_space_frame();
        set_current_space(cls);
        pocket* node = nullptr;
        for (pocket* n = symtree_next(nullptr); n && !node; n = symtree_next(n)) {
            word v = sn_value(n);
            if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
                placeholder_subtype(as_pocket(v)) == PH_FIELD_DEF)
                node = n;
        }
        pop_space_frame();
        if (!node) return made;
        temps_node hdef, hold;
        temps_push(&hdef, add_ref(as_pocket(sn_value(node))));
        temps_push(&hold, alloc_ref_pocket(8, 11));
        for (int k = 3; k <= 6; k++) {
            word w = pword(as_pocket(hdef.pocket), k);
            pword(as_pocket(hold.pocket), k) = is_pocket_word(w) ? as_word(add_ref(as_pocket(w))) : w;
        }
        pword(as_pocket(hold.pocket), 7) = pword(as_pocket(hdef.pocket), 7);
        word d = hdef.pocket, o = hold.pocket;
        temps_pop(&hold);
        temps_pop(&hdef);
        replace_references_everywhere(d, o);
        release_word(o);
        release_word(d);
        made++;
    }
}

// Field definitions of today's layout that name the node holding them.
int linked_definitions(word cls) {
    int n = 0;
    push_space_frame();
    set_current_space(cls);
    for (pocket* p = symtree_next(nullptr); p; p = symtree_next(p)) {
        word v = sn_value(p);
        if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
            placeholder_subtype(as_pocket(v)) == PH_FIELD_DEF && pword(as_pocket(v), 8) == as_word(p))
            n++;
    }
    pop_space_frame();
    return n;
}

std::u32string line_text;
long session_lines(int) {
    static int step = 0;
    switch (step++) {
    case 0:
        line_text = class_script;
        break;
    case 1: {
        word cls = value_of("C");
        int made = make_fields_old(cls);
        report += "old " + std::to_string(made) + " tagged " + std::to_string(test_support::pockets_tagged(0xBA)) + ";";
        image_upgrade(0x0B01);
        cls = value_of("C");
        report += "linked " + std::to_string(linked_definitions(cls)) + " tagged " +
                  std::to_string(test_support::pockets_tagged(0xBA)) + " check " +
                  std::to_string(heap_check_guarded()) + ";";
        line_text = U"i←⎕NEW C ⋄ i.G←7 ⋄ r←i.F,i.Sum,i.G";
        break;
    }
    default: {
        word r = value_of("r");
        report += test_support::integers_or_no_result(r);
        test_support::end_child_session(report_fd, report);
    }
    }
    input_line_text = line_text.c_str();
    return long(line_text.size());
}

}  // namespace

TEST(ClassUpgradeWorks, FieldsOfTheOldestLayoutServeNewInstances) {
    std::string got = test_support::run_child_session(&report_fd, session_lines);
    EXPECT_EQ(got, "old 2 tagged 2;linked 2 tagged 0 check 0;5 6 7 ");
}

// ---- copies and session files of an older image ----

namespace {

// A folder of its own for the images, the working folder while the test runs.
struct image_folder {
    std::string path_path = test_support::make_temp_folder("upcopy");
    char* path = path_path.data();
    char here[4096];
    bool ok = false;
    image_folder() {
        ok = !path_path.empty() && getcwd(here, sizeof here) && chdir(path) == 0;
    }
    ~image_folder() {
        if (!ok) return;
        (void)!chdir(here);
        (void)test_support::remove_temp_folder(path_path);
    }
};

int copy_report_fd = -1;
std::string copy_report;
std::u32string copy_line;

const char32_t* const copied_class =
    U"⎕FIX ':Class C' ':Field Public F←5' ':Field Public G' ':Property Public P' '∇r←get' 'r←F×10' '∇' "
    U"':EndProperty' '∇ r←Sum' ':Access Public' 'r←F+1' '∇' ':EndClass'";
// What a copied class and instance serve: a new instance's fields, method
// and property, the same of the copied instance, the lines of the script.
#define USE_COPIES U"j←⎕NEW C ⋄ j.G←3 ⋄ r←j.F,j.Sum,j.G,j.P,i.F,i.G,i.Sum,i.P,≢⎕SRC C"
const char* const served = "5 6 3 50 5 7 6 50 13 ";

void note_r() {
    word r = value_of("r");
    if (!is_pocket_word(r)) copy_report += "no result";
    else if (pocket_type(as_pocket(r)) == ET_NESTED) copy_report += "nested";
    else if (pocket_is_array(as_pocket(r)) && (pocket_type(as_pocket(r)) == ET_WCHAR8 ||
                                              pocket_type(as_pocket(r)) == ET_WCHAR16 ||
                                              pocket_type(as_pocket(r)) == ET_CHAR8))
        copy_report += text_of(r);
    else
        for (double v : test_support::values(as_pocket(r))) copy_report += std::to_string(int(v)) + " ";
    copy_report += ";";
}

// After a copy: whether stages ran, narrow records left, the heap's check.
void note_copy() {
    copy_report += std::string(image_upgrade_stages_run ? "staged" : "as is") + " narrow " +
                   std::to_string(narrow_records()) + " check " + std::to_string(heap_check_guarded()) + ";";
}

// The images: the class and an instance as saved today (cur), the same with
// the class's fields as the oldest layout kept them and both namespaces in
// the record layout of seven payloads (old, revision 0x0B01), and one of a
// revision no image was written with (bad). The live workspace is brought
// back to today's layout after.
void make_images() {
    ASSERT_EQ(workspace_save("cur.tws", WS_KIND_WS), 0);
    word cls = value_of("C");
    int made = make_fields_old(cls);
    narrow_space(space_of_ref(value_of("C")), 7, nullptr);
    narrow_space(space_of_ref(value_of("i")), 7, nullptr);
    copy_report += "old " + std::to_string(made) + " narrow " + std::to_string(narrow_records()) + ";";
    save_with_revision("old.tws", 0x0B01);
    save_with_revision("bad.tws", 0x0E05);
    image_upgrade(0x0B01);
}

long copy_lines(int) {
    static int step = 0;
    switch (step++) {
    case 0: copy_line = copied_class; break;
    case 1: copy_line = U"i←⎕NEW C ⋄ i.G←7"; break;
    case 2: make_images(); copy_line = U")CLEAR"; break;
    case 3: copy_line = U")COPY old.tws C i"; break;
    case 4: note_copy(); copy_line = USE_COPIES; break;
    case 5: note_r(); copy_line = U")CLEAR"; break;
    case 6: copy_line = U"(2 1⍴'Ci')⎕CY'old.tws' ⋄ " USE_COPIES; break;
    case 7: note_copy(); note_r(); copy_line = U")CLEAR"; break;
    case 8: copy_line = U"⎕CY'old.tws' ⋄ " USE_COPIES; break;
    case 9: note_copy(); note_r(); copy_line = U")CLEAR"; break;
    case 10:
        // a copy of a current image runs no stage (the chain is asked, and answers at once)
        image_upgrade_stages_run = ~uint64_t(0);
        copy_line = U"⎕CY'cur.tws' ⋄ " USE_COPIES;
        break;
    case 11: note_copy(); note_r(); copy_line = U"r←{11::⎕DMX.EM,'|',⎕DMX.Message ⋄ ⎕CY ⍵}'bad.tws'"; break;
    default: {
        note_r();
        ssize_t k = write(copy_report_fd, copy_report.data(), copy_report.size());
        (void)k;
        _exit(0);
    }
    }
    input_line_text = copy_line.c_str();
    return long(copy_line.size());
}

}  // namespace

TEST(UpgradeChain, CopiesOfAnOlderImageServeItsClassesAndInstances) {
    image_folder folder;
    ASSERT_TRUE(folder.ok);
    std::string got = test_support::run_child_session(&copy_report_fd, copy_lines);
    std::string once = std::string("staged narrow 0 check 0;") + served + ";";
    EXPECT_EQ(got, std::string("old 2 narrow 2;") + once + once + once + "as is narrow 0 check 0;" + served +
                       ";DOMAIN ERROR|Not a workspace;");
}

namespace {

pocket* session_space() {
    word h = root_slot(RS_SESSION_HOLDER);
    return is_pocket_word(h) && pocket_element_count(as_pocket(h)) ? space_of_ref(pword(as_pocket(h), 5)) : nullptr;
}

using test_support::print_width;
using test_support::set_print_width;

}  // namespace

TEST(UpgradeChain, ASessionFileOfAKnownRevisionLoads) {
    image_folder folder;
    ASSERT_TRUE(folder.ok);
    struct row {
        uint16_t revision;
        uint64_t payloads;   // of the session namespace and a child of it in an older layout, 0 for today's
        int status;
    };
    const row rows[] = {
        {0x0B01, 7, 0},
        {0x0B05, 10, 0},
        {0x0D01, 0, 0},
        {WS_REVISION, 0, 0},
        {0x0E05, 0, -1},   // not read, as any file that is no session
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.revision);
        fresh_workspace();
        session_holder_reset();   // a session namespace as the session makes it
        pocket* se = session_space();
        ASSERT_NE(se, nullptr);
        push_space_frame();
        set_current_space(as_word(se));
        name_holding("K", new_namespace(nullptr), NC_NAMESPACE);
        set_current_space(value_of("K"));
        name_holding("v", test_support::int_scalar(42), NC_VARIABLE);
        set_current_space(as_word(session_space()));
        pocket* extra = r.payloads > 8 ? chars(U"extra") : nullptr;
        if (r.payloads) narrow("K", r.payloads, extra);
        pop_space_frame();
        if (r.payloads) narrow_space(session_space(), r.payloads, extra);
        if (extra) release_word(as_word(extra));
        set_print_width(123);
        ASSERT_EQ(session_save(U"s.tse", 0), 0);
        std::vector<uint8_t> b = read_file("s.tse");
        ASSERT_GT(b.size(), 40u);
        b[2] = uint8_t(r.revision >> 8);
        b[3] = uint8_t(r.revision);
        write_file("s.tse", b);
        if (r.payloads) image_upgrade(0x0B01);
        set_print_width(77);
        word before = root_slot(RS_SESSION_HOLDER);
        image_upgrade_stages_run = ~uint64_t(0);
        EXPECT_EQ(session_load(U"s.tse", 0, 0), r.status);
        if (r.status) {
            EXPECT_EQ(root_slot(RS_SESSION_HOLDER), before);
            EXPECT_EQ(print_width(), 77);
            continue;
        }
        EXPECT_EQ(image_upgrade_stages_run != 0, r.revision != WS_REVISION);
        EXPECT_EQ(print_width(), 123);
        se = session_space();
        ASSERT_NE(se, nullptr);
        EXPECT_EQ(pocket_block_words(se), uint64_t(NS_WORDS));
        EXPECT_TRUE(ns_flags(se) & NSF_SESSION);
        EXPECT_FALSE(ns_flags(se) & NSF_ROOT);
        word v = value_in(value_in(as_word(se), "K"), "v");
        ASSERT_TRUE(is_pocket_word(v));
        EXPECT_EQ(test_support::values(as_pocket(v)), test_support::V({42}));
        EXPECT_EQ(narrow_records(), 0u);
        EXPECT_EQ(heap_check_guarded(), 0);
    }
}

}  // namespace oo_upgrade_chain_test

#undef USE_COPIES
