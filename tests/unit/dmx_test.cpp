// The message catalogue (ids, categories, formatting through a signal, the
// listing) and the message printed after an error under DMXOUTPUTONERROR.
#include <gtest/gtest.h>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <string>
#include "config.h"
#include "dmx.h"
#include "status.h"
#include "error.h"
#include "exec.h"
#include "heap.h"
#include "host.h"
#include "pocket.h"
#include "root.h"
#include "si.h"
#include "sysvars.h"
#include "test_support.h"

namespace dmx_test {

namespace {

// Holds the session output as UTF-8 bytes. The tests clear it between signalling an error and
// calling dmx_output_on_error, so that only the text printed by the latter is compared.
std::string session_out;
// Encodes one character of up to 16 bits; the three-byte form is the longest made here. For ⎕,
// 0x2395, the top four bits give E2, the middle six 8E and the low six 95.
void capture_output(uint32_t ch) {
    // UTF-8, so texts with ⎕ compare as written
    if (ch < 0x80) {
        session_out += char(ch);
    } else if (ch < 0x800) {
        session_out += char(0xC0 | ch >> 6);
        session_out += char(0x80 | (ch & 0x3F));
    } else {
        session_out += char(0xE0 | ch >> 12);
        session_out += char(0x80 | (ch >> 6 & 0x3F));
        session_out += char(0x80 | (ch & 0x3F));
    }
}

jmp_buf leave_point;
// The added 1 keeps exit codes apart: longjmp turns a value of 0 into 1, so without it codes 0 and
// 1 would look alike at the setjmp.
void leave_for_test(unsigned code) { longjmp(leave_point, int(code) + 1); }

// Puts back the globals that would otherwise carry over from one test, or one table row, to the
// next. A test that needs its own hook or output setting must assign it after this call, because
// both are overwritten here.
void fresh_workspace() {
    test_support::fresh_workspace();
    running_flag = 0;
    error_services = {};
    one_shot_error_hook = nullptr;
    top_level_entry_flags = 0;
    suppress_error_report = 0;
    session_is_interactive = 0;
    pending_exit_code = 0;
    fatal_stream_error_pending = 0;
    leave_interpreter_hook = leave_for_test;
    output_callback = capture_output;
    dmx_catalogue_entry = dmx_catalogue_lookup;
    // With 2 the message goes to the session and not to the Status window.
    dmx_output_setting = 2;
    status_window_hook = nullptr;
    net_exception_text_hook = nullptr;
    session_out.clear();
}

using test_support::dispatched;

using test_support::dmx;

// Decodes UTF-8, taking every byte from 0x80 up as the start of a three-byte sequence. Two-byte
// and four-byte characters would be misread, so they must stay out of the expected texts.
std::u16string u16(const std::string& s) {
    // the tests' texts: ASCII and ⎕ only
    std::u16string out;
    for (size_t i = 0; i < s.size(); i++) {
        // The unsigned type matters: where plain char is signed, the lead byte of ⎕ would be
        // negative and pass the ASCII test below.
        unsigned char c = s[i];
        if (c < 0x80) {
            out += char16_t(c);
        } else {
            // For E2 8E 95 this joins 2, 0x0E and 0x15 into 0x2395. The masks also remove any sign
            // extension of the two following bytes.
            out += char16_t((c & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
            i += 2;
        }
    }
    return out;
}

// Reads up to the terminating zero and not by the pocket's shape, because the message pocket keeps
// its full DMX_MESSAGE_CELLS length however short the text is.
std::u16string message() { return static_cast<const char16_t*>(pocket_data(as_pocket(pword(dmx(), DMX_MESSAGE)))); }

// Text of a simple character vector of any width.
std::u16string chars(pocket* p) {
    std::u16string out;
    // The first axis is taken as the length, so the argument must be a vector; an empty one gives
    // an empty string.
    uint64_t n = pocket_shape(p)[0];
    for (uint64_t i = 0; i < n; i++) {
        switch (pocket_type(p)) {
        case ET_WCHAR16: out += static_cast<const char16_t*>(pocket_data(p))[i]; break;
        // Narrowing to 16 bits keeps the value only for characters up to 0xFFFF, which is enough
        // for the texts compared here.
        case ET_WCHAR32: out += char16_t(static_cast<const char32_t*>(pocket_data(p))[i]); break;
        default: out += char16_t(static_cast<const uint8_t*>(pocket_data(p))[i]); break;
        }
    }
    return out;
}

// Reads the first element whatever integer width the value was stored in, so the tests need not
// depend on that choice. Another type gives -999, which matches no expected number and so fails
// the comparison.
int64_t number(pocket* p) {
    switch (pocket_type(p)) {
    // Booleans are packed with the first element in the top bit: a byte of 0x80 gives 1.
    case ET_BOOLEAN: return static_cast<const uint8_t*>(pocket_data(p))[0] >> 7;
    case ET_INT8: return static_cast<const int8_t*>(pocket_data(p))[0];
    case ET_INT16: return static_cast<const int16_t*>(pocket_data(p))[0];
    case ET_INT32: return static_cast<const int32_t*>(pocket_data(p))[0];
    default: return -999;
    }
}

TEST(DmxCatalogue, IdsRunThroughTheCategoriesInOrder) {
    dmx_catalogue_init();
    // The rows sit mostly at the edges of categories. Id 69 is the 69th General text and 70 starts
    // Gui again at index 1; 410 is in category 18 and 411 in category 20, because 19 has no ids.
    struct {
        int id;
        uint32_t category, index;
        const char* name;
        const char* text;
    } cases[] = {
        {1, 1, 1, "General", "Divide by zero"},
        {23, 1, 23, "General", "The function requires a left argument"},
        {36, 1, 36, "General", "Unicode character ⎕UCS %lu has no equivalent in Morvane (not in ⎕AVU)"},
        {62, 1, 62, "General", "Operation cannot be completed with an \"external\" call on the stack"},
        {69, 1, 69, "General", "The program could not be created"},
        {70, 2, 1, "Gui", "%ls%ls"},
        {91, 4, 1, "Internal", "\"%ls\" is false"},
        {97, 5, 2, ".NET interface", "A .NET exception has occurred. Check ⎕EXCEPTION for details"},
        {182, 9, 23, "Search Replace", "Non-Unicode interpreter: invalid character \\x{%x} in result"},
        {244, 10, 47, "Component file system", "Invalid right argument"},
        {410, 18, 4, "Isolates and futures", "isolate function %ls does not exist or is not valid"},
        {411, 20, 1, "Word expansion", "Left argument is not NOCMD or SHOWERR or UNDEF"},
        {443, 23, 1, "Development environment", "The editor can only be used within a Session"},
        {514, 27, 1, "NIVO", "Disabled in this environment"},
        {521, 29, 6, "Source Code Files", "The type of code in \"%ls\" could not be inferred"},
    };
    for (auto c : cases) {
        const char16_t* format = nullptr;
        uint32_t index = 0, category = 0;
        // This must stop the test on failure, since format would still be null and the string
        // built from it below would be undefined behaviour.
        ASSERT_EQ(dmx_catalogue_lookup(c.id, &format, &index, &category), 1) << c.id;
        EXPECT_EQ(std::u16string(format), u16(c.text)) << c.id;
        EXPECT_EQ(index, c.index) << c.id;
        EXPECT_EQ(category, c.category) << c.id;
        EXPECT_EQ(std::u16string(dmx_category_name(category)), u16(c.name)) << c.id;
    }
    // These values are sentinels: a failed lookup must return 0 and leave the caller's index as it
    // was.
    const char16_t* format = u"untouched";
    uint32_t index = 77, category = 77;
    // Ids 0 and 522 lie just outside the valid ones, 1 and 521 both being found above.
    for (int id : {0, -1, 522, 100000}) {
        EXPECT_EQ(dmx_catalogue_lookup(id, &format, &index, &category), 0) << id;
        EXPECT_EQ(index, 77u);
    }
    EXPECT_EQ(std::u16string(dmx_category_name(0)), u"");
    // The unused category still has a name, so later categories keep their numbers; numbers
    // outside the range give an empty name.
    EXPECT_EQ(std::u16string(dmx_category_name(19)), u"unused");
    EXPECT_EQ(std::u16string(dmx_category_name(30)), u"");

    // Every id has a text; the index restarts at 1 with each new category,
    // and categories 0 and 19 give no ids.
    uint32_t last_category = 0, last_index = 0;
    // Starting from category 0 sends id 1 through the else branch, which requires a higher
    // category and index 1.
    for (int id = 1; id <= DMX_MESSAGE_COUNT; id++) {
        ASSERT_EQ(dmx_catalogue_lookup(id, &format, &index, &category), 1);
        EXPECT_NE(format[0], 0) << id;
        EXPECT_TRUE(category != 0 && category != 19 && category < 30) << id;
        // Going from id 69 to 70, the pair changes from category 1, index 69 to category 2, index
        // 1, so the else branch checks it. From 1 to 2 the category stays and the index must grow
        // by one.
        if (category == last_category) EXPECT_EQ(index, last_index + 1) << id;
        else EXPECT_TRUE(category > last_category && index == 1) << id;
        last_category = category;
        last_index = index;
    }
    EXPECT_EQ(last_category, 29u);
}

TEST(DmxCatalogue, SignalledMessagesAreFormattedWithTheirArguments) {
    fresh_workspace();
    // The second argument is the message id, and the values after the fifth fill the conversions
    // of its text. Here 3000 is the number shown in the message.
    dispatched([] { signal_error(ERR_DOMAIN, 61, 0, "ibeam", 1, 3000); });
    EXPECT_EQ(message(), u"I-Beam function 3000 is not supported by this interpreter");
    // The index is the low half of its word, which the cast picks out. General starts at id 1, so
    // index and id are equal in that category.
    EXPECT_EQ(uint32_t(pword(dmx(), DMX_INDEX_OSCODE)), 61u);
    EXPECT_EQ(uint32_t(pword(dmx(), DMX_CATEGORY_LINE)), 1u);

    // Three conversions are filled in order: expression 2, offset 7 and the text. Id 161 is the
    // second of category 9, hence index 2 below.
    dispatched([] { signal_error(ERR_DOMAIN, 161, 0, "rx", 1, 2, 7, u"missing )"); });
    EXPECT_EQ(message(), u"Regular expression 2 (indexed from 0), offset 7: missing )");
    EXPECT_EQ(uint32_t(pword(dmx(), DMX_INDEX_OSCODE)), 2u);
    EXPECT_EQ(uint32_t(pword(dmx(), DMX_CATEGORY_LINE)), 9u);

    // The argument has to be an unsigned long because the text of id 36 uses %lu; a variadic call
    // does not convert it.
    dispatched([] { signal_error(ERR_DOMAIN, 36, 0, "avu", 1, 9731ul); });
    EXPECT_EQ(message(), u16("Unicode character ⎕UCS 9731 has no equivalent in Morvane (not in ⎕AVU)"));
    dispatched([] { signal_error(ERR_DOMAIN, 91, 0, "x", 1, u"n>0"); });
    EXPECT_EQ(message(), u"\"n>0\" is false");
    // The text prints its argument in hexadecimal, so 0x2395 appears as 2395 between the braces.
    dispatched([] { signal_error(ERR_DOMAIN, 182, 0, "x", 1, 0x2395u); });
    EXPECT_EQ(message(), u"Non-Unicode interpreter: invalid character \\x{2395} in result");

    // EXCEPTION without a message takes the .NET one; no id leaves it empty.
    dispatched([] { signal_error(90, 0, 0, "x", 1); });
    EXPECT_EQ(message(), u16("A .NET exception has occurred. Check ⎕EXCEPTION for details"));
    // Category 5 with index 2 is id 97, although the signal passed message id 0.
    EXPECT_EQ(uint32_t(pword(dmx(), DMX_INDEX_OSCODE)), 2u);
    EXPECT_EQ(uint32_t(pword(dmx(), DMX_CATEGORY_LINE)), 5u);
    dispatched([] { signal_error(ERR_INDEX, 0, 0, "x", 1); });
    EXPECT_EQ(message(), u"");
    EXPECT_EQ(uint32_t(pword(dmx(), DMX_INDEX_OSCODE)), 0u);
}

TEST(DmxCatalogue, ListingGivesEveryIdWithCategoryNameIndexAndText) {
    fresh_workspace();
    // The heap is moved and checked around the allocations of the listing.
    g_debug_flags |= DBG_RELOCATE_COUNTDOWN;
    g_alloc_countdown = 0;
    // Comparing the count afterwards proves that the heap really was compacted during the listing.
    // Without that check the test could pass without ever moving a pocket.
    uint64_t compactions = g_compaction_count;
    dmx_catalogue_listing();
    g_debug_flags &= ~DBG_RELOCATE_COUNTDOWN;
    EXPECT_GT(g_compaction_count, compactions);
    pocket* r = as_pocket(Rslt.pocket);
    ASSERT_EQ(pocket_type(r), unsigned(ET_NESTED));
    // There is one row more than there are messages: row 0 stands for id 0, so the row number and
    // the id agree.
    ASSERT_EQ(pocket_shape(r)[0], uint64_t(DMX_MESSAGE_COUNT + 1));
    struct {
        int id;
        int64_t category, index;
        const char16_t* name;
        const char16_t* text;
    } rows[] = {
        {0, 0, 0, u"", u"%ls"},
        {1, 1, 1, u"General", u"Divide by zero"},
        {244, 10, 47, u"Component file system", u"Invalid right argument"},
        {521, 29, 6, u"Source Code Files", u"The type of code in \"%ls\" could not be inferred"},
    };
    for (auto c : rows) {
        // The listing is nested: each word of the outer vector refers to a row, whose four words
        // are category, category name, index and text in that order.
        pocket* row = as_pocket(static_cast<word*>(pocket_data(r))[c.id]);
        ASSERT_EQ(pocket_shape(row)[0], 4u);
        word* item = static_cast<word*>(pocket_data(row));
        EXPECT_EQ(number(as_pocket(item[0])), c.category) << c.id;
        EXPECT_EQ(chars(as_pocket(item[1])), c.name) << c.id;
        EXPECT_EQ(number(as_pocket(item[2])), c.index) << c.id;
        EXPECT_EQ(chars(as_pocket(item[3])), c.text) << c.id;
    }
    // The listing stays in the result register until it is released here, after the last read
    // through r.
    release_register(Rslt);
}

std::u16string status_text;
// The Status window's line, without its line end.
void capture_status(const char16_t* text, uint32_t) {
    status_text = text;
    // The length test comes first because size() - 2 would wrap round for a shorter text and
    // compare would throw. "Divide by zero\r\n" shrinks from 16 characters to 14.
    if (status_text.size() >= 2 && status_text.compare(status_text.size() - 2, 2, u"\r\n") == 0)
        status_text.resize(status_text.size() - 2);
}

TEST(DmxOutput, TheSettingChoosesSessionLineAndStatusWindow) {
    // The setting works as two bits: 1 for the Status window and 2 for the session, so 3 gives
    // both and 0 neither. The last two rows put an OS error number in the high half of the extra
    // argument, which adds the system's text in parentheses.
    struct {
        int setting;
        uint64_t extra;
        const char* session;
        const char16_t* status;
    } cases[] = {
        {2, 0, ": Divide by zero", u""},
        {0, 0, "", u""},
        {1, 0, "", u"Divide by zero"},
        {3, 0, ": Divide by zero", u"Divide by zero"},
        {2, uint64_t(ENOENT) << 32, ": Divide by zero (\"No such file or directory\")", u""},
        {1, uint64_t(ENOENT) << 32, "", u"Divide by zero (\"No such file or directory\")"},
    };
    // Being static, it can be read by the lambda below, which captures nothing.
    static uint64_t extra;
    for (auto c : cases) {
        // This must come before the hook and the setting are assigned, because it resets both.
        fresh_workspace();
        status_window_hook = capture_status;
        status_text.clear();
        dmx_output_setting = c.setting;
        extra = c.extra;
        dispatched([] { signal_error(ERR_DOMAIN, 1, extra, "arith_su", 1); });
        session_out.clear();
        // The return value is the message index within its category, and it is 1 even for setting
        // 0, where nothing is printed.
        EXPECT_EQ(dmx_output_on_error(), 1u) << c.setting;
        EXPECT_EQ(session_out, c.session) << c.setting;
        EXPECT_EQ(status_text, c.status) << c.setting;
    }

    // No message, nothing printed; the index is 0.
    fresh_workspace();
    dispatched([] { signal_error(ERR_INDEX, 0, 0, "x", 1); });
    session_out.clear();
    EXPECT_EQ(dmx_output_on_error(), 0u);
    EXPECT_EQ(session_out, "");
}

// No layer of the program sets net_exception_text_hook: a .NET exception's
// text is the bridge's own to give, and the stand-in bridge gives none. The
// test stands in for a bridge that does.
TEST(DmxOutput, ExceptionTextIsCutAt256Characters) {
    fresh_workspace();
    net_exception_text_hook = [] {
        // Static storage keeps the text alive after the hook returns and starts zeroed, so the
        // untouched last cell ends the string.
        static char16_t t[301];
        // The letters repeat every 26, so the last one kept shows where the cut fell: index 255
        // gives 255 % 26 = 21, which is 'v'.
        for (int i = 0; i < 300; i++) t[i] = u'a' + i % 26;
        return static_cast<const char16_t*>(t);
    };
    dispatched([] { signal_error(90, 0, 0, "x", 1); });
    session_out.clear();
    EXPECT_EQ(dmx_output_on_error(), 2u);
    // The sum is the leading colon and space, the 256 characters kept and the three dots.
    ASSERT_EQ(session_out.size(), 2u + 256u + 3u);
    EXPECT_EQ(session_out.substr(0, 4), ": ab");
    EXPECT_EQ(session_out.substr(session_out.size() - 4), "v...");  // 256th letter: 'v'

    // A text below the limit is printed whole and gets no dots.
    net_exception_text_hook = [] { return static_cast<const char16_t*>(u"Bad cast"); };
    dispatched([] { signal_error(90, 0, 0, "x", 1); });
    session_out.clear();
    dmx_output_on_error();
    EXPECT_EQ(session_out, ": Bad cast");
}

}  // namespace

TEST(DmxRecord, SetErrorReplacesOrDropsTheRecord) {
    fresh_workspace();
    dispatched([] { signal_error(ERR_DOMAIN, 61, 0, "ibeam", 1, 3000); });
    word before = *dmx_record_slot();
    // Without a record here, the next step would test making one and not replacing it.
    ASSERT_TRUE(is_pocket_word(before));

    // a fresh record: EN n, no message, no context, nothing left of the error
    dmx_set_error(7);
    ASSERT_TRUE(is_pocket_word(*dmx_record_slot()));
    // The error number is in the high half of this word, hence the shift.
    EXPECT_EQ(uint32_t(pword(dmx(), DMX_OSKIND_EN) >> 32), 7u);
    EXPECT_EQ(uint32_t(pword(dmx(), DMX_INDEX_OSCODE)), 0u);
    EXPECT_EQ(pword(dmx(), DMX_CONTEXT), 0u);
    EXPECT_EQ(pword(dmx(), DMX_SAVED_COUNT), 0u);
    EXPECT_EQ(message(), u"");
    EXPECT_EQ(pocket_shape(as_pocket(pword(dmx(), DMX_MESSAGE)))[0], uint64_t(DMX_MESSAGE_CELLS));

    // ¯1 drops it: the next error makes a new one
    dmx_set_error(-1);
    // A zero slot means that there is no record at all, unlike the empty record made above.
    EXPECT_EQ(*dmx_record_slot(), 0u);
    dispatched([] { signal_error(ERR_INDEX, 0, 0, "x", 1); });
    ASSERT_TRUE(is_pocket_word(*dmx_record_slot()));
    EXPECT_EQ(uint32_t(pword(dmx(), DMX_OSKIND_EN) >> 32), uint32_t(ERR_INDEX));
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(DmxRecord, PropertyTextGivesOnlyCharacterProperties) {
    fresh_workspace();
    dispatched([] { signal_error(ERR_DOMAIN, 61, 0, "ibeam", 1, 3000); });
    temps_node ns;
    temps_push(&ns, nullptr);
    // The node is pushed before it gets its value. The reference added next is the one that
    // release_slot gives back at the end.
    ns.pocket = dmx_current_hook();
    add_ref(as_pocket(ns.pocket));

    pocket* m = dmx_property_text(ns.pocket, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(chars(m), u"I-Beam function 3000 is not supported by this interpreter");
    // The caller owns the returned text and has to release it; release_slot wants the address of a
    // word, so the pointer is converted first.
    word w = as_word(m);
    release_slot(&w);
    pocket* em = dmx_property_text(ns.pocket, 10);
    ASSERT_NE(em, nullptr);
    EXPECT_EQ(chars(em), u"DOMAIN ERROR");
    w = as_word(em);
    release_slot(&w);
    // numbers and nested values give nothing, nor does a value that is no namespace
    EXPECT_EQ(dmx_property_text(ns.pocket, 2), nullptr);
    EXPECT_EQ(dmx_property_text(ns.pocket, 4), nullptr);
    // The two ends differ: property 0 quietly gives null, while 11 signals a DOMAIN ERROR.
    EXPECT_EQ(dmx_property_text(ns.pocket, 0), nullptr);
    EXPECT_EQ(dmx_property_text(as_word(shared_empty_char()), 1), nullptr);
    EXPECT_EQ(test_support::signalled([&] { dmx_property_text(ns.pocket, 11); }), uint32_t(ERR_DOMAIN));

    temps_pop(&ns);
    release_slot(&ns.pocket);
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(DmxRecord, DisplayTableShowsEmMessageAndAnOsError) {
    auto table_of = [](pocket* t, uint64_t r, uint64_t c) {
        // Cells are stored row by row in two columns, so row 1, column 1 is word 3.
        return chars(as_pocket(static_cast<word*>(pocket_data(t))[2 * r + c]));
    };
    // Returns the table without a temps node of its own, so callers push it at once, before
    // anything else can allocate.
    auto table = [] {
        temps_node ns;
        temps_push(&ns, nullptr);
        ns.pocket = dmx_current_hook();
        add_ref(as_pocket(ns.pocket));
        pocket* t = dmx_display_table(ns.pocket);
        temps_pop(&ns);
        release_slot(&ns.pocket);
        return t;
    };
    test_support::run_both_ways(fresh_workspace, [] {}, [&] {
        dispatched([] { signal_error(ERR_DOMAIN, 61, 0, "ibeam", 1, 3000); });
        temps_node t;
        temps_push(&t, table());
        pocket* p = as_pocket(t.pocket);
        ASSERT_EQ(pocket_rank(p), 2u);
        ASSERT_EQ(pocket_shape(p)[0], 2u);
        EXPECT_EQ(table_of(p, 0, 0), u"EM");
        EXPECT_EQ(table_of(p, 0, 1), u"DOMAIN ERROR");
        EXPECT_EQ(table_of(p, 1, 0), u"Message");
        EXPECT_EQ(table_of(p, 1, 1), u"I-Beam function 3000 is not supported by this interpreter");
        temps_pop(&t);
        release_slot(&t.pocket);

        // an OS error code adds its row
        dispatched([] { signal_error(ERR_DOMAIN, 0, uint64_t(ENOENT) << 32 | 2, "x", 1); });
        temps_push(&t, table());
        // The pointer is fetched again because the earlier table has been released and the node
        // now holds another one.
        p = as_pocket(t.pocket);
        ASSERT_EQ(pocket_shape(p)[0], 3u);
        EXPECT_EQ(table_of(p, 2, 0), u"OSError");
        temps_pop(&t);
        release_slot(&t.pocket);

        // no error: an empty table
        dmx_set_error(0);
        temps_push(&t, table());
        // Counting elements covers an empty table of any shape.
        EXPECT_EQ(pocket_element_count(as_pocket(t.pocket)), 0u);
        temps_pop(&t);
        release_slot(&t.pocket);
    });
}

}  // namespace dmx_test
