// The exportable object behind a namespace or a name, found for the Object
// Properties sheet, and the font of a control's Container, in a session
// that made the objects.
#include <gtest/gtest.h>

#include <string>

#include "../../com/axc_objects.h"
#include "../../com/ole_client.h"
#include "../../com/ole_server.h"
#include "../../com/server_events.h"
#include "../../com/server_objects.h"
#include "../../gui/gui_class_hooks.h"
#include "../../platform/com/ole_font.h"
#include "com_activex_fakes.h"
#include "gui_script_support.h"
#include "names.h"
#include "nspath.h"

namespace com_containment_test {

namespace {

// Each of the three tests in this namespace hands this to gui_script_support::run, so their
// sessions share the same four installs.
void before() {
    ole_install();
    ole_server_install();
    server_events_install();
    activex_install();
}

// What each name gives, as "name:found" with found the object's own name or 0.
std::string look() {
    std::string out;
    // The two objects that may be answered are looked up first so that who can compare by number.
    // Another non-zero number prints as "?", so a wrong object can't pass for 0 or for the right
    // one.
    int os = gui_script_support::object(u"OS"), g = gui_script_support::object(u"F.G");
    auto who = [&](int k) { return std::string(k == 0 ? "0" : k == os ? "OS" : k == g ? "G" : "?"); };
    for (const char16_t* name : {u"OS", u"F.G", u"F", u"NS"}) {
        int n = gui_script_support::object(name);
        // A name with no object leaves the space null. NS is made by ⎕NS and not by ⎕WC, so its
        // space is taken from the value of its symbol instead.
        pocket* ns = n ? gui_space_of_object(n) : nullptr;
        if (std::u16string(name) == u"NS") ns = space_of_ref(sn_value(test_support::node("NS")));
        std::string shown;
        for (const char16_t* c = name; *c; c++) shown += char(*c);
        out += shown + ":" + who(exportable_object_of_space(ns)) + " ";
    }
    // variables and functions stand for the namespace they are in; a
    // reference is a namespace's name, no variable
    for (const char* name : {"r", "x", "f"}) out += std::string(name) + ":" + who(exportable_object_of_name(test_support::node(name))) + " ";
    // From here f means the function in OS. The script fixes f in both places, so the same
    // spelling gives 0 above and OS below; moving the switch up would change the earlier answers.
    set_current_space(as_word(gui_space_of_object(os)));
    out += "OS.f:" + who(exportable_object_of_name(test_support::node("f"))) + " ";
    out += "OS.y:" + who(exportable_object_of_name(test_support::node("y"))) + " ";
    // A null name is a legal question and answers 0.
    out += "none:" + who(exportable_object_of_name(nullptr));
    return out;
}

}  // namespace

TEST(Containment, TheExportableObjectBehindANamespaceOrAName) {
    // Two objects that can be exported, a plain form, a plain namespace, then a reference, a
    // variable and a function outside OS, and a function and a variable inside it. The null
    // pointer ends the list.
    static const char32_t* const s[] = {U"'OS'⎕WC'OLEServer'", U"'F'⎕WC'Form'", U"'F.G'⎕WC'ActiveXControl'",
                                        U"'NS'⎕NS''", U"r←OS", U"x←1", U"⎕FX'f' '1'", U"OS.⎕FX'f' '2'", U"OS.y←2", nullptr};
    // F answers 0 although it holds the exportable F.G: containing such an object doesn't count. r
    // refers to OS and still answers 0, as a reference isn't a variable of OS.
    EXPECT_EQ(gui_script_support::run(s, look, false, before),
              "OS:OS F.G:G F:0 NS:0 r:0 x:0 f:0 OS.f:OS OS.y:OS none:0");
}

namespace {

// A live control given a fake container that answers a font: its Container's FontObj.
std::string container_font() {
    int g = gui_script_support::object(u"F.G");
    ole_server_mark_instance(g);
    // Static, so the site handed to the control is still there after this function returns.
    static activex_fakes::fake_container c;
    c.has_dispatch = true;
    void* object = server_of_object(g)->own[SV_OLE_OBJECT];
    // IUnknown's three methods fill slots 0 to 2 of the method table, so IOleObject's first own
    // method, SetClientSite, is slot 3.
    constexpr int SET_CLIENT_SITE = 3;
    activex_fakes::call(object, SET_CLIENT_SITE, c.site());
    // Asked only after the site is set, as the Container stands for what that site gives; 0 means
    // there is none.
    int k = activex_container_object(g);
    const gui_class_hook* h = gui_class_hook_of(74);
    // A missing link in the chain ends in a text that fails the comparison, not in a call through
    // null.
    if (!k || !h || !h->get) return "no container";
    // The first read comes before the container has a font and must give null, hence "none " in
    // the expected string. The second read then shows that the font is asked for anew and not
    // remembered.
    std::string out = h->get(k, 152) ? "a font " : "none ";
    FONTDESC d{};
    d.cbSizeofstruct = sizeof d;
    d.lpstrName = const_cast<OLECHAR*>(u"Tavrel Serif");
    // A CY counts ten-thousandths, so 120000 is 12 points.
    d.cySize.int64 = 120000;
    d.sWeight = 700;
    void* f = nullptr;
    OleCreateFontIndirect(&d, IID_IFontDisp, &f);
    // The reference made by OleCreateFontIndirect passes to the container's field without an
    // AddRef; the Release at the end gives it back.
    c.font = static_cast<IUnknown*>(f);
    pocket* v = h->get(k, 152);
    // The description has eight items; item 0 is read below as the face name and item 5 as the
    // weight.
    if (!v || pocket_element_count(v) != 8) return out + "no description";
    char32_t t[16] = {};
    // The buffer takes 16 characters, enough for the 12 of "Tavrel Serif"; len is how many to
    // copy.
    uint64_t len = gui_text(gui_items(as_word(v))[0], t, 16);
    for (uint64_t i = 0; i < len; i++) out += char(t[i]);
    bool ok;
    out += " " + std::to_string(gui_int_of(gui_items(as_word(v))[5], &ok));
    release_word(as_word(v));
    // The control gives up its site while the font still exists; only then is the font released.
    activex_fakes::call(object, SET_CLIENT_SITE, (IUnknown*)nullptr);
    c.font->Release();
    return out;
}

}  // namespace

TEST(Containment, AContainersFontIsTheDescriptionOfTheFontItsSiteGives) {
    static const char32_t* const s[] = {U"'F'⎕WC'Form'", U"'F.G'⎕WC'ActiveXControl'", nullptr};
    EXPECT_EQ(gui_script_support::run(s, container_font, false, before), "none Tavrel Serif 700");
}

namespace {

// The container's own object: IDispatch and IUnknown only.
struct container_object : IDispatch {
    // The count is kept only to give truthful answers: nothing is deleted at 0, because the one
    // instance is a static in container_query.
    int refs = 1;
    HRESULT QueryInterface(const IID& iid, void** out) override {
        *out = nullptr;
        // Both accepted interfaces are the same pointer, since IDispatch derives from IUnknown. A
        // refusal leaves null in out and the count unchanged.
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IDispatch)) return E_NOINTERFACE;
        refs++;
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
    HRESULT GetTypeInfoCount(uint32_t* n) override { *n = 0; return S_OK; }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo** out) override { *out = nullptr; return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, OLECHAR**, uint32_t, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, const IID&, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
};

// OLEQueryInterface of a control's Container asks the container's own object.
std::string container_query() {
    int g = gui_script_support::object(u"F.G");
    ole_server_mark_instance(g);
    static activex_fakes::fake_container c;
    static container_object own;
    void* object = server_of_object(g)->own[SV_OLE_OBJECT];
    constexpr int SET_CLIENT_SITE = 3;
    std::string out;
    const gui_class_hook* h = gui_class_hook_of(74);
    // Two passes over one control and one container, first without an object of the container's
    // own and then with it, so the only difference between the answers is that object.
    for (bool given : {false, true}) {
        c.container = given ? &own : nullptr;
        activex_fakes::call(object, SET_CLIENT_SITE, c.site());
        int k = activex_container_object(g);
        // the message: the container, the method's name and the interface asked for
        temps_node m;
        // On the temps chain the message can be found and released if a later step signals an
        // error.
        temps_push(&m, pocket_alloc(ET_NESTED, 1, 3));
        // Each item gets a counted zero first, so the vector holds valid references while
        // gui_text_value makes the texts. The placeholder is released before its text takes the
        // place.
        for (int i = 0; i < 3; i++) gui_items(m.pocket)[i] = as_word(add_ref(shared_zero()));
        // The last text is the IID of IDispatch, one of the two interfaces container_object
        // grants.
        const char16_t* items[] = {u"F.G.Container", u"OLEQueryInterface", u"{00020400-0000-0000-C000-000000000046}"};
        for (int i = 0; i < 3; i++) {
            pocket* t = gui_text_value(items[i]);
            release_slot(&gui_items(m.pocket)[i]);
            gui_items(m.pocket)[i] = as_word(t);
        }
        int handled = 0;
        // An error leaves the lambda before out is added to, so a failing pass contributes only
        // its error number.
        uint32_t e = test_support::signalled([&] {
            pocket* r = h->method(k, 543, m.pocket, &handled);
            out += r && is_namespace_pocket(r) ? "a namespace " : "no namespace ";
            if (r) release_word(as_word(r));
        });
        temps_pop(&m);
        release_slot(&m.pocket);
        out += "error " + std::to_string(e) + "; ";
        // Taking the site away ends the pass, so the next SetClientSite starts from a control
        // without a container.
        activex_fakes::call(object, SET_CLIENT_SITE, (IUnknown*)nullptr);
    }
    return out;
}

}  // namespace

TEST(Containment, AContainersOleQueryInterfaceAsksItsContainersOwnObject) {
    static const char32_t* const s[] = {U"'F'⎕WC'Form'", U"'F.G'⎕WC'ActiveXControl'", nullptr};
    // The first pass signals 11 and prints no namespace text; the second returns a namespace with
    // error 0.
    EXPECT_EQ(gui_script_support::run(s, container_query, false, before), "error 11; a namespace error 0; ");
}

}  // namespace com_containment_test
