// The functions a class fix writes for its own services carry a mark no
// user definition can set; an image saved before the mark gets it back on
// load for the functions its classes keep, and for those alone.
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "oo_generated.h"
#include "test_support.h"

namespace oo_generated_test {

namespace {

int report_fd = -1;
std::string report;
std::u32string line_text;

// A niladic constructor, a :Base call, a property and a trigger, and user
// functions named as the class services' own were once told apart by.
const char32_t* const setup =
    U"⎕FIX ':Class B' '∇make a' ':Access Public' ':Implements Constructor' '∇' ':EndClass' ⋄ "
    U"⎕FIX ':Class Q : B' ':Field Public f←0' '∇make' ':Access Public' ':Implements Constructor :Base 1' '∇' "
    U"':Property Public P' '∇r←get' 'r←1' '∇' ':EndProperty' '∇t a' ':Implements Trigger f' '∇' "
    U"'∇⍙TRIG' ':Access Public' '∇' ':EndClass' ⋄ 0 0⍴⎕FX '⍙NILADIC' '÷0' ⋄ 0 0⍴⎕FX 'r←⍙P⍙PGET' 'r←1'";

uint64_t count_of(bool (*want)(pocket*)) {
    temps_node h;
    uint64_t n = heap_gather_pockets(want, &h);
    if (n) {
        temps_pop(&h);
        release_word(h.pocket);
    }
    return n;
}

bool marked(pocket* p) { return is_function_record(p) && (p->flags & FR_GENERATED); }
bool marked_body(pocket* p) { return pocket_kind_of(p) == KIND_CODE_BODY && (p->flags & BODY_GENERATED); }
bool any_function(pocket* p) { return is_function_record(p); }

void unmark(pocket* p, void*) {
    if (is_function_record(p)) p->flags &= ~FR_GENERATED;
    if (pocket_kind_of(p) == KIND_CODE_BODY) p->flags &= ~BODY_GENERATED;
}

// The mark of the function a name of the given space holds.
std::string mark_of(const char32_t* space, const char32_t* name) {
    push_space_frame();
    if (space) {
        pocket* s = symbol_lookup(space, std::char_traits<char32_t>::length(space), ET_WCHAR32, new_symbol_node, 0);
        set_current_space(sn_value(s));
    }
    pocket* n = symbol_lookup(name, std::char_traits<char32_t>::length(name), ET_WCHAR32, new_symbol_node, 0);
    word v = sn_value(n);
    pop_space_frame();
    if (!is_pocket_word(v) || !is_function_record(as_pocket(v))) return "none";
    return (as_pocket(v)->flags & FR_GENERATED) ? "marked" : "plain";
}

long session_lines(int) {
    static int step = 0;
    switch (step++) {
    case 0: line_text = setup; break;
    default: {
        uint64_t records = count_of(marked), bodies = count_of(marked_body);
        report += "records " + std::string(records >= 4 ? "some" : "few") + ";";
        report += "bodies " + std::string(bodies == records ? "same" : "other") + ";";
        report += "users " + mark_of(nullptr, U"⍙NILADIC") + " " + mark_of(nullptr, U"⍙P⍙PGET") + " " +
                  mark_of(U"Q", U"⍙TRIG") + ";";
        report += "wrapper " + mark_of(U"Q", U"⍙P⍙PGET") + ";";
        // as an image saved before the mark
        heap_for_each_pocket(unmark, nullptr);
        report += "cleared " + std::to_string(count_of(marked) + count_of(marked_body)) + ";";
        uint64_t functions = count_of(any_function);
        generated_functions_mark_loaded();
        report += "again " + std::string(count_of(marked) == records ? "same" : "other") + " " +
                  std::string(count_of(marked_body) == bodies ? "same" : "other") + ";";
        report += "users " + mark_of(nullptr, U"⍙NILADIC") + " " + mark_of(nullptr, U"⍙P⍙PGET") + " " +
                  mark_of(U"Q", U"⍙TRIG") + ";";
        // a second pass finds nothing more and makes nothing
        generated_functions_mark_loaded();
        report += "twice " + std::string(count_of(marked) == records && count_of(any_function) == functions
                                              ? "same" : "other");
        test_support::end_child_session(report_fd, report);
    }
    }
    input_line_text = line_text.c_str();
    return long(line_text.size());
}

TEST(GeneratedFunctions, TheFixMarksItsOwnAndALoadMarksThoseOfAnOlderImage) {
    std::string got = test_support::run_child_session(&report_fd, session_lines);
    EXPECT_EQ(got,
              "records some;bodies same;users plain plain plain;wrapper marked;cleared 0;again same same;"
              "users plain plain plain;twice same");
}

}  // namespace

}  // namespace oo_generated_test
