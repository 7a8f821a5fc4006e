// Events fired into APL through an object's event sink, in a session of the
// real interpreter: an OLEClient of an exported object of the same
// workspace takes an event while APL cannot run (queued, with a Status line
// when its callback would have run at once) and while it can (the callback
// runs, its answer gives the call's result, new by-reference values, a veto
// or a failure).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../com/ole_client.h"
#include "../../com/ole_server.h"
#include "../../com/server_dispatch.h"
#include "../../com/server_event_firing.h"
#include "../../com/server_events.h"
#include "../../com/tlib_lookup.h"
#include "../../com/tlib_unload.h"
#include "../../gui/event_viewer_feed.h"
#include "../../platform/registry/registry.h"
#include "../../session/config_lookup.h"
#include "gui_script_support.h"
#include "status.h"
#include "test_support.h"

namespace com_event_firing_test {

namespace {

std::string folder, status;

void keep_status(const char16_t* text, uint32_t channel) {
    std::string t;
    for (; text && *text; text++)
        if (*text != u'\r' && *text != u'\n') t += *text < 0x80 ? char(*text) : '?';
    if (!t.empty()) status += std::to_string(channel & 7) + " " + t + "\n";
}

void before() {
    ole_install();
    ole_server_install();
    server_events_install();
    config_lookup_install();
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    registry_set_folder((folder + "/tavrel").c_str());
    status_window_hook = keep_status;
    session_e_word = 1;   // started by COM: the server's class object is in the process's table
    ole_startup();
}

int64_t int_named(const char32_t* name) {
    uint64_t n = std::char_traits<char32_t>::length(name);
    pocket* node = gui_lookup_name(name, n);
    bool ok = false;
    return node && is_pocket_word(sn_value(node)) ? gui_int_of(sn_value(node), &ok) : -1;
}

void set_mode(int k) {
    pocket* node = gui_lookup_name(U"mode", 4);
    if (!node) return;
    word* slot = &sn_value(node);
    release_slot(slot);
    *slot = as_word(test_support::int_scalar(k));
}

int queued_for(int n) {
    int count = 0;
    struct walk {
        int n;
        int* count;
    } w{n, &count};
    gui_queue_walk(
        [](int object, int, word, int32_t, int, void* c) {
            auto* w = static_cast<walk*>(c);
            if (object == w->n) (*w->count)++;
        },
        &w);
    return count;
}

// Fires Ask (n, back by reference) at the client in each way and tells what came back.
std::string fire_all() {
    std::string out;
    int c = gui_script_support::object(u"C");
    pocket* lib = c ? ole_object_library(c) : nullptr;
    if (!lib) {
        pocket* node = gui_lookup_name(U"dm", 2);
        char32_t t[512];
        uint64_t k = node ? gui_text(sn_value(node), t, 512) : 0;
        std::string s;
        for (uint64_t i = 0; i < k; i++) s += t[i] < 0x80 ? char(t[i]) : '?';
        return "no library: " + s;
    }
    uint64_t number = 0;
    if (!tlib_find_event(lib, u"Ask", 3, false, nullptr, nullptr, &number)) return "no event";
    DISPID id = -1;
    for (DISPID d = 0x1000000; d < 0x1000010 && id < 0; d++) {
        uint64_t k = 0;
        if (tlib_event_by_dispid(lib, GUID_NULL, d, nullptr, nullptr, &k) && k == number) id = d;
    }
    auto fire = [&](DISPID which, int mode, const char* label) {
        set_mode(mode);
        int32_t back = 7;
        VARIANT args[2], result;
        VariantInit(&args[0]), VariantInit(&args[1]), VariantInit(&result);
        args[1].vt = VT_I4, args[1].lVal = 5;                          // n, the first in source order
        args[0].vt = VT_BYREF | VT_I4, args[0].byref = &back;        // back
        DISPPARAMS p{args, nullptr, 2, 0};
        status.clear();
        HRESULT h = server_fire_event(c, which, &p, &result, nullptr, GUID_NULL);
        out += std::string(label) + ": " + std::to_string(uint32_t(h)) + " result " +
               (result.vt == VT_I4 ? std::to_string(result.lVal) : "vt" + std::to_string(result.vt)) + " back " +
               std::to_string(back) + " calls " + std::to_string(int_named(U"calls")) + " queued " +
               std::to_string(queued_for(c)) + (status.empty() ? "\n" : "\n" + status);
        VariantClear(&result);
    };
    com_callbacks_allowed = 0;
    fire(id, 0, "busy");
    com_callbacks_allowed = 1;
    fire(id, 0, "answer");
    fire(id, 1, "veto");
    fire(id, 2, "short");
    fire(id, 3, "error");
    fire(id + 100, 0, "unknown");
    com_callbacks_allowed = 0;
    return out;
}

struct EventFiring : ::testing::Test {
    void SetUp() override {
        folder = test_support::make_temp_folder("event_firing_test");
    }
    void TearDown() override { (void)test_support::remove_temp_folder(folder); }
    static std::string run(std::vector<std::u32string> lines, std::string (*look)()) {
        static std::vector<std::u32string> kept;
        static std::vector<const char32_t*> script;
        kept = std::move(lines);
        kept.insert(kept.begin(), U"⎕WSID←'" + std::u32string(folder.begin(), folder.end()) + U"/ev'");
        script.clear();
        for (auto& l : kept) script.push_back(l.c_str());
        script.push_back(nullptr);
        return gui_script_support::run(script.data(), look, false, before);
    }
};

}  // namespace

TEST_F(EventFiring, ACallbackRunsOnlyWhenAPLCanRunAndItsAnswerGoesBack) {
    std::string got = run(
        {U"'OS'⎕WC'OLEServer'",
         U"{}2 ⎕NQ 'OS' 'SetEventInfo' 'Ask' ('VT_I4' ('n' 'VT_I4') ('back' 'VT_I4'))",
         U"{}2 ⎕NQ 'OS' 'OLERegister'",
         U"'C'⎕WC'OLEClient' ('ClassName' 'tavrel.OS')",
         U"calls←0 ⋄ mode←0 ⋄ dm←⍕⎕DMX.Message ⎕DMX.OSError",
         U"⎕FX 'r←cb m' 'calls+←1' '→(mode=1 2 3)/one short fail' 'r←m ⋄ r[3]←⊂42 ⋄ r[5]←⊂1+5⊃m ⋄ →0' "
         U"'one:r←0 ⋄ →0' 'short:r←1 2 3 ⋄ →0' 'fail:r←÷0'",
         U"C.Event←'Ask' 'cb'"},
        fire_all);
    // callbacks not allowed: queued without running, and the Status window says so
    EXPECT_NE(got.find("busy: 0 result vt0 back 7 calls 0 queued 1\n1 Nested ActiveX event (Ask) detected.\n"),
              std::string::npos)
        << got;
    // the message's result slot answers the call; the by-reference argument takes its item
    EXPECT_NE(got.find("answer: 0 result 42 back 8 calls 1 queued 1\n"), std::string::npos) << got;
    // a single 0 vetoes
    EXPECT_NE(got.find("veto: " + std::to_string(uint32_t(E_FAIL)) + " result vt0 back 7 calls 2"), std::string::npos)
        << got;
    // a vector of another length than the message fails the conversion
    EXPECT_NE(got.find("short: " + std::to_string(uint32_t(DISP_E_TYPEMISMATCH)) + " result vt0 back 7 calls 3"),
              std::string::npos)
        << got;
    // an error in the callback fails the call and is named on the Status window
    EXPECT_NE(got.find("error: " + std::to_string(uint32_t(E_FAIL)) + " result vt0 back 7 calls 4"), std::string::npos)
        << got;
    EXPECT_NE(got.find("2 Unexpected error processing ActiveX event"), std::string::npos) << got;
    // a DISPID of no event runs nothing
    EXPECT_NE(got.find("unknown: 0 result vt0 back 7 calls 4 queued 1\n"), std::string::npos) << got;
}

}  // namespace com_event_firing_test
