// Function attribute records and their signature chains: where the record
// hangs, a signature kept once, the older layout brought to holders, and the
// records a class script leaves on its member functions.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include "exec.h"
#include "fnattr.h"
#include "fnbody.h"
#include "host.h"
#include "names.h"
#include "oo.h"
#include "test_support.h"

namespace fnattr_test {

namespace {

using test_support::chars;
using test_support::fresh_workspace;

pocket* named(const char* name) { return test_support::node(name); }

// A function f in the current space, and a variable v.
void function_and_variable() {
    // A result other than null carries a count of its own, which is released here; the function
    // stays reachable through its name.
    pocket* d = test_support::fix({U"r←f", U"r←1"}, U"f");
    if (d) release_word(as_word(d));
    pocket* v = named("v");
    store_counted(&sn_value(v), as_word(test_support::int_scalar(3)));
    release_word(sn_value(v));   // the node keeps the one count
    sn_set_class(v, NC_VARIABLE);
}

// A signature list of one (name type) entry.
pocket* one_entry_list(const std::u32string& name, const std::u32string& type) {
    // The list is held on the temporaries while the two texts are allocated, and is reached
    // through hl.pocket each time instead of a plain pointer. Each text is stored before the next
    // allocation.
    temps_node hl;
    temps_push(&hl, alloc_signature_list(1));
    pocket* n = chars(name);
    pword(as_pocket(hl.pocket), SL_FIRST) = as_word(n);
    pocket* t = chars(type);
    pword(as_pocket(hl.pocket), SL_FIRST + 1) = as_word(t);
    temps_pop(&hl);
    return as_pocket(hl.pocket);
}

// Takes over the caller's count on the parameter list, so the caller must not release the list
// afterwards. The list is held on the temporaries while the holder is allocated.
pocket* holder_of(pocket* parameters) {
    temps_node hp;
    temps_push(&hp, parameters);
    pocket* h = new_signature_holder();
    pword(h, SH_PARAMETERS) = hp.pocket;   // the count moves in
    temps_pop(&hp);
    return h;
}

TEST(FunctionAttributes, OnlyADefinedFunctionHasTheSlot) {
    fresh_workspace();
    function_and_variable();
    EXPECT_NE(function_attributes_slot(named("f")), nullptr);
    // Three nodes without a slot: a variable, a name with no definition, and null. Setting a
    // record on any of them must do nothing, which the unchanged count of 1 confirms after the
    // loop.
    struct { const char* what; pocket* node; } none[] = {{"variable", named("v")}, {"undefined", named("u")}, {"no node", nullptr}};
    pocket* rec = alloc_function_attributes();
    for (auto& c : none) {
        EXPECT_EQ(function_attributes_slot(c.node), nullptr) << c.what;
        function_attributes_set(c.node, as_word(rec));
        EXPECT_EQ(function_attributes_of(c.node), nullptr) << c.what;
    }
    EXPECT_EQ(rec->ref_count, 1u);
    function_attributes_set(named("f"), as_word(rec));
    EXPECT_EQ(function_attributes_of(named("f")), rec);
    // The slot takes a count of its own next to the test's, hence 2. After the release further
    // down the function alone keeps the record, until setting 0 clears the slot.
    EXPECT_EQ(rec->ref_count, 2u);
    EXPECT_EQ(rec->flags & 0xFFFF, 0x5BC5u);
    EXPECT_EQ(pocket_block_words(rec), uint64_t(FS_WORDS));
    release_word(as_word(rec));
    function_attributes_set(named("f"), 0);
    EXPECT_EQ(function_attributes_of(named("f")), nullptr);
}

TEST(FunctionAttributes, ASignatureIsKeptOnce) {
    fresh_workspace();
    function_and_variable();
    pocket* rec = alloc_function_attributes();
    function_attributes_set(named("f"), as_word(rec));
    release_word(as_word(rec));
    pocket* first = first_signature_holder(named("f"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, first_signature_holder(named("f")));   // made once
    EXPECT_EQ(first->flags & 0xFFFF, 0x5405u);
    temps_node chain;
    // The chain starts empty. Its head word lives in this node, and the address of that word is
    // passed on so that a new holder can be put in front.
    temps_push(&chain, nullptr);
    pocket* a = holder_of(one_entry_list(U"x", U"Int32"));
    pocket* same = holder_of(one_entry_list(U"x", U"Int32"));
    pocket* other = holder_of(one_entry_list(U"x", U"String"));
    // The call returns the holder that stands for the signature in the chain. Adding the same
    // holder twice changes nothing, and an equal one in another pocket gives back the first, so
    // the comparison goes by content.
    EXPECT_EQ(add_signature_holder(&chain.pocket, a), a);
    EXPECT_EQ(add_signature_holder(&chain.pocket, a), a);
    EXPECT_EQ(add_signature_holder(&chain.pocket, same), a);
    EXPECT_EQ(add_signature_holder(&chain.pocket, other), other);
    unsigned n = 0;
    for (word w = chain.pocket; is_pocket_word(w); w = pword(as_pocket(w), SH_NEXT)) n++;
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(as_pocket(chain.pocket), other);   // newest in front
    // Popping leaves the head word readable in the node, so the chain can be released afterwards.
    // The loop below then drops the test's own counts, including that of the holder which never
    // joined the chain.
    temps_pop(&chain);
    release_word(chain.pocket);
    for (pocket* p : {a, same, other}) release_word(as_word(p));
    EXPECT_EQ(one_entry_list(U"a", U"b")->flags & 0xFFFF, 0x53B5u);
}

TEST(FunctionAttributes, TheOlderLayoutMovesIntoAHolder) {
    fresh_workspace();
    function_and_variable();
    pocket* rec = alloc_function_attributes();
    function_attributes_set(named("f"), as_word(rec));
    release_word(as_word(rec));
    pocket* parameters = one_entry_list(U"x", U"Int32");
    pocket* result = one_entry_list(U"", U"Double");
    pocket* third = chars(U"old");
    rec = function_attributes_of(named("f"));
    // The older layout has the result, the parameters and a third text directly in the record's
    // slots. They are written without adding counts, so the test's own counts pass to the record.
    pword(rec, FS_SLOT1) = as_word(result);
    pword(rec, FS_SLOT2) = as_word(parameters);
    pword(rec, FS_SLOT3) = as_word(third);
    for (int pass = 0; pass < 2; pass++) {   // the second finds nothing to do
        heap_convert_signatures();
        rec = function_attributes_of(named("f"));
        word h = pword(rec, FS_SLOT2);
        ASSERT_TRUE(is_pocket_word(h));
        EXPECT_EQ(as_pocket(h)->flags & 0xFFFF, 0x5405u);
        // The same lists must now hang from the holder, not copies of them. The count of 1 checked
        // below shows that the parameter list was moved and gained no second owner.
        EXPECT_EQ(pword(as_pocket(h), SH_PARAMETERS), as_word(parameters));
        EXPECT_EQ(pword(as_pocket(h), SH_RESULT), as_word(result));
        EXPECT_EQ(pword(rec, FS_SLOT1), 0u);
        EXPECT_EQ(pword(rec, FS_SLOT3), 0u);
        EXPECT_EQ(parameters->ref_count, 1u);
    }
}

// ---- a class script's members, in a child running the session ----
int report_fd = -1;
const char32_t fix_line[] =
    U"2 ⎕FIX ':Class B' '∇make a' ':Access Public' ':Implements Constructor' '∇' ':EndClass' "
    U"':Class C : B' ':Field Public t' '∇make2 a' ':Access Public' ':Implements Constructor :Base a' '∇' "
    U"'∇tr' ':Implements Trigger t' '∇' '∇r←Get' ':Access Public Shared' 'r←1' '∇' '∇r←hid' 'r←2' '∇' ':EndClass'";

// A word that is no pocket gives "-", which keeps a missing text apart from an empty one. All
// three character widths are read, and a code of 128 or more becomes "?" so that the report stays
// plain ASCII.
std::string text_of(word w) {
    if (!is_pocket_word(w)) return "-";
    pocket* p = as_pocket(w);
    std::string s;
    for (uint64_t i = 0; i < pocket_element_count(p); i++) {
        uint32_t c = pocket_type(p) == ET_WCHAR32 ? static_cast<uint32_t*>(pocket_data(p))[i]
                   : pocket_type(p) == ET_WCHAR16 ? static_cast<uint16_t*>(pocket_data(p))[i]
                                                  : static_cast<uint8_t*>(pocket_data(p))[i];
        s += char(c < 128 ? c : '?');
    }
    return s;
}

std::string report() {
    pocket* c = named("C");
    if (!c || !is_pocket_word(sn_value(c))) return "no class";
    // The members are names inside the class, so its space has to be made current before the
    // lookups below can find them.
    set_current_space(as_word(space_of_ref(sn_value(c))));
    std::string out;
    for (const char* name : {"make2", "tr", "Get", "hid"}) {
        // Each member is written as name, flags in hexadecimal, then the texts in slots 1 and 4. A
        // member without a record reads "none", unlike one whose flags are 0.
        pocket* a = function_attributes_of(named(name));
        char b[64];
        if (a) snprintf(b, sizeof b, "%s:%llx:%s:%s;", name, (unsigned long long)pword(a, FS_FLAGS),
                        text_of(pword(a, FS_SLOT1)).c_str(), text_of(pword(a, FS_SLOT4)).c_str());
        else snprintf(b, sizeof b, "%s:none;", name);
        out += b;
    }
    return out;
}

// The line the child runs and what it reports afterwards.
const char32_t* child_line = fix_line;
// Both this and child_line have to be set before run_child, because the child session reads them
// through lines.
std::string (*child_report)() = report;

// Supplies the session's input. The first request gets the script line; a second one means that
// line has been carried out, so the report is taken then and the child is ended, which is why no
// value follows.
long lines(int) {
    static int n = 0;
    if (n++ == 0) {
        input_line_text = child_line;
        return long(std::char_traits<char32_t>::length(child_line));
    }
    std::string r = child_report();
    test_support::end_child_session(report_fd, r);
}

// Runs child_line in a child session and returns what child_report gave.
std::string run_child() { return test_support::run_child_session(&report_fd, lines); }

TEST(FunctionAttributes, AClassScriptLeavesItsMembersTheirRecords) {
    child_line = fix_line;
    child_report = report;
    std::string got = run_child();
    // flags: the constructor public with its :Base text, the trigger with its
    // field, a public shared method, a private function with none
    EXPECT_EQ(got, "make2:10003:a:-;tr:80000:-:t;Get:41:-:-;hid:0:-:-;");
}

// ---- :Signature statements ----
const char32_t signature_line[] =
    U"2 ⎕FIX ':Interface I' '∇r←Run x' '∇' ':EndInterface' ':Class S : I' "
    U"'∇r←Add x' ':Access Public' ':Signature Int32←Add Int32 x' ':Signature Double←Add Double[] x, Int32& n,Bool' "
    U"':Signature Int32←Add Int32 x' 'r←x' '∇' "
    U"'∇r←Run x' ':Access Public' ':Signature Object←I.Run Object[,]' 'r←x' '∇' "
    U"'∇Go' ':Access Public' ':Signature ∇' '∇' "
    U"'∇Plain' ':Access Public' '∇' ':EndClass'";

// Each holder of the chain as name(result)[name:type ...], then the flags
// and the interface-member text.
std::string signature_report() {
    pocket* c = named("S");
    if (!c || !is_pocket_word(sn_value(c))) return "no class";
    set_current_space(as_word(space_of_ref(sn_value(c))));
    std::string out;
    for (const char* name : {"Add", "Run", "Go", "Plain"}) {
        pocket* a = function_attributes_of(named(name));
        out += name;
        if (!a) {
            out += ":none;";
            continue;
        }
        out += ":";
        // Follows the chain from its head, so the signature added last is printed first.
        for (word h = pword(a, FS_SLOT2); is_pocket_word(h); h = pword(as_pocket(h), SH_NEXT)) {
            pocket* holder = as_pocket(h);
            out += text_of(pword(holder, SH_SPARE));
            word res = pword(holder, SH_RESULT);
            // The result is itself a list, with its type in the second word of its entry. Without
            // a result the parentheses stay empty, where text_of would have printed "-".
            out += "(" + (is_pocket_word(res) ? text_of(pword(as_pocket(res), SL_FIRST + 1)) : std::string()) + ")[";
            pocket* list = as_pocket(pword(holder, SH_PARAMETERS));
            // Entries are pairs, the name at an even offset from SL_FIRST and its type right
            // after. A parameter without a name, such as Bool in the second signature of Add,
            // prints as "-:Bool".
            for (uint64_t i = 0; i < signature_list_count(list); i++)
                out += (i ? " " : "") + text_of(pword(list, SL_FIRST + 2 * i)) + ":" +
                       text_of(pword(list, SL_FIRST + 2 * i + 1));
            out += "]";
        }
        char b[64];
        // Only the method bit is kept from the flags, so the public access these members also
        // declare does not show and Add reads 0.
        snprintf(b, sizeof b, ":%llx:%s;", (unsigned long long)(pword(a, FS_FLAGS) & MF_METHOD),
                 text_of(pword(a, FS_SLOT4)).c_str());
        out += b;
    }
    return out;
}

TEST(FunctionAttributes, SignaturesFillTheChainOncePerStatementText) {
    // Add has three statements, the third repeating the first, and so two holders with Double in
    // front. The name of Go's signature prints as "?" because its character lies outside ASCII.
    child_line = signature_line;
    child_report = signature_report;
    // newest first; the repeated statement adds nothing; a dotted name marks
    // an interface method; a function without :Signature has an empty chain
    EXPECT_EQ(run_child(),
              "Add:Add(Double)[x:Double[] n:Int32& -:Bool]Add(Int32)[x:Int32]:0:-;"
              "Run:I.Run(Object)[-:Object[,]]:200000:I.Run;"
              "Go:?()[]:0:-;"
              "Plain::0:-;");
}

}  // namespace

}  // namespace fnattr_test
