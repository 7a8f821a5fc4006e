// The exportable object behind a namespace or a name, found for the Object
// Properties sheet in a session that made the objects.
#include <gtest/gtest.h>

#include <string>

#include "../../com/axc_objects.h"
#include "../../com/ole_client.h"
#include "../../com/ole_server.h"
#include "../../com/server_events.h"
#include "gui_script_support.h"
#include "names.h"
#include "nspath.h"

namespace com_containment_test {

namespace {

void before() {
    ole_install();
    ole_server_install();
    server_events_install();
    activex_install();
}

// What each name gives, as "name:found" with found the object's own name or 0.
std::string look() {
    std::string out;
    int os = gui_script_support::object(u"OS"), g = gui_script_support::object(u"F.G");
    auto who = [&](int k) { return std::string(k == 0 ? "0" : k == os ? "OS" : k == g ? "G" : "?"); };
    for (const char16_t* name : {u"OS", u"F.G", u"F", u"NS"}) {
        int n = gui_script_support::object(name);
        pocket* ns = n ? gui_space_of_object(n) : nullptr;
        if (std::u16string(name) == u"NS") ns = space_of_ref(sn_value(test_support::node("NS")));
        std::string shown;
        for (const char16_t* c = name; *c; c++) shown += char(*c);
        out += shown + ":" + who(exportable_object_of_space(ns)) + " ";
    }
    // variables and functions stand for the namespace they are in; a
    // reference is a namespace's name, no variable
    for (const char* name : {"r", "x", "f"}) out += std::string(name) + ":" + who(exportable_object_of_name(test_support::node(name))) + " ";
    set_current_space(as_word(gui_space_of_object(os)));
    out += "OS.f:" + who(exportable_object_of_name(test_support::node("f"))) + " ";
    out += "OS.y:" + who(exportable_object_of_name(test_support::node("y"))) + " ";
    out += "none:" + who(exportable_object_of_name(nullptr));
    return out;
}

}  // namespace

TEST(Containment, TheExportableObjectBehindANamespaceOrAName) {
    static const char32_t* const s[] = {U"'OS'⎕WC'OLEServer'", U"'F'⎕WC'Form'", U"'F.G'⎕WC'ActiveXControl'",
                                        U"'NS'⎕NS''", U"r←OS", U"x←1", U"⎕FX'f' '1'", U"OS.⎕FX'f' '2'", U"OS.y←2", nullptr};
    EXPECT_EQ(gui_script_support::run(s, look, false, before),
              "OS:OS F.G:G F:0 NS:0 r:0 x:0 f:0 OS.f:OS OS.y:OS none:0");
}

}  // namespace com_containment_test
