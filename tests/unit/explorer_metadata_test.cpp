// The explorer's MetaData branch: the loaded list and its namespaces, the
// items by kind (overloads once, "[Unnamed]", a base class found in another
// namespace), the refresh after an unload, and loading through the bridge's
// hook with its failure text, a choice or working folder longer than the
// dialog's buffers; the MetaData command through the bridge's own dialog and
// load, against the stand-in bridge library.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>
#include "../../platform/dialogs/file_dialog.h"
#include "../../platform/dialogs/path_answers.h"
#include "../../platform/dialogs/questions.h"
#include "../../interop/net_browse.h"
#include "../../interop/net_library.h"
#include "../../interop/net_metadata_services.h"
#include "../../session/explorer_metadata.h"
#include "root.h"
#include "test_support.h"
#include "window_test_support.h"

namespace explorer_metadata_test {

namespace {

using test_support::nest;

pocket* text(const char16_t* s) { return wide_string_array(s); }
pocket* none() { return add_ref(shared_empty_numeric()); }
pocket* names(std::initializer_list<const char16_t*> ns) {
    if (ns.size() == 0) return none();
    pocket* p = pocket_alloc(ET_NESTED, 1, ns.size());
    uint64_t i = 0;
    for (const char16_t* n : ns) static_cast<word*>(pocket_data(p))[i++] = 0;
    i = 0;
    for (const char16_t* n : ns) static_cast<word*>(pocket_data(p))[i++] = as_word(text(n));
    return p;
}

void set_item(pocket* r, int i, pocket* v) {
    word* w = &static_cast<word*>(pocket_data(r))[i];
    release_slot(w);
    *w = as_word(v);
}

// Lib.dll with one module: namespace Geo (class Shape, enum Colour) and the
// unnamed one (class Object, Shape's base).
void load_lib(const char16_t* assembly_name = u"Lib.dll") {
    pocket* module = nest({text(u"Lib.dll"), none()});
    pocket* assembly = nest({text(assembly_name), none(), nest({module})});
    pocket* unnamed = metadata_namespace_get(module, u"");
    set_item(unnamed, MDN_CLASSES,
             nest({nest({text(u"Object"), names({u"ToString"}), none(), none(), none(), none(), none()})}));
    pocket* geo = metadata_namespace_get(module, u"Geo");
    set_item(geo, MDN_CLASSES,
             nest({nest({text(u"Shape"), names({u"Area", u"Area", u"Area", u"Move"}), none(), names({u"Name"}),
                         none(), names({u"Shape"}), text(u"Object")})}));
    set_item(geo, MDN_ENUMS, nest({nest({text(u"Colour"), names({u"Red", u"Green"})})}));
    word w = as_word(unnamed);
    release_slot(&w);
    w = as_word(geo);
    release_slot(&w);
    metadata_assembly_add(assembly);
}

std::vector<std::u16string> children(HWND tree, HTREEITEM item) {
    std::vector<std::u16string> out;
    for (HTREEITEM c = tree_first_child(tree, item); c; c = tree_next_sibling(tree, c))
        out.push_back(tree_item_text(tree, c));
    return out;
}

int children_flag(HWND tree, HTREEITEM item) {
    TVITEMW t{};
    t.mask = TVIF_CHILDREN;
    t.hItem = item;
    SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&t));
    return t.cChildren;
}

int loads = 0;
std::u16string last_loaded;
int load_ok(const char16_t* path, char16_t*, uint32_t) {
    loads++;
    last_loaded = path;
    load_lib(u"Other.dll");
    return 0;
}
int load_fails(const char16_t*, char16_t* error, uint32_t units) {
    const char16_t* e = u"bad image";
    uint32_t k = 0;
    for (; e[k] && k + 1 < units; k++) error[k] = e[k];
    error[k] = 0;
    return 1;
}

struct ExplorerMetadata : ::testing::Test {
    HWND form = 0, host = 0, tree = 0;
    explorer_context context{};
    void SetUp() override {
        test_support::fresh_workspace();
        root_slot(42) = 0;
        form = window_test_support::parent_form(DefWindowProcW, u"ExplorerMetadataTestForm");
        ASSERT_NE(form, 0u);
        host = wstree_create(form, &context, 404);
        ASSERT_NE(host, 0u);
        tree = wstree_of(host)->tree;
        wstree_add_provider(host, &metadata_provider, nullptr, nullptr);
        questions_reset();
        // the tests that load count from none
        loads = 0;
        last_loaded.clear();
    }
    void TearDown() override {
        metadata_load_hook = nullptr;
        metadata_browse_hook = nullptr;
        DestroyWindow(form);
        release_slot(&root_slot(42));
    }
    HTREEITEM root() { return tree_find_child_exact(tree, TVI_ROOT, u"MetaData"); }
    // Expands the item at the end of the path of texts below "MetaData".
    HTREEITEM open(std::initializer_list<const char16_t*> path) {
        HTREEITEM at = root();
        wstree_expand_item(host, at, false);
        for (const char16_t* p : path) {
            at = tree_find_child_exact(tree, at, p);
            if (!at) return 0;
            wstree_expand_item(host, at, false);
        }
        return at;
    }
};

TEST_F(ExplorerMetadata, NothingLoadedShowsNoExpansionButton) {
    ASSERT_NE(root(), 0u);
    EXPECT_EQ(children_flag(tree, root()), 1);
    HTREEITEM loaded = open({u"Loaded Metadata"});
    ASSERT_NE(loaded, 0u);
    EXPECT_EQ(children_flag(tree, loaded), 0);
    EXPECT_TRUE(children(tree, loaded).empty());
}

TEST_F(ExplorerMetadata, ItemsByKindDownToMembers) {
    load_lib();
    const std::u16string lib = u"Lib.dll";
    struct row {
        std::vector<const char16_t*> path;
        std::vector<std::u16string> shown;
    } rows[] = {
        {{u"Loaded Metadata"}, {u"Lib.dll"}},
        {{u"Loaded Metadata", u"Lib.dll"}, {u"Modules"}},
        {{u"Loaded Metadata", u"Lib.dll", u"Modules"}, {u"Lib.dll"}},
        {{u"Loaded Metadata", u"Lib.dll", u"Modules", u"Lib.dll"}, {u"Namespaces"}},
        // namespaces are made at the head of the list
        {{u"Loaded Metadata", u"Lib.dll", u"Modules", u"Lib.dll", u"Namespaces"}, {u"Geo", u"[Unnamed]"}},
        {{u"Loaded Metadata", u"Lib.dll", u"Modules", u"Lib.dll", u"Namespaces", u"Geo"}, {u"Classes", u"Enums"}},
        {{u"Loaded Metadata", u"Lib.dll", u"Modules", u"Lib.dll", u"Namespaces", u"Geo", u"Classes", u"Shape"},
         {u"Constructors", u"Methods", u"Properties", u"Base Class"}},
        // three overloads of Area show once
        {{u"Loaded Metadata", u"Lib.dll", u"Modules", u"Lib.dll", u"Namespaces", u"Geo", u"Classes", u"Shape",
          u"Methods"},
         {u"Area", u"Move"}},
        // the base class is found in another namespace
        {{u"Loaded Metadata", u"Lib.dll", u"Modules", u"Lib.dll", u"Namespaces", u"Geo", u"Classes", u"Shape",
          u"Base Class"},
         {u"Object"}},
        {{u"Loaded Metadata", u"Lib.dll", u"Modules", u"Lib.dll", u"Namespaces", u"Geo", u"Classes", u"Shape",
          u"Base Class", u"Object", u"Methods"},
         {u"ToString"}},
        {{u"Loaded Metadata", u"Lib.dll", u"Modules", u"Lib.dll", u"Namespaces", u"Geo", u"Enums", u"Colour",
          u"Fields"},
         {u"Red", u"Green"}},
        {{u"Loaded Metadata", u"Lib.dll", u"Modules", u"Lib.dll", u"Namespaces", u"[Unnamed]", u"Classes"},
         {u"Object"}},
    };
    for (const row& r : rows) {
        HTREEITEM at = root();
        wstree_expand_item(host, at, false);
        for (const char16_t* p : r.path) {
            at = tree_find_child_exact(tree, at, p);
            ASSERT_NE(at, 0u) << int(&r - rows);
            wstree_expand_item(host, at, false);
        }
        EXPECT_EQ(children(tree, at), r.shown) << int(&r - rows);
    }
    HTREEITEM methods = open({u"Loaded Metadata", u"Lib.dll", u"Modules", u"Lib.dll", u"Namespaces", u"Geo",
                              u"Classes", u"Shape", u"Methods"});
    HTREEITEM area = tree_find_child_exact(tree, methods, u"Area");
    EXPECT_EQ(children_flag(tree, area), 0);   // a member has no children
    EXPECT_EQ(children_flag(tree, methods), 1);
    (void)lib;
}

TEST_F(ExplorerMetadata, NamespacesAreFoundOrMadeOnce) {
    load_lib();
    pocket* module = as_pocket(static_cast<word*>(pocket_data(as_pocket(
        static_cast<word*>(pocket_data(metadata_assembly_find(u"Lib.dll")))[MDA_MODULES])))[0]);
    pocket* geo = metadata_namespace_get(module, u"Geo");
    uint64_t count = geo->ref_count;
    pocket* again = metadata_namespace_get(module, u"Geo");
    EXPECT_EQ(again, geo);
    EXPECT_EQ(geo->ref_count, count + 1);
    for (int k = 0; k < 2; k++) {
        word w = as_word(geo);
        release_slot(&w);
    }
    EXPECT_EQ(metadata_assembly_find(u"lib.dll"), nullptr);   // names match exactly
}

TEST_F(ExplorerMetadata, AnUnloadedAssemblyGoesAtTheNextRefresh) {
    load_lib();
    load_lib(u"Two.dll");
    HTREEITEM loaded = open({u"Loaded Metadata"});
    EXPECT_EQ(children(tree, loaded), (std::vector<std::u16string>{u"Two.dll", u"Lib.dll"}));
    EXPECT_TRUE(metadata_unload(u"Two.dll"));
    EXPECT_FALSE(metadata_unload(u"Two.dll"));
    metadata_refresh_branch(host);
    EXPECT_EQ(children(tree, loaded), (std::vector<std::u16string>{u"Lib.dll"}));
    // the unload command on an assembly item does the same
    metadata_item_command(tree, tree_find_child_exact(tree, loaded, u"Lib.dll"), false);
    EXPECT_TRUE(children(tree, loaded).empty());
    EXPECT_EQ(children_flag(tree, loaded), 0);
    EXPECT_EQ(root_slot(42), 0u);
}

TEST_F(ExplorerMetadata, LoadingAsksForAFileAndReportsTheBridgesError) {
    HTREEITEM loaded = open({u"Loaded Metadata"});
    std::string file = std::string(::testing::TempDir()) + "metadata_test.dll";
    std::ofstream(file) << "x";
    std::u16string path(file.begin(), file.end());
    metadata_load_hook = load_ok;
    metadata_browse_hook = net_browse_assembly;
    file_dialog_reset();
    file_dialog_script({path});
    metadata_item_command(tree, root(), true);
    EXPECT_EQ(loads, 1);
    // the assembly dialog: its title, its one filter, its options, the working folder
    ASSERT_EQ(file_dialog_transcript().size(), 1u);
    const file_dialog_record& d = file_dialog_transcript()[0];
    EXPECT_EQ(d.kind, "open");
    EXPECT_EQ(d.owner, tree);
    EXPECT_EQ(d.title, u"Browse .NET Assembly");
    EXPECT_EQ(d.filters, (std::vector<std::u16string>{u".NET Assemblies (*.dll)", u"*.dll"}));
    EXPECT_EQ(d.flags, OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    EXPECT_EQ(d.initial_dir, working_folder());
    EXPECT_EQ(children(tree, loaded), (std::vector<std::u16string>{u"Other.dll"}));
    EXPECT_TRUE(IsWindowEnabled(tree));
    metadata_load_hook = load_fails;
    file_dialog_script({path});
    metadata_item_command(tree, root(), true);
    ASSERT_FALSE(questions_transcript().empty());
    EXPECT_EQ(questions_transcript().back().text,
              u"The assembly could not be loaded. The error reported was: \"bad image\"");
    // a cancelled dialog loads nothing
    file_dialog_script({u""});
    metadata_item_command(tree, root(), true);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(last_loaded, path);
    remove(file.c_str());
}

// A folder at least `units` long under `base`, made of short names (Linux
// refuses a name over 255 bytes, not a long path), with an assembly in it.
std::string deep_folder(const std::string& base, size_t units) {
    std::string dir = base;
    while (dir.size() < units) {
        dir += "/d123456789";
        mkdir(dir.c_str(), 0700);
    }
    std::ofstream(dir + "/Deep.dll") << "MZ";
    return dir;
}

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A choice longer than the dialog's 1024 units is loaded whole, and left
// behind for no later dialog: the next browse asks again, and an Open dialog
// of another caller is not handed the old choice.
TEST_F(ExplorerMetadata, ALongChoiceIsLoadedWholeAndHandedToNoLaterDialog) {
    test_support::temp_folder base("explorer_md_long");
    ASSERT_FALSE(base.path.empty());
    std::u16string deep = u16(deep_folder(base.path, 1500) + "/Deep.dll");
    ASSERT_GT(deep.size(), 1500u);
    std::string near = base.path + "/Near.dll";
    std::ofstream(near) << "MZ";
    metadata_load_hook = load_ok;
    metadata_browse_hook = net_browse_assembly;
    file_dialog_reset();
    int before = loads;
    file_dialog_script({deep});
    metadata_item_command(tree, root(), true);
    EXPECT_EQ(loads, before + 1);
    EXPECT_EQ(last_loaded, deep);
    file_dialog_script({u16(near)});
    metadata_item_command(tree, root(), true);
    EXPECT_FALSE(file_dialog_script_pending());
    EXPECT_EQ(loads, before + 2);
    EXPECT_EQ(last_loaded, u16(near));
    std::u16string buffer(8192, u'\0');
    OPENFILENAMEW other{};
    other.lStructSize = sizeof other;
    other.lpstrFile = buffer.data();
    other.nMaxFile = uint32_t(buffer.size());
    file_dialog_script({u""});
    EXPECT_EQ(GetOpenFileNameW(&other), 0);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_FALSE(file_dialog_script_pending());
    EXPECT_EQ(buffer[0], u'\0');
    file_dialog_reset();
}

// A working folder too long to give the dialog: it starts there all the
// same, and a name typed alone is taken in it.
TEST_F(ExplorerMetadata, ALongWorkingFolderIsStillWhereTheDialogStarts) {
    test_support::temp_folder base("explorer_md_cwd");
    ASSERT_FALSE(base.path.empty());
    std::string dir = deep_folder(base.path, 600);
    char was[4096];
    ASSERT_NE(getcwd(was, sizeof was), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    metadata_load_hook = load_ok;
    metadata_browse_hook = net_browse_assembly;
    file_dialog_reset();
    file_dialog_script({u"Deep.dll"});
    metadata_item_command(tree, root(), true);
    std::u16string got = last_loaded;
    ASSERT_EQ(chdir(was), 0);
    EXPECT_EQ(got, u16(dir + "/Deep.dll"));
    ASSERT_EQ(file_dialog_transcript().size(), 1u);
    EXPECT_EQ(file_dialog_transcript()[0].initial_dir, u"");
    file_dialog_reset();
}

// The bridge's object services on the list: a name is found exactly, a
// record gets a reference of the list's own, "[Unnamed]" and an empty slot
// name one namespace, and what is not a record of its kind is refused.
TEST_F(ExplorerMetadata, TheBridgesObjectServicesFillTheList) {
    load_lib();
    EXPECT_EQ(net_has_named_item(nullptr, u"Lib.dll"), 1u);
    EXPECT_EQ(net_has_named_item(nullptr, u"lib.dll"), 0u);
    EXPECT_EQ(net_has_named_item(nullptr, nullptr), 0u);

    pocket* module = nest({text(u"Two.dll"), none()});
    pocket* assembly = nest({text(u"Two.dll"), none(), nest({add_ref(module)})});
    EXPECT_EQ(net_push_named_item(nullptr, assembly), 1u);
    EXPECT_EQ(assembly->ref_count, 2u) << "the caller keeps its reference";
    word empty = 0, marked = as_word(text(u"[Unnamed]")), geo = as_word(text(u"Geo"));
    pocket* unnamed = net_named_node(nullptr, module, &empty);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(net_named_node(nullptr, module, &marked), unnamed);
    pocket* g = net_named_node(nullptr, module, &geo);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g, unnamed);
    for (pocket* p : {unnamed, unnamed, g}) {
        word w = as_word(p);
        release_slot(&w);
    }
    release_slot(&marked);
    EXPECT_EQ(children(tree, open({u"Loaded Metadata"})), (std::vector<std::u16string>{u"Two.dll", u"Lib.dll"}));
    EXPECT_EQ(children(tree, open({u"Loaded Metadata", u"Two.dll", u"Modules", u"Two.dll", u"Namespaces"})),
              (std::vector<std::u16string>{u"Geo", u"[Unnamed]"}));

    // refused: not a record, too few fields, nothing
    pocket* short_record = nest({text(u"Short.dll")});
    for (pocket* p : {text(u"Plain.dll"), short_record}) {
        EXPECT_EQ(net_push_named_item(nullptr, p), 0u);
        EXPECT_EQ(net_named_node(nullptr, p, &geo), nullptr);
        word w = as_word(p);
        release_slot(&w);
    }
    EXPECT_EQ(net_push_named_item(nullptr, nullptr), 0u);
    EXPECT_EQ(net_named_node(nullptr, nullptr, &geo), nullptr);
    // refused: a record already on the list (the head or further down, which
    // would make the list a ring), and a new record of a name it holds
    pocket* lib = metadata_assembly_find(u"Lib.dll");
    ASSERT_NE(lib, nullptr);
    pocket* again = nest({text(u"Lib.dll"), none(), nest({})});
    for (pocket* p : {assembly, lib, again}) {
        uint64_t count = p->ref_count;
        EXPECT_EQ(net_push_named_item(nullptr, p), 0u);
        EXPECT_EQ(p->ref_count, count);
    }
    {
        word w = as_word(again);
        release_slot(&w);
    }
    EXPECT_EQ(children(tree, open({u"Loaded Metadata"})), (std::vector<std::u16string>{u"Two.dll", u"Lib.dll"}));
    EXPECT_EQ(net_has_named_item(nullptr, u"Short.dll"), 0u);
    release_slot(&geo);
    for (pocket* p : {module, assembly}) {
        word w = as_word(p);
        release_slot(&w);
    }
}

// Through the hooks the interop layer installs and the stand-in bridge:
// the chosen file goes to the bridge's load entry, and the bridge's own
// error text is shown when it refuses the file.
int bridge_report_fd = -1;
std::string bridge_log;

void explorer_command_through_the_bridge() {
    std::string report;
    HWND form = window_test_support::parent_form(DefWindowProcW, u"ExplorerMetadataBridgeForm");
    explorer_context context{};
    HWND host = wstree_create(form, &context, 404);
    HWND tree = wstree_of(host)->tree;
    wstree_add_provider(host, &metadata_provider, nullptr, nullptr);
    HTREEITEM root = tree_find_child_exact(tree, TVI_ROOT, u"MetaData");
    std::string dir = test_support::temp_root() + "/explorer_md_" + std::to_string(getpid());
    std::string good = dir + "/Good.dll", bad = dir + "/Bad.dll";
    mkdir(dir.c_str(), 0700);
    std::ofstream(good) << "MZ";
    std::ofstream(bad) << "xx";
    questions_reset();
    // the good file twice: its metadata is listed once
    for (const std::string& f : {good, good, bad}) {
        file_dialog_script({std::u16string(f.begin(), f.end())});
        metadata_item_command(tree, root, true);
    }
    report += "tree " + std::string(IsWindowEnabled(tree) ? "enabled" : "disabled") + "; ";
    for (const question_record& q : questions_transcript()) report += question_text_utf8(q.text.c_str()) + "\n";
    // what the bridge put in the list, as the branch shows it
    report += "shown:";
    HTREEITEM at = root;
    for (const char16_t* step : {u"Loaded Metadata", u"Good.dll", u"Modules", u"Good.dll", u"Namespaces", u""}) {
        wstree_expand_item(host, at, false);
        report += " [";
        for (HTREEITEM c = tree_first_child(tree, at); c; c = tree_next_sibling(tree, c)) {
            std::u16string t = tree_item_text(tree, c);
            report += std::string(t.begin(), t.end()) + (tree_next_sibling(tree, c) ? "," : "");
        }
        report += "]";
        if (!*step || !(at = tree_find_child_exact(tree, at, step))) break;
    }
    report += "\n";
    unlink(good.c_str());
    unlink(bad.c_str());
    rmdir(dir.c_str());
    test_support::end_child_session(bridge_report_fd, report);
}

long bridge_lines(int) {
    explorer_command_through_the_bridge();
    return 0;
}

TEST(ExplorerMetadataBridge, TheMetaDataCommandLoadsThroughTheBridgeAndShowsItsError) {
    bridge_log = test_support::temp_root() + "/explorer_md_bridge_" + std::to_string(getpid()) + ".log";
    unlink(bridge_log.c_str());
    setenv("TAVREL_FAKE_BRIDGE_LOG", bridge_log.c_str(), 1);
    std::string got = test_support::run_child_session(&bridge_report_fd, bridge_lines, [] {
        net_install();
        if (void* lib =
                dlopen((test_support::program_folder() + "/fakebridge/bridge150-64_unicode.so").c_str(), RTLD_NOW))
            load_bridge_library(lib);
    });
    unsetenv("TAVREL_FAKE_BRIDGE_LOG");
    std::ifstream in(bridge_log);
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(bridge_log.c_str());
    std::string dir = test_support::temp_root() + "/explorer_md_";
    EXPECT_NE(log.find("/Good.dll flag 1 room 1024 loaded\n"), std::string::npos) << log;
    EXPECT_NE(log.find("/Bad.dll flag 1 room 1024\n"), std::string::npos) << log;
    // only the refused file is reported, with the bridge's own text
    EXPECT_EQ(got.rfind("tree enabled; The assembly could not be loaded. The error reported was: \"", 0), 0u) << got;
    EXPECT_NE(got.find("/Bad.dll is not an assembly\"\n"), std::string::npos) << got;
    std::string asked = got.substr(0, got.find("shown:"));
    EXPECT_EQ(asked.find("Good.dll"), std::string::npos) << got;
    // the loaded assembly shows under Loaded Metadata with its module and
    // namespaces; loaded again, it is still one item
    EXPECT_NE(got.find("shown: [Loaded Metadata] [Good.dll] [Modules] [Good.dll] [Namespaces] [Geo,[Unnamed]]\n"),
              std::string::npos)
        << got;
    EXPECT_NE(log.find("metadata Good.dll pushed 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("metadata Good.dll already loaded\n"), std::string::npos) << log;
}

}  // namespace

}  // namespace explorer_metadata_test
