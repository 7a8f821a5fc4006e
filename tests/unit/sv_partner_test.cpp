// A client offer against a scripted DDE partner in this process: the link is
// tried by advise, request and poke through every format, each refusal moving
// on; what a partner sends that is never served here is refused.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "describe.h"
#include "event.h"
#include "test_support.h"
#include "tokens.h"
#include "../../comms/clipboard_values.h"
#include "../../comms/sv_formats.h"
#include "../../comms/sv_share.h"
#include "../../platform/dde/dde_bus.h"

namespace sv_partner_test {

using namespace test_support;

namespace {

// One message as the partner got it. options and format are the first two words of a data block; a
// request fills only the format, and status is set only for an acknowledgement.
struct heard {
    unsigned msg;
    uint16_t options, format;
    std::u16string item;
    uintptr_t status;
};
// The window procedure is a plain function without access to the fixture, so its log and its
// switch are globals. SetUp resets both for each test.
std::vector<heard> partner_log;
HWND partner_window = 0;
bool accept_pokes = false;

// Gives an empty text for atom 0.
std::u16string atom_text(uintptr_t a) {
    char16_t b[256];
    unsigned n = a ? GlobalGetAtomNameW(ATOM(a), b, 256) : 0;
    return std::u16string(b, n);
}

uint16_t word_of(uintptr_t h, int k) {
    uint16_t v = 0;
    // The size is tested first, so a word that the block is too short to hold reads as 0. Word 1,
    // for example, needs at least 4 bytes.
    if (GlobalSize(HGLOBAL(h)) >= size_t(2 * k + 2)) memcpy(&v, static_cast<uint8_t*>(GlobalLock(HGLOBAL(h))) + 2 * k, 2);
    GlobalUnlock(HGLOBAL(h));
    return v;
}

// Answers the initiate for topic "PTOPIC", refuses every advise and request,
// and takes a poke only when told to.
LRESULT partner_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    uintptr_t lo = 0, hi = 0;
    // What the two halves mean depends on the message: a block and an item atom for advise and
    // poke, a format and an item atom for a request, a status and an atom or a block for an
    // acknowledgement.
    UnpackDDElParam(msg, lp, &lo, &hi);
    HWND from = HWND(wp);
    switch (msg) {
    case WM_DDE_INITIATE:
        // Only the topic decides; the application name in the other half is not looked at.
        if (atom_text(hi) == u"PTOPIC") dde_send_initiate_ack(from, w, GlobalAddAtomW(u"Partner"), GlobalAddAtomW(u"PTOPIC"));
        return 0;
    case WM_DDE_ADVISE:
    case WM_DDE_POKE: {
        // The words and the item are copied into the log entry before the block is freed below.
        heard h{msg, word_of(lo, 0), word_of(lo, 1), atom_text(hi), 0};
        partner_log.push_back(h);
        GlobalFree(HGLOBAL(lo));
        bool take = msg == WM_DDE_POKE && accept_pokes;
        // 0x8000 is the bit of a positive acknowledgement and 0 is a refusal. The item atom goes
        // back with it.
        dde_post(from, WM_DDE_ACK, w, take ? 0x8000 : 0, DDE_VALUE, hi, DDE_ATOM);
        return 0;
    }
    case WM_DDE_REQUEST:
        partner_log.push_back({msg, 0, uint16_t(lo), atom_text(hi), 0});
        dde_post(from, WM_DDE_ACK, w, 0, DDE_VALUE, hi, DDE_ATOM);
        return 0;
    case WM_DDE_ACK:
        // Atoms have 16 bits, so a larger value is the memory block of an execute command. The
        // atom's text has to be read here, before the atom is deleted below.
        partner_log.push_back({msg, 0, 0, hi > 0xFFFF ? u"" : atom_text(hi), lo});
        if (hi > 0xFFFF) GlobalFree(HGLOBAL(hi));
        else if (hi) GlobalDeleteAtom(ATOM(hi));
        return 0;
    case WM_DDE_TERMINATE:
        partner_log.push_back({msg, 0, 0, u"", 0});
        return 0;
    default: return DefWindowProcW(w, msg, wp, lp);
    }
}

class SvPartner : public ::testing::Test {
protected:
    std::string dir;
    event_hook_fn saved_hook;
    void SetUp() override {
        dir = test_support::make_temp_folder("svpartner");
        ASSERT_FALSE(dir.empty());
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);  // no other process takes part
        // The hook is saved before sv_shares_install, so that TearDown can put back what stood
        // there before this test.
        saved_hook = event_hook_table[EH_SHARED_VARIABLES];
        fresh_workspace();
        platform_windows_reset();
        clipboard_values_install();
        sv_shares_install();
        partner_log.clear();
        accept_pokes = false;
        static const char16_t cls[] = u"sv_partner_test_class";
        WNDCLASSW wc{};
        wc.lpfnWndProc = partner_proc;
        wc.lpszClassName = cls;
        // The class outlives a test, so later tests find it and do not register it a second time.
        if (!GetClassInfoW(0, cls, &wc)) RegisterClassW(&wc);
        partner_window = CreateWindowExW(0, cls, u"", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
        dde_bus_listen(partner_window, true);
    }
    void TearDown() override {
        // The discard event has to go out while the shared variable hook is still in the table,
        // because the next line puts the earlier one back.
        event_hook_table[EH_SHARED_VARIABLES](EVENT_DISCARD_WORKSPACE);
        event_hook_table[EH_SHARED_VARIABLES] = saved_hook;
        dde_bus_listen(partner_window, false);
        dde_bus_stop();
        platform_windows_reset();
        unsetenv("XDG_RUNTIME_DIR");
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
    }
    // L ⎕SVO R: the degree of coupling of the one name.
    int offer(const std::u32string& l, const std::u32string& r) {
        put(REG_LARG, chars(l));
        put(REG_RARG, chars(r));
        int code = dispatched([] { dyadic_handler_table[176](); });
        EXPECT_EQ(code, 0);
        // A failed call gives -1 without looking at the result register, which then need not hold
        // a degree. Of the degrees, 1 means offered only and 2 coupled.
        return code ? -1 : static_cast<int8_t*>(pocket_data(R()))[0];
    }
    void pump_until(size_t n) {
        // The limit of 1000 rounds turns a message that never comes into a failed size check
        // instead of a hang. Pumping stops once n entries are there.
        for (int k = 0; k < 1000 && partner_log.size() < n; k++) sv_pump_once();
    }
};

// The formats a step goes through: those with a clipboard number, in order;
// a poke only in those that can write a value.
std::vector<uint16_t> formats(bool writing) {
    std::vector<uint16_t> out;
    for (int k = 0; k < SV_FORMAT_COUNT; k++)
        if (sv_format_table[k].number && (!writing || sv_format_table[k].measure_out))
            out.push_back(uint16_t(sv_format_table[k].number));
    return out;
}

TEST_F(SvPartner, EveryRefusalMovesToTheNextFormatThenTheNextKindOfLink) {
    name_holding("V", int_scalar(42));
    EXPECT_EQ(offer(U"DDE:Partner|PTOPIC", U"V item"), 1);
    std::vector<uint16_t> all = formats(false), writable = formats(true);
    // The log is complete when offer returns, as nothing is pumped here. All formats are advised,
    // then all requested, then the writable ones poked: with 5 formats of which 4 can write, that
    // would be 2 * 5 + 4 = 14 messages.
    ASSERT_EQ(partner_log.size(), 2 * all.size() + writable.size());
    size_t k = 0;
    for (size_t f = 0; f < all.size(); f++, k++) {
        EXPECT_EQ(partner_log[k].msg, WM_DDE_ADVISE);
        EXPECT_EQ(partner_log[k].format, all[f]);
        // only the first asks for notices instead of data
        EXPECT_EQ(partner_log[k].options, f == 0 ? 0xC000 : 0x8000);
        EXPECT_EQ(partner_log[k].item, u"item");
    }
    EXPECT_EQ(all[0], sv_format_table[SVF_STREAM_HEADED].number);
    for (size_t f = 0; f < all.size(); f++, k++) {
        EXPECT_EQ(partner_log[k].msg, WM_DDE_REQUEST);
        EXPECT_EQ(partner_log[k].format, all[f]);
    }
    for (size_t f = 0; f < writable.size(); f++, k++) {
        EXPECT_EQ(partner_log[k].msg, WM_DDE_POKE);
        EXPECT_EQ(partner_log[k].format, writable[f]);
        // 0x2000 is the fRelease bit, by which the receiver is to free the block.
        EXPECT_EQ(partner_log[k].options, 0x2000);
    }
    // everything refused: the share stays offered, without a conversation
    put(REG_RARG, chars(U"V"));
    // The call with a right argument alone asks for the present degree and makes no new offer.
    dispatched([] { monadic_handler_table[176](); });
    EXPECT_EQ(static_cast<int8_t*>(pocket_data(R()))[0], 1);
}

TEST_F(SvPartner, AnAcceptedPokeCouplesAndLaterAssignmentsArePoked) {
    accept_pokes = true;
    name_holding("V", int_scalar(7));
    EXPECT_EQ(offer(U"DDE:Partner|PTOPIC", U"V"), 2);
    size_t before = partner_log.size();
    // The partner refuses advise and request, so the link is reached by poke. As the first poke is
    // taken, no further format is tried, and the last log entry carries the first format in the
    // table.
    EXPECT_EQ(partner_log.back().msg, WM_DDE_POKE);
    EXPECT_EQ(partner_log.back().format, sv_format_table[SVF_STREAM_HEADED].number);
    // the tools describe the share by its link
    EXPECT_TRUE(is_shared_variable(node("V")));
    char16_t link[64] = {};
    size_t n = describe_value_type(node("V"), link, 64);
    EXPECT_EQ(std::u16string(link, n), u"Partner|PTOPIC!V");
    char16_t cut[9] = {};
    // A buffer of 9 has room for 8 characters and the closing NUL; the count returned leaves out
    // the NUL, and the text is cut without an error.
    EXPECT_EQ(describe_value_type(node("V"), cut, 9), 8u);
    EXPECT_EQ(std::u16string(cut), u"Partner|");
    // V←8 on the request-and-poke link
    put(REG_RARG, int_scalar(8));
    sv_assign(node("V"));
    pump_until(before + 1);
    ASSERT_EQ(partner_log.size(), before + 1);
    EXPECT_EQ(partner_log.back().msg, WM_DDE_POKE);
    EXPECT_EQ(partner_log.back().item, u"V");
}

TEST_F(SvPartner, WhatIsNeverServedIsRefused) {
    name_holding("V", int_scalar(1));
    accept_pokes = true;
    ASSERT_EQ(offer(U"DDE:Partner|PTOPIC", U"V"), 2);
    // The window that holds our end of the conversation is not handed out anywhere, so it is found
    // by trying handles. The partner's own window and the listening one are passed over, and the
    // class name needs only to begin with the given text.
    HWND ours = 0;
    for (HWND w = 1; w < 0x100000 && !ours; w++)
        if (w != partner_window && IsWindow(w) && w != sv_listening_window()) {
            char16_t n[64];
            GetClassNameW(w, n, 64);
            if (std::u16string(n).rfind(u"Tavrel_dde_class", 0) == 0) ours = w;
        }
    ASSERT_NE(ours, HWND(0));
    size_t before = partner_log.size();
    // a command, a request for an item nobody offered, data in no known format
    HGLOBAL cmd = GlobalAlloc(GMEM_MOVEABLE, 4);
    memcpy(GlobalLock(cmd), "cmd", 4);
    GlobalUnlock(cmd);
    dde_post(ours, WM_DDE_EXECUTE, partner_window, 0, DDE_VALUE, cmd, DDE_BLOCK);
    dde_post(ours, WM_DDE_REQUEST, partner_window, sv_format_table[0].number, DDE_VALUE, GlobalAddAtomW(u"nobody"),
             DDE_ATOM);
    HGLOBAL odd = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
    // The first word holds the options, here without the fRelease bit, and the second is the
    // format number, which no known format has.
    uint16_t head[2] = {0x8000, 0x7777};
    memcpy(GlobalLock(odd), head, 4);
    GlobalUnlock(odd);
    dde_post(ours, WM_DDE_DATA, partner_window, odd, DDE_BLOCK, GlobalAddAtomW(u"V"), DDE_ATOM);
    pump_until(before + 3);
    // The three answers come in the order of posting, so the offsets from before tell which
    // message each one belongs to.
    ASSERT_EQ(partner_log.size(), before + 3);
    for (size_t k = before; k < before + 3; k++) {
        EXPECT_EQ(partner_log[k].msg, WM_DDE_ACK);
        EXPECT_EQ(partner_log[k].status, 0u) << k - before;
    }
    EXPECT_EQ(partner_log[before + 1].item, u"nobody");
    EXPECT_EQ(partner_log[before + 2].item, u"V");
    // the refused block had no fRelease: it is still the sender's
    EXPECT_EQ(GlobalSize(odd), 8u);
    GlobalFree(odd);

    // with fRelease the receiver frees it; a block shorter than its header is refused
    HGLOBAL given = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
    // 0xA000 is 0x8000 with the fRelease bit 0x2000 added, so this refused block must be freed by
    // the receiver.
    uint16_t released[2] = {0xA000, 0x7777};
    memcpy(GlobalLock(given), released, 4);
    GlobalUnlock(given);
    // Two bytes hold the options word but not the format, so the header is incomplete.
    HGLOBAL stub = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2);
    dde_post(ours, WM_DDE_DATA, partner_window, given, DDE_BLOCK, GlobalAddAtomW(u"V"), DDE_ATOM);
    dde_post(ours, WM_DDE_POKE, partner_window, stub, DDE_BLOCK, GlobalAddAtomW(u"V"), DDE_ATOM);
    pump_until(before + 5);
    ASSERT_EQ(partner_log.size(), before + 5);
    EXPECT_EQ(partner_log[before + 3].status, 0u);
    EXPECT_EQ(partner_log[before + 4].status, 0u);
    // A size of 0 shows that the handle is no longer valid: the receiver freed the block although
    // it refused the data. The stub had no such bit set, keeps its 2 bytes and is freed here.
    EXPECT_EQ(GlobalSize(given), 0u);
    EXPECT_EQ(GlobalSize(stub), 2u);
    GlobalFree(stub);
}

}  // namespace

}  // namespace sv_partner_test
