// Fields defined by the class layer's service, as SetFieldInfo asks for
// them: an instance field every new instance has (its type kept with its
// definition), and a shared one the class keeps.
#include <gtest/gtest.h>
#include <string>
#include "names.h"
#include "oo.h"
#include "root.h"
#include "test_support.h"
#include "text.h"

namespace oo_define_field_test {

namespace {

int report_fd = -1;
std::string report;

void define_fields() {
    push_space_frame();
    set_current_space(sn_value(test_support::node("C")));
    temps_node type;
    temps_push(&type, test_support::chars(U"Int32"));
    bool a = oo_define_field(u"n", 1, MF_PUBLIC, &type);
    bool b = oo_define_field(u"s", 1, MF_PUBLIC | MF_SHARED, nullptr);
    // a name that holds a function is no field
    bool c = oo_define_field(u"Get", 3, MF_PUBLIC, &type);
    temps_pop(&type);
    release_word(type.pocket);
    pocket* def = as_pocket(sn_value(test_support::node("n")));
    word t = pword(def, FD_TYPE);
    char16_t kept[8] = {};
    uint64_t k = is_pocket_word(t) ? copy_chars_from_array(kept, 7, as_pocket(t), false) : 0;
    report = std::string(a ? "a" : "-") + (b ? "b" : "-") + (c ? "c" : "-") + " type " +
             std::string(kept, kept + k) + (pword(def, FD_FLAGS) == MF_PUBLIC ? " public" : " other") + "; ";
    pop_space_frame();
}

long lines(int) {
    static const char32_t* const script[] = {
        U"⎕FIX ':Class C' '∇r←Get' ':Access Public' 'r←n' '∇' ':EndClass'",
        U"i←⎕NEW C ⋄ i.n←7 ⋄ j←⎕NEW C ⋄ C.s←3",
        U"res←i.n,i.Get,({0::⎕EN ⋄ j.n}0),i.s,j.s,10×C.⎕NC'n'", nullptr};
    static int at = 0;
    if (at == 1) define_fields();
    if (!script[at]) {
        report += test_support::integers_or_no_result(sn_value(test_support::node("res")));
        test_support::end_child_session(report_fd, report);
    }
    input_line_text = script[at++];
    return long(std::char_traits<char32_t>::length(input_line_text));
}

TEST(OoDefineField, InstancesHaveTheFieldAndTheClassKeepsTheSharedOne) {
    std::string got = test_support::run_child_session(&report_fd, lines);
    EXPECT_EQ(got, "ab- type Int32 public; 7 7 6 3 3 20 ");
}

}  // namespace

}  // namespace oo_define_field_test
