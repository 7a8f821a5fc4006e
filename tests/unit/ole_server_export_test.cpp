// Exported OLEServers in sessions of the real interpreter: which members
// the type library takes, under which DISPIDs, with the Status line of each
// decision; the library read back; the registry keys OLERegister writes and
// OLEUnregister removes; ProgIDs that would clash; signatures as arrays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../../com/axc_objects.h"
#include "../../com/comexport.h"
#include "../../com/comexport_page.h"
#include "../../com/ole_client.h"
#include "../../com/ole_server.h"
#include "../../com/server_events.h"
#include "../../com/server_registration.h"
#include "../../com/tlib_export.h"
#include "../../gui/busy_cursor.h"
#include "../../platform/resources/resources.h"
#include "../../session/config_lookup.h"
#include "../../platform/windows/window_extras.h"
#include "../../platform/registry/registry.h"
#include "gui_script_support.h"
#include "startup.h"
#include "status.h"
#include "test_support.h"

// Runs short scripts in an interpreter session and then examines what the exporter made of the
// objects they created. Most tests pass their lines and a look function to ExportSession::run,
// which sets the workspace name, has before install the modules and returns the look's string for
// comparison. The looks are plain function pointers and cannot capture, so the folder and the
// gathered status lines live in namespace variables. Inside a look the usual order is to register
// first, then to read the library file, the registry or the status text.
void gui_install();

namespace ole_server_export_test {

namespace {

// Set anew for each fixture test and read by before and run: the registry and the workspace name
// both point into it, so keys and library files stay out of the user's own.
std::string folder;
// One entry per status message, the channel number, a space and the text. Looks clear it when they
// want the messages of a single pass.
std::string status;

// Characters outside ASCII become '?', and a null pointer gives an empty string, so an absent BSTR
// can be printed without a check.
std::string narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; s++) out += *s < 0x80 ? char(*s) : '?';
    return out;
}

// Trailing line ends are stripped and exactly one newline added, which keeps entries apart whether
// or not the message brought its own.
void keep_status(const char16_t* text, uint32_t channel) {
    std::string t = narrow(text);
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    status += std::to_string(channel) + " " + t + "\n";
}

void before() {
    // the heap checked and moved as a -DS run does
    set_debug_flags(0x20);
    ole_install();
    ole_server_install();
    activex_install();
    // Has to be in place before the script runs, since registering and unregistering write to the
    // registry.
    registry_set_folder(folder.c_str());
    status_window_hook = keep_status;
}

// Several runs within one test share a folder, and with it the registry and any library file an
// earlier run left there.
struct ExportSession : ::testing::Test {
    void SetUp() override {
        folder = test_support::make_temp_folder("ole_server_export_test");
    }
    void TearDown() override { (void)test_support::remove_temp_folder(folder); }
    // Runs the lines after ⎕WSID is set to the folder's "calc".
    static std::string run(std::vector<std::u32string> lines, std::string (*look)()) {
        // Both vectors are static so that the strings and the pointers to them outlive the setup
        // of the session that reads them.
        static std::vector<std::u32string> kept;
        static std::vector<const char32_t*> script;
        kept = std::move(lines);
        std::u32string wsid = U"⎕WSID←'" + std::u32string(folder.begin(), folder.end()) + U"/calc'";
        // Inserted before any pointer is taken: inserting moves the strings, and a c_str() taken
        // earlier could then dangle.
        kept.insert(kept.begin(), wsid);
        script.clear();
        for (auto& l : kept) script.push_back(l.c_str());
        // The null pointer marks the end of the script.
        script.push_back(nullptr);
        return gui_script_support::run(script.data(), look, false, before);
    }
};

// The lines of the decisions only, with their channels.
std::string decisions() {
    std::string out;
    size_t at = 0;
    while (at < status.size()) {
        // Relies on the newline keep_status ends each entry with. Without one, find would give
        // npos, and end + 1 would wrap to 0 and start the scan again.
        size_t end = status.find('\n', at);
        std::string l = status.substr(at, end - at);
        // "xported " matches the word with either capital or small e, and "export " catches the
        // refusals, such as "Can't export function d". Other messages of the pass are left out.
        if (l.find("xported ") != std::string::npos || l.find("export ") != std::string::npos) out += l + "\n";
        at = end + 1;
    }
    return out;
}

std::string register_and_report() {
    // Drops what the script's own lines wrote, so the report covers this registration alone.
    status.clear();
    register_servers(false, u"");
    return decisions();
}

// One table row: a label printed on failure, the script lines, and the text the look must return.
// That text is a decision list in one test and a help file name in another.
struct decision_case {
    const char* what;
    std::vector<std::u32string> lines;
    const char* expected;
};

}  // namespace

TEST_F(ExportSession, MembersAreChosenAndNumberedAsTheExportListsSay) {
    const std::u32string server = U"'OS'⎕WC'OLEServer'";
    const std::u32string f = U"OS.⎕FX'r←f x' 'r←x'", g = U"OS.⎕FX'r←g x' 'r←x'", v = U"OS.v←5";
    // A member's default DISPID follows from its place, and a number given by hand still uses the
    // place up: with g set to 5, f has 0 and v has 2, not 1 or 6. A refused function uses none, so
    // after the dyadic d at 0, g is 0 too. Events count the same way from 16777216: Ping takes it,
    // Pong keeps its 7 and Done, third, gets 16777218. Accepted members are written on channel 1,
    // refusals on channel 4. Setting a list to 0 exports nothing of that sort.
    const decision_case cases[] = {
        {"no lists: functions from 0, variables after them",
         {server, f, g, v},
         "1 Exported function f (DISPID: 0).\n1 Exported function g (DISPID: 1).\n"
         "1 Exported variable v (DISPID: 2).\n"},
        {"a DISPID given by SetFnInfo is kept; the others count on",
         {server, f, g, v, U"'OS'⎕WS'ExportedFns'((,'f')(,'g'))",
          U"2 ⎕NQ'OS' 'SetFnInfo' 'g' ('VT_VARIANT' ('x' 'VT_VARIANT')) ¯1 1 '' 5"},
         "1 Exported function f (DISPID: 0).\n1 Exported function g (DISPID: 5).\n"
         "1 Exported variable v (DISPID: 2).\n"},
        {"a dyadic function is refused and the next takes its DISPID",
         {server, U"OS.⎕FX'r←a d x' 'r←x'", g},
         "4 Can't export function d (DISPID: 0) (dyadic functions cannot be exported).\n"
         "1 Exported function g (DISPID: 0).\n"},
        {"an optional left argument is no refusal; dfns are",
         {server, U"OS.⎕FX'r←{a}h x' 'r←x'", U"OS.k←{⍵}"},
         "1 Exported function h (DISPID: 0).\n4 Can't export function k (DISPID: 1) (dfns cannot be exported).\n"},
        {"a listed function that does not exist is reported after the others",
         {server, f, U"'OS'⎕WS'ExportedFns'((,'f')(,'x'))", U"'OS'⎕WS'ExportedVars' 0", v},
         "1 Exported function f (DISPID: 0).\n4 Can't export function x (DISPID: -1) (Object does not exist).\n"},
        {"variables listed by name only",
         {server, v, U"OS.w←6", U"'OS'⎕WS'ExportedVars'(,⊂,'w')", U"'OS'⎕WS'ExportedFns' 0"},
         "1 Exported variable w (DISPID: 0).\n"},
        {"listed events in their order, from 16777216 unless given their own",
         {server, U"'OS'⎕WS'ExportedEvents'('Ping' 'Pong' 'Done')",
          U"2 ⎕NQ'OS' 'SetEventInfo' 'Pong' ('VT_EMPTY' ('n' 'VT_I4')) ¯1 7", U"'OS'⎕WS'ExportedFns' 0",
          U"'OS'⎕WS'ExportedVars' 0"},
         "1 Exported event Ping (DISPID: 16777216).\n1 Exported event Pong (DISPID: 7).\n"
         "1 Exported event Done (DISPID: 16777218).\n"},
        {"events, newest described first, from 16777216 unless given their own",
         {server, U"2 ⎕NQ'OS' 'SetEventInfo' 'Ping' (,⊂'VT_EMPTY')",
          U"2 ⎕NQ'OS' 'SetEventInfo' 'Pong' ('VT_EMPTY' ('n' 'VT_I4')) ¯1 7",
          U"2 ⎕NQ'OS' 'SetEventInfo' 'Done' (,⊂'VT_EMPTY')", U"'OS'⎕WS'ExportedFns' 0", U"'OS'⎕WS'ExportedVars' 0"},
         "1 Exported event Done (DISPID: 16777216).\n1 Exported event Pong (DISPID: 7).\n"
         "1 Exported event Ping (DISPID: 16777218).\n"},
    };
    // Each row gets a run of its own, so objects and descriptions of one row cannot change the
    // numbering of the next.
    for (const decision_case& c : cases) EXPECT_EQ(run(c.lines, register_and_report), c.expected) << c.what;
}

TEST_F(ExportSession, TheLibraryReadBackHoldsTheDescribedAndUndescribedMembers) {
    // The functions are fixed in the order Plain, Run, Both, Typed but come back as Both 0, Plain
    // 1, Run 2, Typed 3: the numbering follows the names alphabetically, not the order of
    // definition.
    std::string got = run(
        {U"'OS'⎕WC'OLEServer'", U"'OS'⎕WS'ExportedFns' 1", U"OS.⎕FX'r←Plain x' 'r←x'", U"OS.⎕FX'Run' '⍝'", U"OS.⎕FX'r←{a}Both x' 'r←x'",
         U"OS.⎕FX'r←Typed x' 'r←x'", U"OS.Count←1",
         U"2 ⎕NQ'OS' 'SetFnInfo' 'Typed' ('VT_I4' ('x' 'VT_BSTR') ('[y]' 'VT_VARIANT')) 12 1 'Adds' ",
         U"2 ⎕NQ'OS' 'SetEventInfo' 'Ping' (,⊂'VT_EMPTY')"},
        [] {
            // Writes the library file that the rest of this look loads, so it has to come first.
            register_servers(false, u"");
            std::string out;
            char16_t file[256];
            type_library_file_name(file, 256);
            ITypeLib* lib = nullptr;
            if (LoadTypeLib(reinterpret_cast<OLECHAR*>(file), &lib) != S_OK) return std::string("no library");
            BSTR name = nullptr, doc = nullptr;
            // Index -1 asks for the library's own name and description rather than those of a type
            // in it.
            lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
            out += narrow(name) + " / " + narrow(doc) + "\n";
            SysFreeString(name), SysFreeString(doc);
            // One exported object yields three types here: a dispatch interface for its methods
            // and variables (kind 4), another for its events, and the coclass (kind 5) that refers
            // to both, hence its two implemented types.
            for (uint32_t t = 0; t < lib->GetTypeInfoCount(); t++) {
                ITypeInfo* ti = nullptr;
                lib->GetTypeInfo(t, &ti);
                TYPEATTR* a = nullptr;
                ti->GetTypeAttr(&a);
                BSTR tn = nullptr;
                lib->GetDocumentation(int32_t(t), &tn, nullptr, nullptr, nullptr);
                out += narrow(tn) + " kind " + std::to_string(a->typekind) + " funcs " + std::to_string(a->cFuncs) +
                       " vars " + std::to_string(a->cVars) + " impls " + std::to_string(a->cImplTypes) + "\n";
                SysFreeString(tn);
                for (uint32_t i = 0; i < a->cFuncs; i++) {
                    FUNCDESC* f = nullptr;
                    ti->GetFuncDesc(i, &f);
                    // Room for the member's name and its parameters. The widest case here is an
                    // undescribed function, with 1 + 16 = 17 names.
                    BSTR names[20] = {};
                    uint32_t k = 0;
                    // names[0] is the member itself and the parameters follow, so Typed with its
                    // two parameters gives k = 3.
                    ti->GetNames(f->memid, names, 20, &k);
                    out += "  " + narrow(names[0]) + " " + std::to_string(f->memid) + " params " +
                           std::to_string(f->cParams) + " optional " + std::to_string(f->cParamsOpt) + " result " +
                           std::to_string(f->elemdescFunc.tdesc.vt) + " names " + std::to_string(k) + "\n";
                    // GetNames hands over ownership of the strings, so the k that were filled are
                    // freed here.
                    for (uint32_t j = 0; j < k; j++) SysFreeString(names[j]);
                    ti->ReleaseFuncDesc(f);
                }
                // The attributes belong to ti and go back to it before ti is released. a->cFuncs
                // also bounds the loop above, so this cannot move up.
                ti->ReleaseTypeAttr(a);
                ti->Release();
            }
            lib->Release();
            return out;
        });
    // the undescribed take 16 VARIANTs (15 optional) and answer a VARIANT, a
    // niladic nothing, one with an optional left argument a dispatch
    EXPECT_EQ(got,
              "TavrelcalcLib / Tavrel calc Objects\n"
              "OSDisp kind 4 funcs 4 vars 1 impls 1\n"
              "  Both 0 params 16 optional 15 result 9 names 17\n"
              "  Plain 1 params 16 optional 15 result 12 names 17\n"
              "  Run 2 params 0 optional 0 result 0 names 1\n"
              "  Typed 3 params 2 optional 1 result 3 names 3\n"
              "OSEvents kind 4 funcs 1 vars 0 impls 1\n"
              "  Ping 16777216 params 0 optional 0 result 0 names 1\n"
              "OS kind 5 funcs 0 vars 0 impls 2\n");
}

TEST_F(ExportSession, StandardOleTypesAreDescribedByTheAutomationLibrarysOwn) {
    // Expected from the three types: the result is a reference to OLE_COLOR, the first parameter a
    // pointer to the same reference, and VT_ISTR is stored as 8, a plain VT_BSTR.
    std::string got = run(
        {U"'OS'⎕WC'OLEServer'", U"'OS'⎕WS'ExportedFns' 1", U"OS.⎕FX'r←Paint x' 'r←x'",
         U"2 ⎕NQ'OS' 'SetFnInfo' 'Paint' ('VT_COLOR' ('c' 'VT_PTR to VT_COLOR') ('s' 'VT_ISTR')) ¯1 1 ''"},
        [] {
            register_servers(false, u"");
            char16_t file[256];
            type_library_file_name(file, 256);
            ITypeLib* lib = nullptr;
            if (LoadTypeLib(reinterpret_cast<OLECHAR*>(file), &lib) != S_OK) return std::string("no library");
            ITypeInfo* ti = nullptr;
            // The object's dispatch interface comes first in the library, and Paint is its one
            // function, so index 0 serves for both the type and the function.
            lib->GetTypeInfo(0, &ti);
            FUNCDESC* f = nullptr;
            ti->GetFuncDesc(0, &f);
            // a type's name, following pointers and user-defined references
            auto describe = [&](const TYPEDESC* t) {
                std::string out;
                while (t->vt == VT_PTR) out += "ptr ", t = t->lptdesc;
                // A built-in type is printed as its number. The ones that refer to another type
                // description are resolved to a name below.
                if (t->vt != VT_USERDEFINED) return out + std::to_string(t->vt);
                ITypeInfo* r = nullptr;
                // The reference handle has meaning only relative to the type info it was read
                // from, so ti must still be held when describe runs.
                if (ti->GetRefTypeInfo(t->hreftype, &r) != S_OK) return out + "unresolved";
                BSTR name = nullptr;
                // Index -1 gives the name of the referenced type itself, not of one of its
                // members.
                r->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
                out += narrow(name);
                SysFreeString(name);
                r->Release();
                return out;
            };
            // Reads the memory of f, so the descriptions are collected before ReleaseFuncDesc.
            std::string out = describe(&f->elemdescFunc.tdesc);
            for (int16_t i = 0; i < f->cParams; i++) out += " | " + describe(&f->lprgelemdescParam[i].tdesc);
            ti->ReleaseFuncDesc(f);
            ti->Release();
            lib->Release();
            return out;
        });
    EXPECT_EQ(got, "OLE_COLOR | ptr OLE_COLOR | 8");
}

// A parameter typed as another exported class: the description takes the
// class by its name, the signature keeps the object's full name, and the
// library refers to that class's coclass; a class the workspace does not
// export is refused as before.
TEST_F(ExportSession, AParameterOfAnotherExportedClassRefersToItsCoclass) {
    // OT is given a fixed ClassID so that the coclass reached through the library can be
    // recognised by its GUID. The last line traps the refusal and keeps its error number, 11, in
    // bad.
    std::string got = run(
        {U"'OT'⎕WC'OLEServer' ('ClassID' '{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}')", U"'OS'⎕WC'OLEServer'",
         U"'OS'⎕WS'ExportedFns' 1", U"OS.⎕FX'r←Take x' 'r←x'",
         U"2 ⎕NQ'OS' 'SetFnInfo' 'Take' ('VT_I4' ('other' 'VT_DISPATCH OT') ('n' 'VT_I4'))",
         U"bad←0 ⋄ bad←{0::⎕EN ⋄ 2 ⎕NQ'OS' 'SetFnInfo' 'Take' ('VT_I4' ('o' 'VT_DISPATCH Nowhere'))}0"},
        [] {
            std::string out;
            export_member* m = comexport_find_function(gui_script_support::object(u"OS"), u"Take", 4);
            // Index 0 of the signature's arrays is the result, so the parameter 'other' is at 1
            // and 'n' at 2. A parameter that names no class has a null entry.
            out += m && m->signature && m->signature->classes[1] ? narrow(m->signature->classes[1]) : "no class";
            out += m && m->signature && !m->signature->classes[2] ? " | plain" : " | classed";
            pocket* bad = gui_lookup_name(U"bad", 3);
            bool ok = false;
            // Prints -1 when the variable does not exist, which keeps a script that failed early
            // apart from one whose trap answered.
            out += " | bad " + std::to_string(bad ? gui_int_of(sn_value(bad), &ok) : -1);
            register_servers(false, u"");
            char16_t file[256];
            type_library_file_name(file, 256);
            ITypeLib* lib = nullptr;
            if (LoadTypeLib(reinterpret_cast<OLECHAR*>(file), &lib) != S_OK) return out + " | no library";
            CLSID os;
            server_object* so = ole_server_object(gui_script_support::object(u"OS"));
            if (!so) return out + " | no server";
            os = so->dispatch_iid;
            ITypeInfo* ti = nullptr;
            // Two servers put types into this library, so the interface of OS is found by its GUID
            // rather than by a position.
            if (lib->GetTypeInfoOfGuid(os, &ti) != S_OK) return out + " | no interface";
            FUNCDESC* f = nullptr;
            ti->GetFuncDesc(0, &f);
            // The library counts parameters from 0 without the result: entry 0 here is the one the
            // signature holds at 1.
            const TYPEDESC* t = &f->lprgelemdescParam[0].tdesc;
            out += " |";
            while (t->vt == VT_PTR) out += " ptr", t = t->lptdesc;
            ITypeInfo* r = nullptr;
            TYPEATTR* a = nullptr;
            // r and a stay null unless each step succeeds. Any other outcome prints the bare type
            // number, so a failure shows what was stored instead.
            if (t->vt == VT_USERDEFINED && ti->GetRefTypeInfo(t->hreftype, &r) == S_OK && r->GetTypeAttr(&a) == S_OK) {
                // A GUID with its braces takes 38 characters, and the terminator makes 39.
                char16_t g[39];
                guid_text(a->guid, g);
                out += " " + narrow(g) + (a->typekind == TKIND_COCLASS ? " coclass" : " other");
                r->ReleaseTypeAttr(a);
            } else {
                out += " vt" + std::to_string(t->vt);
            }
            // Outside the branch because GetRefTypeInfo may have succeeded and GetTypeAttr failed,
            // in which case the reference is still held.
            if (r) r->Release();
            out += " | " + std::to_string(f->lprgelemdescParam[1].tdesc.vt);
            ti->ReleaseFuncDesc(f);
            ti->Release();
            lib->Release();
            return out;
        });
    EXPECT_EQ(got, "#.OT | plain | bad 11 | ptr {0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9} coclass | 3");
}

// Keys of the class as the registry holds them: "+" when present.
std::string keys_of_class() {
    // The class and library identifiers are read from the live server object, since the script
    // gives none and the expected text cannot spell them out.
    server_object* so = ole_server_object(gui_script_support::object(u"OS"));
    if (!so) return "no server";
    char16_t clsid[39], lib[39];
    guid_text(so->clsid, clsid);
    guid_text(so->libid, lib);
    std::u16string c = std::u16string(u"CLSID\\") + clsid;
    // The result has one sign per path in this order, so a mixed string such as "++------" would
    // mean that only the two ProgID keys are left.
    const std::u16string paths[] = {u"tavrel.OS", u"tavrel.OS\\CLSID", c, c + u"\\LocalServer32", c + u"\\ProgID",
                                    c + u"\\TypeLib", c + u"\\Programmable",
                                    std::u16string(u"TypeLib\\") + lib + u"\\1.0"};
    std::string out;
    for (const auto& p : paths) {
        HKEY k = 0;
        bool there = RegOpenKeyExW(HKEY_CLASSES_ROOT, p.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS;
        if (there) RegCloseKey(k);
        out += there ? '+' : '-';
    }
    return out;
}

// Tests existence alone, at the path the exporter itself derives from the workspace name.
std::string file_there() {
    char16_t file[256];
    type_library_file_name(file, 256);
    return access(narrow(file).c_str(), F_OK) == 0 ? "file" : "no file";
}

TEST_F(ExportSession, RegisteringWritesTheClassKeysAndUnregisteringRemovesThemTwice) {
    std::string got = run({U"'OS'⎕WC'OLEServer'", U"OS.⎕FX'r←f x' 'r←x'"}, [] {
        std::string out;
        // The passes whose keys are examined give true and a command line as arguments, where the
        // tests that only read the library give false and an empty one.
        out += register_servers(true, u"prog -E \"calc\"") ? "registered " : "failed ";
        out += keys_of_class() + " " + file_there() + "\n";
        // the server command line is kept as given
        server_object* so = ole_server_object(gui_script_support::object(u"OS"));
        char16_t clsid[39];
        guid_text(so->clsid, clsid);
        std::u16string p = std::u16string(u"CLSID\\") + clsid + u"\\LocalServer32";
        HKEY k = 0;
        // Zeroed so that a missing key or value prints as an empty line and fails the comparison
        // plainly.
        char16_t value[64] = {};
        // The registry call takes the size in bytes, here 128 for 64 characters.
        DWORD size = sizeof value;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, p.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
            RegQueryValueExW(k, u"", nullptr, nullptr, reinterpret_cast<uint8_t*>(value), &size);
            RegCloseKey(k);
        }
        out += narrow(value) + "\n";
        status.clear();
        LONG removed = unregister_servers();
        out += "unregister " + std::to_string(removed) + " " + keys_of_class() + " " + file_there() + "\n";
        // Cleared again so that the search below sees the second removal's messages and not those
        // of the first.
        status.clear();
        // With keys and file already gone the result is still 0. The missing file shows in the
        // status text alone, as Windows error 2, file not found.
        removed = unregister_servers();
        out += "again " + std::to_string(removed) + "\n";
        // the second deletion reports the file that is not there
        out += status.find("Could not delete file") != std::string::npos && status.find(". Error 2") != std::string::npos
                   ? "reported\n"
                   : status;
        return out;
    });
    EXPECT_EQ(got,
              "registered ++++++++ file\n"
              "prog -E \"calc\"\n"
              "unregister 0 -------- no file\n"
              "again 0\n"
              "reported\n");
}

// The cursor as each pass's first line is written, and after it.
std::string cursors;
// Loading a predefined cursor gives the same shared handle each time, so comparing handles is
// enough to recognise it.
const char* cursor_name() {
    HCURSOR c = GetCursor();
    return c == LoadCursorW(0, MAKEINTRESOURCEW(IDC_WAIT)) ? "wait" : c == LoadCursorW(0, MAKEINTRESOURCEW(IDC_ARROW)) ? "arrow" : "other";
}
// Called from within a pass as it writes its status line, which makes it possible to see the
// cursor while the pass is still running. The text is kept too, as the ordinary hook does.
void note_cursor(const char16_t* text, uint32_t channel) {
    keep_status(text, channel);
    std::string t = narrow(text);
    if (t.find("Processing") != std::string::npos || t.find("Unregistering") != std::string::npos)
        cursors += std::string(cursor_name()) + " ";
}

TEST_F(ExportSession, RegistrationPassesShowTheWaitCursorWhileTheyRun) {
    // The expected string reads in three parts: registering gives "wait" and then "after arrow",
    // the first removal gives the same, and the removal inside the raised cursor gives "wait",
    // "nested wait", and the arrow only once the count is back at 0.
    std::string got = run({U"'OS'⎕WC'OLEServer'", U"OS.⎕FX'r←f x' 'r←x'"}, [] {
        cursors.clear();
        // Replaces the hook that before installed; the plain one is put back before the look
        // returns.
        status_window_hook = note_cursor;
        register_servers(true, u"prog");
        cursors += std::string("after ") + cursor_name() + " ";
        unregister_servers();
        cursors += std::string("after ") + cursor_name() + " ";
        // inside a longer operation the arrow waits for the outer one to end
        busy_cursor_raise();
        // The pass raises and lowers the cursor for itself, but the outer raise still counts, so
        // the wait cursor must remain after it.
        unregister_servers();
        cursors += std::string("nested ") + cursor_name() + " ";
        busy_cursor_lower();
        cursors += std::string("count ") + std::to_string(busy_cursor_count) + " " + cursor_name();
        status_window_hook = keep_status;
        return cursors;
    });
    EXPECT_EQ(got, "wait after arrow wait after arrow wait nested wait count 0 arrow");
}

TEST_F(ExportSession, ClassesWhoseProgIDsWouldClashRegisterNothing) {
    // two names the same for their first 31 characters
    const std::u32string a = U"Abcdefghijklmnopqrstuvwxyz12345First", b = U"Abcdefghijklmnopqrstuvwxyz12345Second";
    std::string got = run({U"'" + a + U"'⎕WC'OLEServer'", U"'" + b + U"'⎕WC'OLEServer'"}, [] {
        // The refusal covers the whole pass: neither the shared ProgID key nor the library file
        // may exist afterwards, and the reason is written on channel 2.
        std::string out = register_servers(true, u"prog") ? "registered" : "refused";
        HKEY k = 0;
        bool key = RegOpenKeyExW(HKEY_CLASSES_ROOT, u"tavrel.Abcdefghijklmnopqrstuvwxyz12345", 0, KEY_READ, &k) ==
                   ERROR_SUCCESS;
        out += key ? " key " : " no key ";
        out += file_there() + "\n";
        out += status.find("2 Error! Two classes would share the ProgID tavrel.Abcdefghijklmnopqrstuvwxyz12345") !=
                       std::string::npos
                   ? "said\n"
                   : status;
        return out;
    });
    EXPECT_EQ(got, "refused no key no file\nsaid\n");
}

TEST_F(ExportSession, AProgIDAClassMadeBeforeHeldPassesToTheNewOne) {
    // Plants a ProgID that names a foreign class, then checks that registration ends with the key
    // naming the class of this workspace.
    std::string got = run({U"'OS'⎕WC'OLEServer'"}, [] {
        HKEY k = 0;
        const char16_t other[] = u"{6D1E2F72-3A41-4C5B-9E7D-0123456789AB}";
        RegCreateKeyExW(HKEY_CLASSES_ROOT, u"tavrel.OS\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
        // The size is in bytes and includes the terminator, as REG_SZ data is stored.
        RegSetValueExW(k, u"", 0, REG_SZ, reinterpret_cast<const uint8_t*>(other), sizeof other);
        RegCloseKey(k);
        // as OLERegister runs: the removal takes the ProgID with the class it names
        unregister_servers();
        std::string out = register_from_event(u"") ? "registered" : "refused";
        char16_t value[64] = {};
        // Reset to the size of the buffer, because RegQueryValueExW overwrites it with the length
        // found.
        DWORD size = sizeof value;
        RegOpenKeyExW(HKEY_CLASSES_ROOT, u"tavrel.OS\\CLSID", 0, KEY_READ, &k);
        RegQueryValueExW(k, u"", nullptr, nullptr, reinterpret_cast<uint8_t*>(value), &size);
        RegCloseKey(k);
        return out + (std::u16string(value) == std::u16string(other) ? " the other's" : " its own");
    });
    EXPECT_EQ(got, "registered its own");
}

TEST_F(ExportSession, SignaturesReadBackAsArraysAndMembersResolveByPropertyName) {
    // No function f is ever fixed: SetFnInfo alone creates the member, and the exporter's lookups
    // find it by its description. GetSize is a real function and serves as the second member.
    std::string got = run(
        {U"'OS'⎕WC'OLEServer'", U"OS.⎕FX'r←GetSize' 'r←1'", U"'OS'⎕WS'ExportedFns' 1",
         U"2 ⎕NQ'OS' 'SetFnInfo' 'f' ('VT_I4' ('x' 'VT_BSTR') ('[y]' 'VT_ARRAY of VT_I4')) ¯1 1 'Help'"},
        [] {
            int n = gui_script_support::object(u"OS");
            std::string out;
            // the page names the property a getter serves
            page_rows rows;
            page_default_rows(&rows, EXPORT_FUNCTIONS, PAGE_GIVES_RESULT, false);
            char16_t caption[64], text[128];
            // Makes GetSize the getter of a property called Size. These tests pass 2 for a getter
            // and 4 for a setter, with the rows prepared to match.
            page_apply(n, u"GetSize", &rows, 2, u"Size", u"", -1, caption, text, 64);
            // The array's first pair holds the help text and the result type, and each later pair
            // a parameter's name and type. An optional parameter keeps its brackets, and the array
            // type given for y reads back as VT_UNSUPPORTED.
            pocket* a = comexport_signature_array(n, EXPORT_FUNCTIONS, u"f", 1);
            for (uint64_t i = 0; a && i < pocket_element_count(a); i++) {
                word pair = static_cast<word*>(pocket_data(a))[i];
                for (int j = 0; j < 2; j++) {
                    word t = static_cast<word*>(pocket_data(as_pocket(pair)))[j];
                    char32_t b[64];
                    // gui_text returns the length, and the loop goes by that rather than by a
                    // terminator.
                    uint64_t k = gui_text(t, b, 64);
                    for (uint64_t c = 0; c < k; c++) out += char(b[c]);
                    out += j ? ";" : "=";
                }
            }
            out += "\n";
            // The array was made for this caller, who gives it up here; it is null when no
            // signature was found.
            if (a) release_word(as_word(a));
            export_member* m = comexport_find_function(n, u"f", 1);
            // Prints 8 for VT_BSTR and 8195, which is 0x2000 + 3, for an array of VT_I4, so the
            // stored type is complete even though its text form is not. A null member counts as
            // VT_VARIANT, 12. One parameter is optional.
            out += std::to_string(comexport_param_type(m, 1)) + " " + std::to_string(comexport_param_type(m, 2)) +
                   " " + std::to_string(comexport_param_type(nullptr, 1)) + " " +
                   std::to_string(comexport_optional_count(m->signature)) + "\n";
            uint32_t len = 0;
            // Asked with 2, the property name Size resolves to its getter GetSize. Asked with 1 it
            // stays Size, and a name that is no property comes back as it was given.
            out += narrow(comexport_resolve_name(n, u"Size", 4, 2, &len)) + " " +
                   narrow(comexport_resolve_name(n, u"Size", 4, 1, &len)) + " " +
                   narrow(comexport_resolve_name(n, u"f", 1, 4, &len)) + "\n";
            // a hidden member is neither listed nor exported
            m->export_flags |= EXPORT_HIDDEN;
            export_member* found;
            out += comexport_is_exported(comexport_list(n, EXPORT_FUNCTIONS), u"f", 1, n, &found) ? "exported" : "hidden";
            out += comexport_find_function(n, u"f", 1) ? " found" : " absent";
            pocket* names = comexport_list_names(n, EXPORT_FUNCTIONS);
            out += " " + std::to_string(pocket_element_count(names)) + "\n";
            release_word(as_word(names));
            return out;
        });
    EXPECT_EQ(got,
              "Help=VT_I4;x=VT_BSTR;[y]=VT_UNSUPPORTED;\n"
              "8 8195 12 1\n"
              "GetSize Size f\n"
              "hidden absent 1\n");
}

TEST_F(ExportSession, AGetterAndASetterShareTheirPropertysDISPID) {
    std::string got = run({U"'OS'⎕WC'OLEServer'", U"'OS'⎕WS'ExportedFns' 1", U"OS.⎕FX'r←GetSize' 'r←1'",
                           U"OS.⎕FX'SetSize v' 'w←v'", U"OS.⎕FX'r←Plain x' 'r←x'"},
                          [] {
                              int n = gui_script_support::object(u"OS");
                              // Getter and setter need rows of their own: one gives a result, the
                              // other takes a right argument.
                              page_rows get, put;
                              page_default_rows(&get, EXPORT_FUNCTIONS, PAGE_GIVES_RESULT, false);
                              page_default_rows(&put, EXPORT_FUNCTIONS, PAGE_TAKES_RIGHT, false);
                              char16_t caption[64], text[128];
                              page_apply(n, u"GetSize", &get, 2, u"Size", u"", -1, caption, text, 64);
                              page_apply(n, u"SetSize", &put, 4, u"Size", u"", -1, caption, text, 64);
                              // Both functions are reported under the property's name, so Size
                              // appears twice with DISPID 1. Plain comes before it in the alphabet
                              // and takes 0.
                              return register_and_report();
                          });
    EXPECT_EQ(got,
              "1 Exported function Plain (DISPID: 0).\n1 Exported function Size (DISPID: 1).\n"
              "1 Exported function Size (DISPID: 1).\n");
}

// A server inside another goes into the library with it, runs MultiUse and
// gets no keys of its own.
TEST_F(ExportSession, ANestedServerIsWrittenWithItsParentButNotRegistered) {
    // The inner server is a child of OS, so one registration pass meets both objects. Only the
    // outer one may end up with a ProgID key.
    std::string got = run({U"'OS'⎕WC'OLEServer'", U"'OS.In'⎕WC'OLEServer'", U"OS.In.⎕FX'r←f x' 'r←x'"}, [] {
        std::string out = register_servers(true, u"prog") ? "registered" : "failed";
        // Expected are 0 for the outer server, which was given no run mode, and 1 for the nested
        // one.
        out += " run modes " + std::to_string(ole_server_run_mode(gui_script_support::object(u"OS"))) + " " +
               std::to_string(ole_server_run_mode(gui_script_support::object(u"OS.In")));
        for (const char16_t* progid : {u"tavrel.OS", u"tavrel.In"}) {
            HKEY k = 0;
            bool there = RegOpenKeyExW(HKEY_CLASSES_ROOT, progid, 0, KEY_READ, &k) == ERROR_SUCCESS;
            if (there) RegCloseKey(k);
            out += there ? " +" : " -";
        }
        char16_t file[256];
        type_library_file_name(file, 256);
        ITypeLib* lib = nullptr;
        if (LoadTypeLib(reinterpret_cast<OLECHAR*>(file), &lib) != S_OK) return out + " no library";
        // The order of the names is part of the check: the types of In stand between the dispatch
        // interface of OS and its events, and the coclass of OS comes last.
        for (uint32_t t = 0; t < lib->GetTypeInfoCount(); t++) {
            BSTR tn = nullptr;
            lib->GetDocumentation(int32_t(t), &tn, nullptr, nullptr, nullptr);
            out += " " + narrow(tn);
            SysFreeString(tn);
        }
        lib->Release();
        return out;
    });
    EXPECT_EQ(got, "registered run modes 0 1 + - OSDisp InDisp InEvents In OSEvents OS");
}

// The library takes its help file from the object written into it, as
// given to ⎕WC or ⎕WS, whether an OLEServer or an ActiveXControl.
TEST_F(ExportSession, TheLibraryNamesTheHelpFileItsObjectWasGiven) {
    const decision_case cases[] = {
        {"an OLEServer given it by ⎕WC", {U"'OS'⎕WC'OLEServer' ('HelpFile' 'calc.chm')"}, "calc.chm"},
        {"an OLEServer given it by ⎕WS", {U"'OS'⎕WC'OLEServer'", U"'OS'⎕WS'HelpFile' 'other.chm'"}, "other.chm"},
        {"an ActiveXControl given it by ⎕WS",
         {U"'F'⎕WC'Form'", U"'F.A'⎕WC'ActiveXControl'", U"'F.A'⎕WS'HelpFile' 'control.chm'"}, "control.chm"},
        {"an OLEServer given none", {U"'OS'⎕WC'OLEServer'"}, ""},
    };
    // The run also checks that registration succeeded, so a failed pass reads "failed" and is not
    // mistaken for an object without a help file.
    for (const decision_case& c : cases) {
        std::string got = run(c.lines, [] {
            if (!register_servers(false, u"")) return std::string("failed");
            char16_t file[256];
            type_library_file_name(file, 256);
            ITypeLib* lib = nullptr;
            if (LoadTypeLib(reinterpret_cast<OLECHAR*>(file), &lib) != S_OK) return std::string("no library");
            BSTR help = nullptr;
            // Only the help file is asked for; the other outputs may be null. With no help file
            // given, the result prints as an empty string whether the BSTR is null or empty, and
            // SysFreeString accepts null.
            lib->GetDocumentation(-1, nullptr, nullptr, nullptr, &help);
            std::string out = narrow(help);
            SysFreeString(help);
            lib->Release();
            return out;
        });
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(ExportSession, TheServerPartKeepsServerVersionAndRunModeAsGivenAndChanged) {
    // A receives both properties on creation, B gets a version of 7 first and then both by ⎕WS, so
    // B must show 3.1 and not the earlier value. The run mode word is accepted in small letters as
    // well.
    std::string got = run({U"'A'⎕WC'OLEServer' ('ServerVersion' (2 5)) ('RunMode' 'runningobject')",
                           U"'B'⎕WC'OLEServer' ('ServerVersion' 7)", U"'B'⎕WS ('ServerVersion' (3 1)) ('RunMode' 'MultiUse')"},
                          [] {
                              std::string out;
                              for (const char16_t* name : {u"A", u"B"}) {
                                  server_part* p = ole_server_part(gui_script_support::object(name));
                                  out += std::to_string(p->version_major) + "." + std::to_string(p->version_minor) +
                                         " " + std::to_string(p->run_mode) + ";";
                              }
                              return out;
                          });
    EXPECT_EQ(got, "2.5 123;3.1 1;");
}

// Events are fired under the DISPIDs the library gives them.
TEST_F(ExportSession, EventsAreDescribedAndNumberedAsTheLibraryNumbersThem) {
    // Without an event list the newest description comes first: Done takes 16777216, Pong keeps
    // its own 7 and still uses a place, and Ping is third with 16777218.
    std::string got = run({U"'OS'⎕WC'OLEServer'",
                           U"2 ⎕NQ'OS' 'SetEventInfo' 'Ping' ('VT_EMPTY' ('when' 'VT_DATE') ('[n]' 'VT_I4')) 4",
                           U"2 ⎕NQ'OS' 'SetEventInfo' 'Pong' (,⊂'VT_EMPTY') ¯1 7",
                           U"2 ⎕NQ'OS' 'SetEventInfo' 'Done' (,⊂'VT_EMPTY')"},
                          [] {
                              int n = gui_script_support::object(u"OS");
                              std::string out;
                              // The unknown name at the end gives 4294967295, which is -1 as an
                              // unsigned 32-bit number.
                              for (const char16_t* e : {u"Ping", u"Pong", u"Done", u"Nope"})
                                  out += std::to_string(exported_event_dispid(n, e, uint32_t(std::u16string(e).size()))) + " ";
                              // In this description the parameters start at index 0 and the result
                              // is a separate field, unlike a member's signature, where index 0 is
                              // the result. Type 7 is VT_DATE, and the result of an event without
                              // one is 0, VT_EMPTY.
                              export_description* d = comexport_describe_event(n, u"Ping", 4);
                              if (!d) return out + "no description";
                              out += "\n" + narrow(d->name) + " " + std::to_string(d->count) + " " +
                                     std::to_string(d->optional_count) + " " + narrow(d->params[0].name) + " " +
                                     std::to_string(d->params[0].type) + " " + narrow(d->params[1].name) + " " +
                                     std::to_string(d->params[1].optional) + " " + std::to_string(d->help_id) + " " +
                                     std::to_string(d->result.type);
                              // Releases what the description holds; the structure itself was
                              // allocated separately and is freed by the next line.
                              comexport_description_free(d);
                              free(d);
                              out += comexport_describe_event(n, u"Nope", 4) ? " found" : " none";
                              return out;
                          });
    EXPECT_EQ(got, "16777218 7 16777216 4294967295 \nPing 2 1 when 7 n 1 4 0 none");
}

// A change after the save is gone again after the load.
TEST_F(ExportSession, SignaturesAndTheIdentityOutliveASaveAndALoad) {
    // Saved under a name other than "calc", inside the test's folder, so it is removed along with
    // it.
    std::u32string ws = U"'" + std::u32string(folder.begin(), folder.end()) + U"/kept'";
    // After the save f is described again with a bare VT_I4 result and no parameters. Had the load
    // not restored the signature, the parameter x would be missing from the answer.
    std::string got = run(
        {U"'OS'⎕WC'OLEServer'", U"2 ⎕NQ'OS' 'SetFnInfo' 'f' ('VT_BSTR' ('[x]' 'VT_I4')) 3 1 'Doc' 9",
         U"'OS'⎕WS'ClassID' '{6D1E2F72-3A41-4C5B-9E7D-0123456789AB}'", U"{}⎕SAVE " + ws,
         U"2 ⎕NQ'OS' 'SetFnInfo' 'f' (,⊂'VT_I4')", U"⎕LOAD " + ws},
        [] {
            int n = gui_script_support::object(u"OS");
            server_object* so = ole_server_object(n);
            if (!so) return std::string("no server");
            char16_t clsid[39];
            guid_text(so->clsid, clsid);
            std::string out = narrow(clsid) + "\n";
            export_member* m = comexport_find_function(n, u"f", 1);
            // The next lines read the signature and the help text through pointers, so each has to
            // be present.
            if (!m || !m->signature || !m->help) return out + "no member";
            // The brackets are gone from the stored name, and the top bit of the type word marks
            // the parameter as optional instead. Index 0 is the result, VT_BSTR or 8; the DISPID 9
            // and the help number 3 come from the end of the SetFnInfo call.
            out += narrow(m->signature->names[1]) + " " + std::to_string(m->signature->types[1] >> 63) + " " +
                   std::to_string(comexport_param_type(m, 0)) + " " + std::to_string(m->dispatch_id) + " " +
                   narrow(m->help->text) + " " + std::to_string(m->help->help_id);
            return out;
        });
    EXPECT_EQ(got, "{6D1E2F72-3A41-4C5B-9E7D-0123456789AB}\nx 1 8 9 Doc 3");
}

// A client's assignment to a property whose setter runs in this workspace
// and writes to the session: the line keeps the value it assigned. The
// setter is made a property by the page when the line marked so is read.
namespace {

// What the session prints, gathered one character at a time by the output callback. The setter's
// lines are looked for here.
std::string session_text;

// Stands in for the script's ordinary line reader: it fetches the line first, then acts when that
// line is the marker. The marker has to follow the lines that fix GetSize and SetSize and come
// before OLERegister, so that the registered class already has Size as a property. The reader's
// own result is passed on unchanged.
long lines_describing_size(int k) {
    long r = gui_script_support::lines(k);
    if (std::u32string_view(input_line_text) == U"⍝ describe") {
        int n = gui_script_support::object(u"OS");
        page_rows get, put;
        page_default_rows(&get, EXPORT_FUNCTIONS, PAGE_GIVES_RESULT, false);
        page_default_rows(&put, EXPORT_FUNCTIONS, PAGE_TAKES_RIGHT, false);
        char16_t caption[64], text[128];
        page_apply(n, u"GetSize", &get, 2, u"Size", u"", -1, caption, text, 64);
        page_apply(n, u"SetSize", &put, 4, u"Size", u"", -1, caption, text, 64);
    }
    return r;
}

}  // namespace

TEST_F(ExportSession, AnAssignmentThroughASetterThatWritesKeepsItsValue) {
    // Static for the same reason as in ExportSession::run: the session keeps plain pointers into
    // these strings.
    static std::vector<std::u32string> kept;
    static std::vector<const char32_t*> script;
    kept = {U"⎕WSID←'" + std::u32string(folder.begin(), folder.end()) + U"/calc'",
            U"'OS'⎕WC'OLEServer'",
            U"OS.⎕FX'SetSize v' '⎕←''set to '',⍕v' 'w←v'",
            U"OS.⎕FX'r←GetSize' 'r←w'",
            U"⍝ describe",
            U"{}2 ⎕NQ'OS' 'OLERegister'",
            U"'C'⎕WC'OLEClient'('ClassName' 'tavrel.OS')",
            U"y←C.Size←3",
            U"z←1+C.Size←4"};
    script.clear();
    for (auto& l : kept) script.push_back(l.c_str());
    script.push_back(nullptr);
    // The script support's variables are set by hand because this test needs its own line reader
    // and its own set of modules, which run does not take.
    gui_script_support::script = script.data();
    gui_script_support::at = 0;
    gui_script_support::settle_last = false;
    gui_script_support::inspect = [] {
        std::string out;
        // y must hold 3, the value assigned, and z must hold 1 + 4 = 5, although the setter
        // printed in the middle of each assignment. A missing variable is passed on as 0.
        for (const char16_t* name : {u"y", u"z"}) {
            pocket* node = test_support::find(name);
            out += test_support::integers_or_no_result(node ? sn_value(node) : 0) + "| ";
        }
        // A text is added only if the session printed it, so "ERROR" stays out of the result as
        // long as no line failed.
        for (const char* said : {"set to 3", "set to 4", "ERROR"})
            out += session_text.find(said) != std::string::npos ? std::string(said) + "| " : "";
        return out;
    };
    std::string got = test_support::run_child_session(&gui_script_support::report_fd, lines_describing_size, [] {
        ole_install();
        ole_server_install();
        server_events_install();
        config_lookup_install();
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        // A subfolder named tavrel under the configuration home set one line above, so both
        // settings lead to the same place.
        registry_set_folder((folder + "/tavrel").c_str());
        session_e_word = 1;   // started by COM: the server's class object is in the process's table
        ole_startup();
        output_callback = [](uint32_t c) { session_text += c < 0x80 ? char(c) : '?'; };
        gui_install();
    });
    EXPECT_EQ(got, "3 | 5 | set to 3| set to 4| ");
}

// The library's file and names from ⎕WSID: only the last extension goes,
// and the base name stops at its first full stop.
TEST(ExportNames, TheLibraryIsNamedAfterTheWorkspace) {
    // Names that do not start with a slash are completed with the current directory, so the
    // expected paths are built from it.
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // For calc.beta.tws the file keeps calc.beta and only .tws gives way to .tlb, while the names
    // use just calc. The full stop in the folder my.app affects neither. The path with backslashes
    // counts as relative for the file, yet its base name for the library is still found after the
    // last backslash.
    const struct {
        const char32_t* wsid;
        std::string file, names;
    } cases[] = {
        {U"⎕WSID←'/apps/calc.beta.tws'", "/apps/calc.beta.tlb", "TavrelcalcLib|Tavrel calc Objects"},
        {U"⎕WSID←'/apps/calc'", "/apps/calc.tlb", "TavrelcalcLib|Tavrel calc Objects"},
        {U"⎕WSID←'ws/my.app/calc'", std::string(cwd) + "/ws/my.app/calc.tlb", "TavrelcalcLib|Tavrel calc Objects"},
        {U"⎕WSID←'C:\\apps\\calc.beta.tws'", std::string(cwd) + "/C:\\apps\\calc.beta.tlb",
         "TavrelcalcLib|Tavrel calc Objects"},
    };
    for (const auto& c : cases) {
        const char32_t* const script[] = {c.wsid, nullptr};
        // Works without the fixture and its modules: only the two naming functions are called, and
        // no file is written.
        std::string got = gui_script_support::run(script, [] {
            char16_t file[512], name[300], doc[300];
            type_library_file_name(file, 512);
            type_library_names(name, doc, 300);
            return narrow(file) + " " + narrow(name) + "|" + narrow(doc);
        });
        EXPECT_EQ(got, c.file + " " + c.names);
    }
}

}  // namespace ole_server_export_test
