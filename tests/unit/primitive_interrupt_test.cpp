// Long primitives take a pending interrupt while their work runs, before
// they return: the interrupt is made pending, as the console's handler makes
// it, by an I-beam that hands its argument on to the primitive in the same
// statement, so no line or statement boundary lies between. The primitive
// must stop with INTERRUPT, signalled from its own code, before its result
// reaches the assignment; the same work without the interrupt completes.
// Pending from the start, the interrupt would be taken as well by one check
// before the primitive returns: this shows that the primitive checks, not
// where in its work. Allocations, which take a pending interrupt too, are
// held off from it (as while an error's record is made): the first
// allocation of a primitive would otherwise take it, and hide a primitive
// with no check of its own.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "json.h"
#include "memregion.h"
#include "startup.h"
#include "test_support.h"

namespace primitive_interrupt_test {

using namespace test_support;

namespace {

// Makes the interrupt pending for the loops, not for allocations, and gives
// its argument back.
constexpr uint32_t RAISE_IBEAM = 2002;   // taken over in the child
void raise_and_pass() {
    release_register(Rslt);
    Rslt.pocket = Rarg.pocket;   // the count moves
    Rarg.pocket = 0;
    Rarg.cursor = Rarg.accessor = 0;
    g_alloc_no_interrupt = 1;
    weak_interrupt_raise();
}

constexpr uint64_t CHILD_WORKSPACE = uint64_t(1) << 30;
int report_fd = -1;
std::vector<std::u32string> script;
size_t step = 0;
std::string report;

// The variable's value: its integers, or its text, or "none".
std::string value_of(const char* name) {
    word v = sn_value(node(name));
    if (!is_pocket_word(v)) return "none";
    pocket* p = as_pocket(v);
    if (!(element_type_table[pocket_type(p)].class_bits & ETC_CHAR)) return integers_or_no_result(v);
    std::string text;
    for (double c : values(p)) text += char(c);
    return text;
}

// Lines of the script; "?" reports the variables it names; the end of the
// script ends the child.
long script_lines(int) {
    for (;;) {
        if (step == script.size()) end_child_session(report_fd, report);
        const std::u32string& line = script[step++];
        if (line[0] != U'?') {
            input_line_text = line.c_str();
            return long(line.size());
        }
        for (size_t i = 1; i < line.size(); i++) {
            char n[2] = {char(line[i]), 0};
            report += std::string(n) + "=" + value_of(n) + ";";
        }
    }
}

// Runs the set-up, then the work with the interrupt made pending where ¶
// stands, and once more with ⊢ there. The report: the error number the
// first run left (a), whether it assigned its result (b), the place in the
// interpreter that signalled (s), and whether the second run completed (c,
// 0 when it did).
std::string run_case(const char32_t* setup, const char32_t* work) {
    std::u32string raised = work, plain = work;
    for (size_t at; (at = plain.find(U'¶')) != std::u32string::npos;) plain.replace(at, 1, U"⊢");
    for (size_t at; (at = raised.find(U'¶')) != std::u32string::npos;) raised.replace(at, 1, U"2002⌶");
    script = {setup,
              U"⎕EX'x' ⋄ x←" + raised,
              U"a←⎕EN ⋄ b←2=⎕NC'x' ⋄ s←⊃⎕DMX.InternalLocation",
              U"c←¯1 ⋄ x←" + plain + U" ⋄ c←0",
              U"?absc"};
    step = 0;
    report.clear();
    // The process reserved its workspace range once, as large as the first
    // test asked; the child gives that range back and reserves its own this
    // large, so what ran before does not matter. The tests after this one
    // have the size they had.
    uint64_t kept = g_maxws;
    reserve_workspace(CHILD_WORKSPACE);
    std::string got = run_child_session(&report_fd, script_lines, [] {
        region_release_all();
        fresh_workspace(CHILD_WORKSPACE);
        startup_finished = 1;
        json_install();
        ibeam_install(RAISE_IBEAM, raise_and_pass);
    });
    g_maxws = kept;
    return got;
}

struct work_case {
    const char* name;
    const char32_t* setup;   // a line; may be a comment
    const char32_t* work;    // ¶ stands where the interrupt is made pending
    const char* place;       // where the interrupt is taken
};

// Each argument is larger than the stretch a primitive's loop covers between
// two checks, and small enough to complete in a moment. The I-beam is the
// last thing the line runs before the primitive: what stands left of the
// primitive is a name or a constant.
const work_case cases[] = {
    {"index generator", U"⍝", U"⍳¶4E6", "mixed"},
    {"integer inner product", U"m←?700 700⍴100", U"m+.×¶m", "inner"},
    {"deal, a permutation", U"⍝", U"4E6?¶4E6", "rand"},
    {"deal, a sample", U"⍝", U"2E6?¶2E9", "same"},
    {"JSON export", U"v←?2E5⍴0", U"7160⌶(¶v)", "json"},
    {"transpose", U"v←2000 2000⍴⍳1E5", U"⍉¶v", "transpose"},
    {"typed scan", U"v←4E6⍴1 2", U"+\\¶v", "op"},
    {"take with fill", U"v←2E6⍴⍳1E5", U"¯8E6↑¶v", "mixed"},
    {"rotate rows", U"v←3E6 2⍴⍳6", U"1⌽¶v", "mixed"},
    {"rotate Booleans", U"v←1E8⍴1 0 0", U"1⌽¶v", "mixed"},
    {"catenate Booleans", U"v←1E8⍴1 0 0", U"1,¶v", "catenate"},
    {"format numbers", U"v←?2E5⍴0", U"⍕¶v", "disp"},
    {"format fields", U"v←?2E5⍴0", U"10 3⍕¶v", "fmt"},
    {"layout fields", U"v←?2E5⍴0", U"'F12.4'⎕FMT ¶v", "fmt"},
    {"layout columns", U"v←?4E4 10⍴1E6", U"'I12'⎕FMT ¶v", "fmt"},
    {"format integers", U"v←⍳1E6", U"⍕¶v", "disp"},
    {"mix items", U"v←1E6⍴⊂1 2 3 4 5 6 7 8", U"↑¶v", "mixed"},
    {"compress", U"v←1E7⍴⍳100 ⋄ w←1E7⍴1 0 1", U"w/¶v", "compress"},
    {"nested reshape", U"⍝", U"2E7⍴¶⊂1 2", "shape"},
    {"code points", U"v←4E6⍴'abcé '", U"⎕UCS ¶v", "quaducs"},
    {"index gather", U"v←⍳4E6 ⋄ w←4E6⍴1 2 3", U"v[¶w]", "index"},
    {"binary decode", U"v←31 1E6⍴1 0 1", U"2⊥¶v", "arith_su"},
    {"Boolean sum scan", U"v←3000 3000⍴1", U"+\\¶v", "op"},
    {"Boolean parity scan", U"v←1E8⍴1 0 0", U"≠\\¶v", "op"},
    {"Boolean column scan", U"v←1E4 1E3⍴1 0 0", U"<⍀¶v", "op"},
    {"window sums", U"v←4E6⍴3", U"2+/¶v", "op"},
    {"window parities", U"v←1E8⍴1 0 0", U"2≠/¶v", "op"},
    {"window maxima", U"v←4E6⍴⍳7", U"3⌈/¶v", "op"},
    {"Boolean pairs", U"v←1E8⍴1", U"2∧/¶v", "op"},
    {"replace groups", U"v←1E6⍴'abcd '", U"'(b)(c)'⎕R'\\2\\1'⊢¶v", "pcre"},
    {"encode bits", U"v←?1E6⍴1E9 ⋄ w←32⍴2", U"w⊤¶v", "encode"},
    {"encode digits", U"v←?1E6⍴1E9 ⋄ w←9⍴10", U"w⊤¶v", "encode"},
    {"key", U"v←?2E6⍴1000", U"⊣⌸¶v", "key"},
    {"member, characters", U"v←1E7⍴'abcd'", U"v∊¶'xyz'", "same"},
    {"member, numbers", U"v←1E7⍴'abcd'", U"(¶v)∊1 2", "same"},
    {"without, characters", U"v←1E7⍴'abcd'", U"v~¶'xyz'", "same"},
    {"unique floats", U"v←?1E6⍴0", U"∪¶v", "same"},
};

// The interrupt taken inside the primitive, no result assigned; the run
// without it complete.
TEST(PrimitiveInterrupt, LongPrimitivesTakeItInsideTheirLoops) {
    std::string differing;
    for (const work_case& c : cases) {
        std::string want = std::string("a=1003 ;b=0 ;s=") + c.place + ";c=0 ;";
        std::string got = run_case(c.setup, c.work);
        if (got != want) differing += std::string(c.name) + ": " + got + "\n";
    }
    EXPECT_EQ(differing, "");
}

// The check of the design: between the I-beam and the assignment nothing but
// the primitive takes the interrupt (the machinery of operators included), so
// primitives that reach no check let their result be assigned.
TEST(PrimitiveInterrupt, PrimitivesWithoutACheckReturnTheirResultFirst) {
    for (const char32_t* work : {U"⊢¶5", U"⊢/¶5", U"⊢\\¶5", U"⊢¨¶5", U"⊢⍨¶5"}) {
        std::string got = run_case(U"⍝", work);
        EXPECT_EQ(got.substr(0, 11), "a=0 ;b=1 ;s") << got;
    }
}

}  // namespace

}  // namespace primitive_interrupt_test
