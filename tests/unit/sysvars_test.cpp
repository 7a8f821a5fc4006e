// System variables, niladic names, the command dispatcher and its shared
// routines, and the namespace commands: checks on assignment, what each
// value reads back as, and the text the commands write.
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstring>
#include <string>
#include "error.h"
#include "heap.h"
#include "host.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "syscmd.h"
#include "sysvars.h"
#include "test_support.h"
#include "util.h"

namespace sysvars_test {

namespace {

// Collects the characters sent to output_callback. The tests share it, so one that calls
// syscmd_run or syscmd_output directly has to clear it first, or older text joins the comparison.
std::u32string out;
void capture(uint32_t c) { out += char32_t(c); }
// Lossy on purpose of comparison: a character from 128 up becomes one '?', so ⎕SE reads back as
// "?SE" and two different APL symbols can't be told apart.
std::string narrow(const std::u32string& s) {
    std::string r;
    for (char32_t c : s) r += c < 128 ? char(c) : '?';
    return r;
}

// Emptying the text comes last, so output left by an earlier test, or written while the workspace
// is cleared, does not reach the first comparison.
void fresh_workspace() {
    test_support::reserve_workspace();
    clear_workspace();
    output_callback = capture;
    out.clear();
}

// A macro, so that the statement is not run before it is wrapped in a lambda. The lambda captures
// by reference and can use the caller's locals. The result is the error number, or 0 if nothing
// was signalled.
#define SIGNALLED(stmt) test_support::signalled_dropping_temps([&] { stmt; })

// The flag picks rank 0 or rank 1, and the checks depend on the difference: ints({1}) is a
// one-element vector, ints({1}, true) a scalar.
pocket* ints(std::initializer_list<int32_t> v, bool scalar = false) {
    pocket* p = pocket_alloc(ET_INT32, scalar ? 0 : 1, v.size());
    if (v.size()) memcpy(pocket_data(p), v.begin(), v.size() * 4);  // an empty list may have no storage
    return p;
}

// Assigns id from a value (null: the CLEAR WS value); returns the error number.
uint32_t assign(int id, pocket* v) {
    // The register is emptied before it takes the new pocket, as earlier steps may have left one
    // there. The value is stored without an extra reference and let go again below, so a caller
    // must not use v afterwards.
    release_register(Rarg);
    Rarg.pocket = as_word(v);
    // The error is caught here, so the release that follows also runs when the value is refused.
    uint32_t e = SIGNALLED(sysvar_assign(id));
    release_register(Rarg);
    return e;
}

// Meant for scalars and vectors: rank 0 reads one element, any other rank reads as many as the
// first extent. A word that is no pocket gives an empty text, which then fails the comparison
// instead of being followed as a pointer.
std::u32string chars_of(word w) {
    std::u32string s;
    if (!is_pocket_word(w)) return s;
    pocket* p = as_pocket(w);
    uint64_t n = pocket_rank(p) ? pocket_shape(p)[0] : 1;
    for (uint64_t i = 0; i < n; i++) {
        // The element width must match the type: one byte, two bytes, and four for whatever falls
        // to the default. The default does not check for characters, so that is up to the caller.
        switch (pocket_type(p)) {
            case ET_WCHAR8: case ET_CHAR8: s += char32_t(static_cast<uint8_t*>(pocket_data(p))[i]); break;
            case ET_WCHAR16: s += char32_t(static_cast<uint16_t*>(pocket_data(p))[i]); break;
            default: s += char32_t(static_cast<uint32_t*>(pocket_data(p))[i]); break;
        }
    }
    return s;
}

TEST(SysvarStore, ClearWsValues) {
    fresh_workspace();
    EXPECT_EQ(current_io(), 1);
    EXPECT_EQ(division_method(), 0);
    EXPECT_DOUBLE_EQ(current_ct(), 1e-14);
    EXPECT_EQ(current_pp(), 10);
    EXPECT_EQ(current_pw(), 76);
    EXPECT_EQ(current_ml(), 1);
    EXPECT_EQ(current_wx(), 3);
    EXPECT_EQ(current_fr(), 645);
    EXPECT_EQ(chars_of(sysvar_value_by_id(SV_WSID)), U"CLEAR WS");
    // stored forms keep their type
    pocket* pp = as_pocket(*sysvar_slot(SV_PP));
    // current_pp() gives only the number, so a change in the stored type or flag would show up in
    // these two checks alone.
    EXPECT_EQ(pocket_type(pp), unsigned(ET_INT32));
    EXPECT_TRUE(pp->flags & FLAG_NO_SQUEEZE);
    // Compares words, not values: the slot must hold the shared 1 itself, not an equal copy.
    EXPECT_EQ(*sysvar_slot(SV_IO), g_root[RW_ONE]);
    // This id has no slot to point at, so the lookup signals instead of returning an address.
    EXPECT_EQ(SIGNALLED(sysvar_slot(SV_QUAD)), uint32_t(ERR_SYNTAX));
}

// Each row: the variable, the value, the error (0: accepted).
TEST(SysvarStore, AssignmentChecks) {
    fresh_workspace();
    // The value is a function, so its pocket is made only when the row runs and goes straight into
    // assign.
    struct row { int id; pocket* (*value)(); uint32_t error; };
    // Order matters, since the checks after the loop read the last accepted value of a variable:
    // ⎕PP takes 34, then refuses 35 and 0, and so stays 34. The two ⎕CT rows lie close to the
    // limit: 0x1p-32 is about 2.328e-10 and passes, 2.33e-10 is just above it and does not.
    const row rows[] = {
        {SV_IO, [] { return ints({2}, true); }, ERR_DOMAIN},
        {SV_IO, [] { return ints({1, 1}); }, ERR_LENGTH},
        {SV_IO, [] { return ints({0}); }, 0},
        {SV_IO, [] { return narrow_string_array("a"); }, ERR_DOMAIN},
        {SV_CT, [] { return float_scalar(0x1p-32); }, 0},
        {SV_CT, [] { return float_scalar(2.33e-10); }, ERR_DOMAIN},
        {SV_CT, [] { return float_scalar(0); }, 0},
        {SV_CT, [] { return ints({}); }, ERR_LENGTH},
        {SV_PP, [] { return ints({34}, true); }, 0},
        {SV_PP, [] { return ints({35}, true); }, ERR_DOMAIN},
        {SV_PP, [] { return ints({0}, true); }, ERR_DOMAIN},
        {SV_PW, [] { return ints({41}, true); }, ERR_DOMAIN},
        {SV_ML, [] { return ints({4}, true); }, ERR_DOMAIN},
        {SV_WX, [] { return ints({2}, true); }, ERR_DOMAIN},
        {SV_WX, [] { return ints({-1}, true); }, ERR_DOMAIN},
        {SV_WX, [] { return ints({3}, true); }, 0},
        {SV_FR, [] { return ints({1287}, true); }, 0},
        {SV_FR, [] { return ints({1000}, true); }, ERR_DOMAIN},
        {SV_FR, [] { return ints({645}, true); }, 0},
        {SV_SE, [] { return ints({1}, true); }, ERR_SYNTAX},
        {SV_DMX, [] { return ints({1}, true); }, ERR_NONCE},
        {SV_LX, [] { return pocket_alloc(ET_WCHAR8, 2, 0); }, ERR_RANK},
        {SV_TNAME, [] { return ints({1}); }, ERR_DOMAIN},
        {SV_PATH, [] { return ints({1}); }, ERR_DOMAIN},
        {SV_DCT, [] { return float_scalar(-1); }, ERR_DOMAIN},
        {SV_DCT, [] { return float_scalar(1e-30); }, 0},
    };
    for (const row& r : rows) {
        // a refused value leaves the slot as it was
        word before = *sysvar_slot(r.id);
        uint32_t e = assign(r.id, r.value());
        EXPECT_EQ(e, r.error) << "id " << r.id;
        // The saved word holds no reference of its own. It is compared only after a refusal,
        // because an accepted value may have freed the old pocket.
        if (e) EXPECT_EQ(*sysvar_slot(r.id), before) << "id " << r.id;
    }
    EXPECT_EQ(current_io(), 0);
    EXPECT_DOUBLE_EQ(current_ct(), 0);
    EXPECT_EQ(current_pp(), 34);
    EXPECT_EQ(current_fr(), 645);
    // a scalar ⎕PATH becomes a one-element vector; ⎕LX a wchar32 vector
    EXPECT_EQ(assign(SV_PATH, narrow_string_array("x")), 0u);
    // Fetched only after the assignment, which puts a different pocket in the slot.
    pocket* path = as_pocket(*sysvar_slot(SV_PATH));
    EXPECT_EQ(pocket_rank(path), 1u);
    EXPECT_EQ(pocket_type(path), unsigned(ET_WCHAR16));
    EXPECT_EQ(assign(SV_LX, narrow_string_array("go")), 0u);
    EXPECT_EQ(chars_of(*sysvar_slot(SV_LX)), U"go");
    EXPECT_EQ(pocket_type(as_pocket(*sysvar_slot(SV_LX))), unsigned(ET_WCHAR32));
    // an empty value restores the CLEAR WS value
    EXPECT_EQ(assign(SV_PP, nullptr), 0u);
    // The loop left 34 here, so reading 10 shows that the null value was acted on and not ignored.
    EXPECT_EQ(current_pp(), 10);
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(SysvarStore, SharedBlockChangesOnlyTheCurrentNamespace) {
    fresh_workspace();
    pocket* node = symbol_lookup(u"ns", 2, ET_WCHAR16, new_symbol_node, 0);
    word w = as_word(new_namespace(node));
    // Drops only the reference returned by the creation. The symbol's value still holds the
    // namespace, and the next line fetches it from there.
    release_slot(&w);
    pocket* ns = as_pocket(sn_value(symbol_lookup(u"ns", 2, ET_WCHAR16, lookup_no_insert, 0)));
    EXPECT_EQ(pword(ns, NS_SYSVARS), root_slot(RS_SYSVAR_RECORD));  // shared at creation
    // The frame is pushed before the current space changes, so that the pop below can bring back
    // the outer space with its variables.
    push_space_frame();
    set_current_space(as_word(ns));
    EXPECT_EQ(assign(SV_IO, ints({0}, true)), 0u);
    EXPECT_EQ(current_io(), 0);
    // Taken after the first change, when the namespace no longer uses the block it shared. The
    // root slot and the namespace's own word must name the same block, or reads and a later switch
    // of space would disagree.
    word inner_block = root_slot(RS_SYSVAR_RECORD);
    EXPECT_EQ(pword(current_space(), NS_SYSVARS), inner_block);
    // a second change in the same namespace copies nothing
    EXPECT_EQ(assign(SV_PP, ints({5}, true)), 0u);
    // The same word as before means that the block was changed in place: once a namespace has its
    // own block, later assignments go into it.
    EXPECT_EQ(root_slot(RS_SYSVAR_RECORD), inner_block);
    pop_space_frame();
    // The inner 0 and 5 stayed in the namespace's block; the outer one still has 1 and 10.
    EXPECT_EQ(current_io(), 1);
    EXPECT_EQ(current_pp(), 10);
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(SysvarStore, WsidExtensionIsHiddenOnlyWhenAppended) {
    fresh_workspace();
    // With no extension given, ".tws" is added to the stored name, and reading without the
    // extension gives back the text assigned. An extension the user typed, such as ".TWS" below,
    // is part of the name and stays visible.
    EXPECT_EQ(assign(SV_WSID, narrow_string_array("dir/mine")), 0u);
    EXPECT_EQ(chars_of(as_word(wsid_value())), U"dir/mine.tws");
    word r = wsid_without_extension();
    EXPECT_EQ(chars_of(r), U"dir/mine");
    // A result with count 0 has no holder, so it is given one reference and that is released,
    // which frees it. A higher count means that something else holds it, and it is left alone.
    if (as_pocket(r)->ref_count == 0) { as_pocket(r)->ref_count = 1; release_slot(&r); }
    EXPECT_EQ(assign(SV_WSID, narrow_string_array("dir/mine.TWS")), 0u);
    EXPECT_EQ(chars_of(sysvar_value_by_id(SV_WSID)), U"dir/mine.TWS");
    std::string longname(259, 'x');
    EXPECT_EQ(assign(SV_WSID, narrow_string_array(longname.c_str())), uint32_t(ERR_LENGTH));
    // 255 characters plus ".ab" make 258, which fits because nothing is appended to a name with an
    // extension. The 259 characters above have none and are refused. The final size of 258 shows
    // that the refused 260 did not replace this name.
    EXPECT_EQ(assign(SV_WSID, narrow_string_array((longname.substr(4) + ".ab").c_str())), 0u);
    EXPECT_EQ(assign(SV_WSID, narrow_string_array(std::string(260, 'y').c_str())), uint32_t(ERR_LENGTH));
    EXPECT_EQ(chars_of(as_word(wsid_value())).size(), 258u);
    EXPECT_EQ(heap_check_guarded(), 0);
}

// Reading the name back allocates its result; meanwhile the compactor moves
// the stored name and may narrow it again, which reading must survive.
TEST(SysvarStore, WsidReadsBackWhileThePocketsMove) {
    fresh_workspace();
    EXPECT_EQ(assign(SV_WSID, narrow_string_array("dir/mine")), 0u);
    // Switched on only after the name is stored, so that reading alone runs under the moves. It is
    // a global flag and must be cleared at the end, or later tests would run with moving pockets
    // too.
    g_debug_flags |= DBG_RELOCATE_COUNTDOWN;
    g_alloc_countdown = 0;
    for (int i = 0; i < 3; i++) {
        word r = sysvar_value_by_id(SV_WSID);
        EXPECT_EQ(chars_of(r), U"dir/mine");
        // Adding a reference and then dropping it frees a result nobody holds and leaves the count
        // of a shared one as it was.
        add_ref(as_pocket(r));
        release_slot(&r);
        EXPECT_EQ(heap_check_guarded(), 0);
    }
    g_debug_flags &= ~DBG_RELOCATE_COUNTDOWN;
}

TEST(SysvarStore, SlotNames) {
    fresh_workspace();
    sysvar_slot_names();
    const char32_t* expect[3][10] = {
        {U"⎕PW", U"⎕SE", U"⎕PATH"},
        {U"⎕LX", U"⎕MAP", U"⎕SM", U"⎕TRAP", U"⎕WSID", U"⎕FR", U"⎕DCT", U"⎕TNAME", U"⎕DMX"},
        {U"⎕CT", U"⎕DIV", U"⎕IO", U"⎕ML", U"⎕PP", U"⎕RL", U"⎕RTL", U"⎕WX", U"⎕USING", U"⎕AVU"}};
    // The table rows are ten wide and padded with null pointers, so these counts keep the inner
    // loop from comparing with a null.
    int counts[3] = {3, 9, 10};
    for (int h = 0; h < 3; h++) {
        pocket* inner = as_pocket(static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[h]);
        // Fatal, because the loop below reads this many words and would run past the end of a
        // shorter list.
        ASSERT_EQ(pocket_shape(inner)[0], uint64_t(counts[h]));
        for (int i = 0; i < counts[h]; i++)
            EXPECT_EQ(chars_of(static_cast<word*>(pocket_data(inner))[i]), expect[h][i]) << h << " " << i;
    }
    release_register(Rslt);
}

TEST(NiladicNames, ValuesAndDelay) {
    fresh_workspace();
    // ⎕TC depends on ⎕ML: at 2 the order is 8 10 13, at 3 the last two change places.
    EXPECT_EQ(assign(SV_ML, ints({2}, true)), 0u);
    niladic_system_name(NL_TC);
    EXPECT_EQ(chars_of(Rslt.pocket), std::u32string({8, 10, 13}));
    EXPECT_EQ(assign(SV_ML, ints({3}, true)), 0u);
    niladic_system_name(NL_TC);
    EXPECT_EQ(chars_of(Rslt.pocket), std::u32string({8, 13, 10}));
    niladic_system_name(NL_TS);
    EXPECT_EQ(pocket_shape(as_pocket(Rslt.pocket))[0], 7u);
    niladic_system_name(NL_AI);
    EXPECT_EQ(pocket_shape(as_pocket(Rslt.pocket))[0], 4u);
    niladic_system_name(NL_WA);
    EXPECT_GT(*static_cast<double*>(pocket_data(as_pocket(Rslt.pocket))), 0.0);
    EXPECT_EQ(SIGNALLED(niladic_system_name(NL_OLDDMX)), uint32_t(ERR_SYNTAX));
    struct row { pocket* (*value)(); uint32_t error; };
    const row rows[] = {{[] { return ints({-1}, true); }, ERR_DOMAIN},
                        {[] { return float_scalar(2147484); }, ERR_LIMIT},
                        {[] { return ints({1, 2}); }, ERR_LENGTH},
                        {[] { return ints({0}, true); }, 0}};
    for (const row& r : rows) {
        // Released at the top of each round, since the call may leave its argument in the
        // register.
        release_register(Rarg);
        Rarg.pocket = as_word(r.value());
        EXPECT_EQ(SIGNALLED(delay_seconds(1)), r.error);
    }
    // Reads the result of the last row, the accepted delay of 0, so that row has to stay last.
    EXPECT_EQ(*static_cast<double*>(pocket_data(as_pocket(Rslt.pocket))), 0.0);
    Rarg.pocket = as_word(float_scalar(0.03));
    delay_seconds(1);
    // The result is the time waited in seconds. Only a lower bound is checked, as a busy machine
    // may wake the process later.
    EXPECT_GE(*static_cast<double*>(pocket_data(as_pocket(Rslt.pocket))), 0.03);
    release_register(Rarg);
    release_register(Rslt);
}

// ---- commands ----
std::string command(const char* line) {
    // Cleared first, so the returned text is this command's alone. A command that fails with a
    // jump does not come back here, and its caller has to read the collected text itself.
    out.clear();
    // A plain buffer: a failing command jumps over this frame.
    static char32_t l[1024];
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line); *p && n < 1024;) {
        char32_t c = *p++;
        // The lead byte tells how many continuation bytes follow, and the mask on the next line
        // strips its length bits. ⎕ is E2 8E 95: two more bytes, 2 left of the first, then 2·64+0E
        // = 8E and 8E·64+15 = 2395 in hexadecimal.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        while (more-- && *p) c = (c << 6) | (*p++ & 0x3F);
        l[n++] = c;
    }
    system_command_dispatch(l, n);
    return narrow(out);
}

TEST(SystemCommands, NamesMatchWholeAndReadIsRefused) {
    fresh_workspace();
    for (const char* line : {")Lo x", ")LOADX", ")", ")read", ")READ", ")NOSUCH"})
        EXPECT_EQ(command(line), "Incorrect command\n") << line;
    EXPECT_EQ(syscmd_find(u"read"), -1);
    EXPECT_EQ(syscmd_find(u"load"), CMD_LOAD);
    // The search takes the name without its parenthesis, and mixed case still matches.
    EXPECT_EQ(syscmd_find(u"Sic"), CMD_SIC);
    // a refused command is unknown; the allowed ones run
    root_slot(51) = as_word(ints({CMD_LOAD, CMD_SAVE, CMD_NS}));
    // The slot now lists the numbers of the permitted commands. Clear is not among them and gets
    // the same answer as an unknown name, so the user can't tell the two apart.
    EXPECT_EQ(command(")clear"), "Incorrect command\n");
    EXPECT_EQ(command(")ns"), "#\n");
    release_slot(&root_slot(51));
    EXPECT_EQ(syscmd_buffer_has_text(), 0);
}

TEST(SystemCommands, FileNameArguments) {
    fresh_workspace();
    struct row { const char32_t* text; int bad; const char32_t* unquoted; };
    // Inside quotes a doubled quote stands for one. In "ab""" the pair gives a quote and the last
    // one closes the text; in "ab"" the pair uses up both, nothing closes the text, and it is
    // refused.
    const row rows[] = {
        {U"my ws", 1, nullptr},         {U"\"my ws\"", 0, U"my ws"},
        {U"\"a\"\"b\"", 0, U"a\"b"},    {U"\"a\"b\"", 1, nullptr},
        {U"\"\"", 1, nullptr},          {U"\"ab\"\"\"", 0, U"ab\""},    {U"\"ab\"\"", 1, nullptr},
        {U"plain", 0, U"plain"},
    };
    for (const row& r : rows) {
        char32_t buf[300] = {};
        uint64_t n = std::char_traits<char32_t>::length(r.text), len = 0;
        memcpy(buf, r.text, n * 4);
        EXPECT_EQ(check_file_name_arg(buf, &len, n), r.bad) << narrow(r.text);
        // Skipped for refused rows, whose expected text is a null pointer. The name is unquoted in
        // place, so the result is read from the same buffer.
        if (!r.bad) EXPECT_EQ(std::u32string(buf, len), r.unquoted);
    }
    char32_t q[300] = U"a \"b";
    uint64_t len = 4;
    // Quoting also works in place and lengthens the text, so the buffer needs spare room: these 4
    // characters become 7, with two outer quotes and one doubled inside.
    quote_file_name(q, &len);
    EXPECT_EQ(std::u32string(q, len), U"\"a \"\"b\"");
    std::u32string longname(400, U'z');
    quote_file_name(&longname[0], &(len = 3));   // no blank: unchanged
    EXPECT_EQ(len, 3u);
    // the argument runs to the line's end; a sentinel in it is refused
    syscmd_buffer_set_line(U")X   \"a b\"  ", 12);
    char32_t dest[SYSCMD_FILE_ARG_CELLS];
    // The argument starts right after the two characters of ")X". The blanks around it and its
    // quotes are gone from the copy.
    ASSERT_NE(syscmd_file_arg(syscmd_buffer + 2, dest), nullptr);
    EXPECT_EQ(std::u32string(dest), U"a b");
    std::u32string over = U")X " + std::u32string(3000, U'q');
    syscmd_buffer_set_line(over.data(), over.size());
    out.clear();
    EXPECT_EQ(syscmd_file_arg(syscmd_buffer + 2, dest), nullptr);
    EXPECT_EQ(narrow(out), "unacceptable char\n");
    syscmd_buffer_clear();
}

TEST(SystemCommands, RunFromText) {
    fresh_workspace();
    syscmd_buffer_set_line(U")keep", 5);
    // The return value tells the cases apart: 1 for this empty argument, 2 for the 3000 characters
    // below, 0 once a command has been run.
    EXPECT_EQ(syscmd_run(u")LOAD", u""), 1);
    EXPECT_EQ(syscmd_buffer[1], U'k');   // untouched
    std::u16string big(3000, u'a');
    EXPECT_EQ(syscmd_run(u")LOAD", big.c_str()), 2);
    out.clear();
    EXPECT_EQ(syscmd_run(u")NS", nullptr), 0);
    EXPECT_EQ(narrow(out), "#\n");
    // an error inside a session-side command comes back to the caller
    out.clear();
    startup_finished = 1;
    // Also 0, though the name is bad: the value says that the command was run, not that it
    // succeeded. The failure shows only in the text written.
    EXPECT_EQ(syscmd_run(u")NS", u"1bad"), 0);
    startup_finished = 0;
    EXPECT_EQ(narrow(out), "unacceptable char\n");
    // The error must leave nothing behind: no hook waiting for the next error, and no extra frame
    // on the stack.
    EXPECT_EQ(one_shot_error_hook, nullptr);
    EXPECT_EQ(si_frame_count, 1);
}

TEST(SystemCommands, ListingColumns) {
    fresh_workspace();
    syscmd_output_width = 30;
    syscmd_line_open = 0;   // an earlier listing may have left its line open
    out.clear();
    syscmd_output(nullptr, 7, 0, SYSOUT_NEW_LISTING);
    // Columns start at 0, 8, 16 and 24. A fifth would start at 32, past the width of 30, so "eee"
    // opens a new line.
    for (const char* n : {"aaa", "bbb", "ccc", "ddd", "eee", "fff"}) syscmd_output(n, 7, 3, SYSOUT_TAB_AFTER);
    if (syscmd_line_open) host_output_narrow("\n");
    EXPECT_EQ(narrow(out), "aaa     bbb     ccc     ddd\neee     fff     \n");
    // The width and the line state are globals and would change the layout of later listings.
    syscmd_output_width = 0;
    syscmd_line_open = 0;
}

TEST(SystemCommands, OptionWords) {
    fresh_workspace();
    // The entry with a null name ends the table. The parser records its findings in these entries,
    // which is why the mark is reset before the table is used again.
    option_descriptor d[] = {{"null", 0, 0, 0, nullptr}, {"int", 1, 0, 0, nullptr}, {nullptr, 0, 0, 0, nullptr}};
    char32_t t1[] = U"-int=12x a";
    out.clear();
    EXPECT_EQ(parse_command_options(t1, d), nullptr);
    EXPECT_EQ(narrow(out), "invalid value for option: int\n");
    d[1].given = 0;
    // An array, not a pointer to a literal, because the parser writes into the text. It blanks the
    // five characters of "-null", so a and b end up seven blanks apart.
    char32_t t2[] = U"a -null b";
    char32_t* r = parse_command_options(t2, d);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::u32string(r), U"a       b");
    EXPECT_EQ(d[0].given, 1);
    char32_t t3[] = U"-x";
    out.clear();
    EXPECT_EQ(parse_command_options(t3, d), nullptr);
    EXPECT_EQ(narrow(out), "invalid option: -x\n");
    // the probe: the word a, int 3.9 and the quoted str "p q"
    fresh_workspace();
    Rarg.pocket = as_word(narrow_string_array("a -int=3.9 -str=\"p q\""));
    option_parser_probe();
    word* items = static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)));
    EXPECT_EQ(items[0], g_root[RW_ONE]);
    // The option words are blanked, not cut out: the text keeps its 21 characters, the a and 20
    // blanks.
    EXPECT_EQ(chars_of(items[1]), U"a" + std::u32string(20, U' '));
    EXPECT_EQ(items[2], g_root[RW_ZERO]);
    // The fraction of 3.9 is dropped, while a value like 12x above is refused altogether.
    EXPECT_EQ(*static_cast<int32_t*>(pocket_data(as_pocket(items[3]))), 3);
    EXPECT_EQ(chars_of(items[4]), U"p q");
    release_register(Rarg);
    release_register(Rslt);
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(NamespaceCommands, NsCreatesCsChanges) {
    fresh_workspace();
    EXPECT_EQ(command(")NS a.b"), "#.a.b\n");
    // )NS creates both levels but does not enter them; only )CS moves.
    EXPECT_EQ(current_space(), as_pocket(root_slot(RS_ROOT_SPACE)));
    EXPECT_EQ(command(")ns"), "#\n");
    EXPECT_EQ(command(")CS a.b"), "#.a.b\n");
    // ## goes up to the parent and - back to the space that was current before, while )CS alone
    // returns to the root.
    EXPECT_EQ(command(")CS ##"), "#.a\n");
    EXPECT_EQ(command(")CS -"), "#.a.b\n");
    EXPECT_EQ(command(")CS"), "#\n");
    EXPECT_EQ(command(")CS ⎕SE"), "?SE\n");
    EXPECT_EQ(command(")CS #"), "#\n");
    char16_t name[64];
    command(")CS a.b");
    // The name comes without the leading "#.", so the length is 3, and the root itself has an
    // empty name.
    EXPECT_EQ(current_space_name(name, 64, 1), 3u);
    EXPECT_EQ(std::u16string(name), u"a.b");
    command(")CS #");
    EXPECT_EQ(current_space_name(name, 64, 1), 0u);
    // failures end at the top level and leave the namespace as it was
    const char* fails[][2] = {{")CS nothere", "Namespace does not exist\n"}, {")CS 2x", "unacceptable char\n"}};
    for (auto& f : fails) {
        out.clear();
        startup_finished = 1;
        // With startup_finished set, a failing command jumps to this point, which therefore has to
        // be set before the call. Arriving by the jump makes the condition false and skips the
        // block; the line after the call is reached only if the command wrongly returned.
        if (setjmp(top_level_recovery_point) == 0) {
            command(f[0]);
            ADD_FAILURE() << f[0];
        }
        startup_finished = 0;
        EXPECT_EQ(narrow(out), f[1]);
        EXPECT_EQ(current_space(), as_pocket(root_slot(RS_ROOT_SPACE)));
        // The jump cut the command short, so the command line is cleared here before the next row.
        syscmd_buffer_clear();
    }
    EXPECT_EQ(si_frame_count, 1);
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(NamespaceCommands, EditorNeedsASession) {
    fresh_workspace();
    EXPECT_EQ(command(")ED foo"), ")ED needs a session\n");
}

}  // namespace

}  // namespace sysvars_test

#undef SIGNALLED
