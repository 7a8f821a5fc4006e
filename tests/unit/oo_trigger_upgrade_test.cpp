// An image saved while a field's trigger ran through a caller the class fix
// wrote keeps firing after a load: the entry takes the trigger function the
// caller called, which then hears Name, NewValue and OldValue itself; a call
// such an image left pending still runs through its caller.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "fnbody.h"
#include "heap.h"
#include "nameclass.h"
#include "names.h"
#include "oo.h"
#include "oo_generated.h"
#include "root.h"
#include "test_support.h"

namespace oo_trigger_upgrade_test {

namespace {

int report_fd = -1;
std::string report;
std::u32string line_text;
std::u32string folder;

// The class, and the caller an older fix wrote for its trigger (fixed here
// under a name of its own, so that it can be put in the entry).
const char32_t* const setup =
    U"⎕FIX ':Class Q' ':Field Public f←1' ':Field Public Shared log←⍬' '∇t a' ':Implements Trigger f' "
    U"'log,←⊂a.Name a.NewValue a.OldValue' '∇' ':EndClass' ⋄ "
    U"0 0⍴Q.⎕FX '{⍙R}←⍙I ⍙TRIG ⍙ON;⍙A' '⍙A ⍙ON←⍙ON' '⍙A.Name←,''f''' '⍙A.NewValue←⎕IO⊃⌽⍙ON' '→(2≠≢⍙ON)/6' "
    U"'⍙A.OldValue←⎕IO⊃⍙ON' '⍙I.t ⍙A' '⍙R←⎕IO⊃⌽⍙ON'";

pocket* node32(const std::u32string& name) {
    return symbol_lookup(name.data(), name.size(), ET_WCHAR32, new_symbol_node, 0);
}

word in_q(const std::u32string& name) {
    push_space_frame();
    set_current_space(sn_value(test_support::node("Q")));
    word v = sn_value(node32(name));
    pop_space_frame();
    return v;
}

// The function the class's trigger entry for f holds.
word trigger_entry_function() {
    word list = class_info_item(as_pocket(sn_value(test_support::node("Q"))), CI_PROPERTIES);
    if (!is_pocket_word(list)) return 0;
    for (uint64_t i = 0; i < pocket_element_count(as_pocket(list)); i++) {
        word e = static_cast<word*>(pocket_data(as_pocket(list)))[i];
        word* d = static_cast<word*>(pocket_data(as_pocket(e)));
        if (oo_first_int(d[3]) & MF_TRIGGER) return d[2];
    }
    return 0;
}

// The old image's layout: the entry holds the caller, which no name holds.
void entry_holds_old_caller() {
    word caller = in_q(U"⍙TRIG");
    word list = class_info_item(as_pocket(sn_value(test_support::node("Q"))), CI_PROPERTIES);
    for (uint64_t i = 0; i < pocket_element_count(as_pocket(list)); i++) {
        word* d = static_cast<word*>(pocket_data(as_pocket(static_cast<word*>(pocket_data(as_pocket(list)))[i])));
        if (oo_first_int(d[3]) & MF_TRIGGER) store_counted(&d[2], caller);
    }
    push_space_frame();
    set_current_space(sn_value(test_support::node("Q")));
    symbol_expunge(node32(U"⍙TRIG"));
    pop_space_frame();
}

bool header_left(pocket* p) { return is_function_record(p) && (record_header_flags(p) & HF_LEFT); }

uint64_t count_of(bool (*want)(pocket*)) {
    temps_node h;
    uint64_t n = heap_gather_pockets(want, &h);
    if (n) {
        temps_pop(&h);
        release_word(h.pocket);
    }
    return n;
}

long session_lines(int) {
    static int step = 0;
    switch (step++) {
    case 0: line_text = setup; break;
    case 1:
        entry_holds_old_caller();
        report += std::string("before ") + (trigger_entry_function() == in_q(U"t") ? "t" : "caller") + " " +
                  std::to_string(count_of(header_left)) + ";";
        line_text = U")SAVE " + folder + U"/old";
        break;
    case 2: line_text = U")LOAD " + folder + U"/old"; break;
    case 3: {
        word fn = trigger_entry_function();
        report += std::string("after ") + (fn == in_q(U"t") ? "t" : "other") + " " +
                  (is_pocket_word(fn) && is_generated_function(as_pocket(fn)) ? "marked" : "plain") + " " +
                  std::to_string(count_of(header_left)) + ";";
        line_text = U"q←⎕NEW Q ⋄ q.f←5 ⋄ q.f←6 ⋄ r←(Q.log≡((,'f')5 1)((,'f')6 5)),≢Q.⎕NL ¯3";
        break;
    }
    default: {
        word r = sn_value(test_support::node("r"));
        report += test_support::integers_or_no_result(r);
        test_support::end_child_session(report_fd, report);
    }
    }
    input_line_text = line_text.c_str();
    return long(line_text.size());
}

TEST(TriggerUpgrade, AnOldImagesTriggerCallerGivesWayToTheTriggerFunction) {
    std::string dir_path = test_support::make_temp_folder("trigup");
    char* dir = dir_path.data();
    ASSERT_FALSE(dir_path.empty());
    for (const char* c = dir; *c; c++) folder += char32_t(*c);
    std::string got = test_support::run_child_session(&report_fd, session_lines);
    // the caller is gone after the load: nothing holds it any more
    EXPECT_EQ(got, "before caller 1;after t plain 0;1 1 ");
    EXPECT_EQ(system((std::string("rm -rf ") + dir).c_str()), 0);
}

// A pending call of the layout before: (next caller space values).
long pending_lines(int) {
    static int step = 0;
    switch (step++) {
    case 0: line_text = std::u32string(setup) + U" ⋄ q←⎕NEW Q"; break;
    case 1: {
        temps_node hr;
        temps_push(&hr, test_support::nest({nullptr, add_ref(as_pocket(in_q(U"⍙TRIG"))),
                                            add_ref(as_pocket(sn_value(test_support::node("q")))),
                                            test_support::nest({test_support::int_scalar(1), test_support::int_scalar(5)})}));
        temps_pop(&hr);
        root_slot(RS_TRIGGER_QUEUE) = hr.pocket;
        line_text = U"r←0";
        break;
    }
    case 2: line_text = U"r←(Q.log≡,⊂(,'f')5 1),≢Q.⎕NL ¯3"; break;
    default: {
        word r = sn_value(test_support::node("r"));
        report += test_support::integers_or_no_result(r);
        report += heap_check_guarded() == 0 ? "heap whole" : "heap broken";
        test_support::end_child_session(report_fd, report);
    }
    }
    input_line_text = line_text.c_str();
    return long(line_text.size());
}

TEST(TriggerUpgrade, ACallAnOlderImageLeftPendingRunsThroughItsCaller) {
    report.clear();
    std::string got = test_support::run_child_session(&report_fd, pending_lines);
    EXPECT_EQ(got, "1 2 heap whole");
}

}  // namespace

}  // namespace oo_trigger_upgrade_test
