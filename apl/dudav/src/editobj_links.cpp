// Edit windows on items linked to files: the file an item's lines lie in,
// the save question about it, the write over the item's own lines in the
// file as it is now, and script files opened in a window by their path.
#include <unistd.h>
#include <cstring>
#include "editobj.h"
#include "editobj_parts.h"
#include "display.h"
#include "elemread.h"
#include "file_links.h"
#include "fnbody.h"
#include "heap.h"
#include "member_block.h"
#include "names.h"
#include "oo.h"
#include "root.h"
#include "script_store.h"
#include "source_ref.h"
#include "text.h"

namespace {

word* link_items(pocket* p) { return static_cast<word*>(pocket_data(p)); }

bool chars(pocket* p) { return p && pocket_kind_of(p) == KIND_SIMPLE_ARRAY && is_simple_char_array(p); }

long enter_name_space(const char32_t* s, size_t n) { return edit_enter_name_space(s, n); }
pocket* name_node(const char32_t* s, size_t n, bool insert) { return edit_name_node(s, n, insert); }
uint32_t run_trapped(void (*step)(void*), void* ctx) { return edit_run_trapped(step, ctx); }

pocket* name_vector(const char32_t* s, size_t n) {
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
    memcpy(pocket_data(v), s, n * sizeof(char32_t));
    return v;
}

void put_chars(edit_object_lines* out, pocket* a, uint64_t from, uint64_t n) { edit_put_chars(out, a, from, n); }

int64_t small_int(word w) {
    if (!is_pocket_word(w)) return 0;
    pocket* p = as_pocket(w);
    return element_as_integer(p, pocket_type(p), 0);
}

// The entry of the linked-items table for the node, nullptr when none (the
// newest entry comes first), with the item's lines in the file (both 0: the
// whole file). A script fixed from a file is linked through the lines its
// namespaces and functions share as their source; a function of it has a
// range of them.
word script_lines_of(pocket* ns);

pocket* link_entry_of(pocket* node, int64_t* first, int64_t* count) {
    word table = linked_items_table();
    if (!node || !is_pocket_word(table)) return nullptr;
    pocket* t = as_pocket(table);
    uint64_t m = pocket_element_count(t);
    for (uint64_t i = 0; i < m; i++) {
        pocket* e = as_pocket(link_items(t)[i]);
        if (pocket_element_count(e) == 5 && link_items(e)[4] == as_word(node)) {
            *first = small_int(link_items(e)[2]), *count = small_int(link_items(e)[3]);
            return e;
        }
    }
    word v = sn_value(node);
    if (!is_pocket_word(v)) return nullptr;
    pocket* item = as_pocket(v);
    pocket* ns = space_of_ref(v);
    if (ns && is_namespace_pocket(ns)) item = ns;
    uint32_t f = 0, c = 0;
    word lines = source_ref_get(item, &f, &c);
    // a dfn of a script: the script's lines, where the script names it
    if (!is_pocket_word(lines) && script_function_range(node, &f, &c)) lines = script_lines_of(node_owner_space(node));
    if (!is_pocket_word(lines)) return nullptr;
    for (uint64_t i = 0; i < m; i++) {
        pocket* e = as_pocket(link_items(t)[i]);
        if (pocket_element_count(e) >= 4 && link_items(e)[0] == lines) {
            *first = f, *count = c;
            return e;
        }
    }
    return nullptr;
}

struct link_path_job {
    const char32_t* name;
    size_t n;
    char32_t* out;
    size_t cap;
    size_t length;
    uint32_t checksum = 0;  // the link's reading of its file
    int64_t mtime = 0;
};

void link_path_step(void* ctx) {
    auto* j = static_cast<link_path_job*>(ctx);
    long at = enter_name_space(j->name, j->n);
    if (at < 0) return;
    int64_t first = 0, count = 0;
    pocket* e = link_entry_of(name_node(j->name + at, j->n - size_t(at), false), &first, &count);
    pocket* link = e ? link_of_holder(link_items(e)[1]) : nullptr;
    if (link) {
        char32_t path[FILE_NAME_MAX + 1];
        size_t k = file_link_name_copy(link, path);
        j->length = k < j->cap ? k : j->cap;
        if (j->out) memcpy(j->out, path, j->length * sizeof(char32_t));
        j->checksum = uint32_t(pword(link, FL_CHECKSUM));
        j->mtime = int64_t(pword(link, FL_MTIME_LOW) | pword(link, FL_MTIME_HIGH) << 32);
    }
    if (at > 0) pop_space_frame();
}

struct link_save_job {
    const char32_t* name;
    size_t n;
    uint32_t kind;
    edit_object_lines* in;
    edit_link_save_fn save;
    int* answer;
    int error;
    bool write = true;  // the answer writes the file
};

pocket* window_line(edit_object_lines* in, size_t i) {
    size_t k = 0;
    const char32_t* t = in->get(in->ctx, i, &k);
    return name_vector(t, k);
}

// The line's first character that is not a blank is ∇.
bool del_line(word line) {
    pocket* l = is_pocket_word(line) ? as_pocket(line) : nullptr;
    if (!chars(l)) return false;
    uint64_t n = pocket_element_count(l), i = 0;
    while (i < n && pocket_char(l, i) == U' ') i++;
    return i < n && pocket_char(l, i) == U'∇';
}

// A window line opening with the ∇ of a function of a script, or (nullptr
// in) the closing ∇ alone.
pocket* del_window_line(edit_object_lines* in, size_t i) {
    size_t k = 0, b = 0;
    const char32_t* t = in ? in->get(in->ctx, i, &k) : nullptr;
    while (b < k && t[b] == U' ') b++;
    pocket* v = pocket_alloc(ET_WCHAR32, 1, 1 + k - b);
    auto* d = static_cast<char32_t*>(pocket_data(v));
    d[0] = U'∇';
    if (k > b) memcpy(d + 1, t + b, (k - b) * sizeof(char32_t));
    return v;
}

// The workspace's own lines of the item (a script's lines, when its source
// lies there) and its range in them; 0 without.
word workspace_lines(pocket* node, uint32_t* first, uint32_t* count) {
    word v = node ? sn_value(node) : 0;
    if (!is_pocket_word(v)) return 0;
    word lines = source_ref_get(as_pocket(v), first, count);
    if (!is_pocket_word(lines) || link_of_holder(lines) || pocket_kind_of(as_pocket(lines)) != KIND_NESTED_ARRAY)
        return 0;
    return lines;
}

// The lines a namespace's script keeps as its source, or 0.
word script_lines_of(pocket* ns) {
    word src = ns && is_namespace_pocket(ns) ? class_info_item(ns, CI_SOURCE) : 0;
    if (!is_pocket_word(src) || pocket_kind_of(as_pocket(src)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(src)) < 1)
        return 0;
    return link_items(as_pocket(src))[0];
}

// The namespace is one a script holds inside another of its namespaces.
bool nested_in_script(pocket* ns) {
    word lines = script_lines_of(ns);
    pocket* parent = space_parent(ns);
    return is_pocket_word(lines) && parent && script_lines_of(parent) == lines;
}

// The lines of the script of the node's namespace, when that script is
// linked to the holder's file; else 0.
word linked_script_lines(pocket* node, word holder) {
    word lines = node ? script_lines_of(node_owner_space(node)) : 0;
    word table = linked_items_table();
    if (!is_pocket_word(lines) || !is_pocket_word(table)) return 0;
    for (uint64_t i = 0, m = pocket_element_count(as_pocket(table)); i < m; i++) {
        pocket* en = as_pocket(link_items(as_pocket(table))[i]);
        if (pocket_element_count(en) >= 2 && link_items(en)[0] == lines &&
            link_of_holder(link_items(en)[1]) == link_of_holder(holder))
            return lines;
    }
    return 0;
}

// The dotted names of the script's namespaces that hold the node, when its
// namespace is one of the script whose lines these are; its length.
size_t script_space_path(pocket* node, word lines, char32_t* out, size_t cap) {
    pocket* chain[64];
    unsigned depth = 0;
    for (pocket* s = node ? node_owner_space(node) : nullptr; s && depth < 64 && is_pocket_word(lines); s = space_parent(s)) {
        if (!is_namespace_pocket(s) || script_lines_of(s) != lines) break;
        chain[depth++] = s;
    }
    size_t k = 0;
    for (unsigned d = depth; d-- > 0;) {
        word w = pword(chain[d], NS_NAME);
        pocket* n = is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_TREE_NODE ? as_pocket(w) : nullptr;
        if (!n) return 0;
        if (k && k < cap) out[k++] = U'.';
        bool wide = n->flags & SN_WIDE;
        const char16_t* t = sn_name(n);
        const uint8_t* c = reinterpret_cast<const uint8_t*>(t);
        for (uint64_t i = 0; (wide ? t[i] : c[i]) && k < cap; i++) out[k++] = wide ? char32_t(t[i]) : char32_t(c[i]);
    }
    return k;
}

bool file_missing(word holder) {
    char path[4 * FILE_NAME_MAX + 8];
    file_link_path(link_of_holder(holder), path, sizeof path);
    return path[0] && access(path, F_OK) != 0;
}

// Before the fix: the question only, about the item's file.
void link_ask_step(void* ctx) {
    auto* j = static_cast<link_save_job*>(ctx);
    long at = enter_name_space(j->name, j->n);
    if (at < 0) return;
    temps_node hholder, hlines, hnode;
    temps_push(&hholder, nullptr);
    temps_push(&hlines, nullptr);
    temps_push(&hnode, nullptr);
    int64_t first = 0, count = 0;
    pocket* node = name_node(j->name + at, j->n - size_t(at), false);
    pocket* e = link_entry_of(node, &first, &count);
    if (e) {
        hnode.pocket = as_word(add_ref(node));
        hholder.pocket = as_word(add_ref(as_pocket(link_items(e)[1])));
        j->error = j->save(&hholder.pocket, &hlines.pocket, int(j->kind), j->answer);
        // the name keeps its link through the fix, which may make its item
        // anew (a script fixed again, a function that takes another name)
        if (link_of_holder(hholder.pocket)) link_after_fix(as_pocket(hnode.pocket), &hholder.pocket, first, count);
    }
    temps_release_above(hholder.link);
    if (at > 0) pop_space_frame();
}

void link_save_step(void* ctx) {
    auto* j = static_cast<link_save_job*>(ctx);
    long at = enter_name_space(j->name, j->n);
    if (at < 0) return;
    temps_node hnode, hholder, hfile, hlines, hscratch;
    temps_push(&hnode, nullptr);
    temps_push(&hholder, nullptr);
    temps_push(&hfile, nullptr);
    temps_push(&hlines, nullptr);
    temps_push(&hscratch, nullptr);
    const char32_t* name = j->name + at;
    size_t name_length = j->n - size_t(at);
    pocket* node = name_node(name, name_length, false);
    int64_t first = 0, count = 0;
    pocket* e = link_entry_of(node, &first, &count);
    if (!e) {
        temps_release_above(hnode.link);
        if (at > 0) pop_space_frame();
        return;
    }
    hnode.pocket = as_word(add_ref(node));
    hholder.pocket = as_word(add_ref(as_pocket(link_items(e)[1])));
    pocket* space = is_pocket_word(sn_value(node)) ? space_of_ref(sn_value(node)) : nullptr;
    if (space && !is_namespace_pocket(space)) space = nullptr;
    // a script's outermost namespace is the whole file
    bool nested = space && nested_in_script(space);
    if (space && !nested) first = count = 0;
    // a member (count > 0) is written over its own lines in the file as it is
    // now, found by its header within the same script blocks: the numbers
    // kept for it are only where it is looked for first. A whole-file item
    // (count 0) is the window alone
    int64_t at_line = 0, lines_there = 0;
    bool member = count > 0 || nested, located = !member;
    if (member && j->write) {
        uint32_t ws_first = 0, ws_count = 0;
        char32_t path[MEMBER_LINE_CAP];
        size_t pn = script_space_path(node, linked_script_lines(node, hholder.pocket), path, MEMBER_LINE_CAP);
        pocket* link = link_of_holder(hholder.pocket);
        char32_t file[FILE_NAME_MAX + 1];
        size_t k = file_link_name_copy(link, file);
        int read = file_link_read(file, k, &hscratch.pocket, &hfile.pocket, 0);
        if (space) {
            // a namespace inside the script: over its own block, found by its
            // path; a file deleted since is written anew, the whole script
            bool gone = read != 0 && file_missing(hholder.pocket);
            if (gone) {
                word ws = script_lines_of(space_of_ref(sn_value(as_pocket(hnode.pocket))));
                bool own = is_pocket_word(ws) && !link_of_holder(ws) && pocket_kind_of(as_pocket(ws)) == KIND_NESTED_ARRAY;
                release_word(hfile.pocket);
                hfile.pocket = own ? as_word(add_ref(as_pocket(ws))) : 0;
            }
            located = (read == 0 || gone) && is_pocket_word(hfile.pocket) &&
                      member_block_space(as_pocket(hfile.pocket), name, name_length, path, pn, &at_line, &lines_there);
            // its block in the workspace may start with lines above its
            // keyword line: the file's block takes in the same ones
            pocket* ns = located ? space_of_ref(sn_value(as_pocket(hnode.pocket))) : nullptr;
            uint32_t ns_first = 0, ns_count = 0;
            word ws = ns && is_namespace_pocket(ns) ? source_ref_get(ns, &ns_first, &ns_count) : 0;
            if (ns_count && is_pocket_word(ws) && pocket_kind_of(as_pocket(ws)) == KIND_NESTED_ARRAY) {
                int64_t lead = member_block_lead(as_pocket(hfile.pocket), at_line, as_pocket(ws), ns_first);
                at_line -= lead, lines_there += lead;
            }
        } else if (read == 0 && is_pocket_word(hfile.pocket)) {
            located = member_block_find(as_pocket(hfile.pocket), name, name_length, path, pn, first, &at_line,
                                        &lines_there);
        } else if (file_missing(hholder.pocket)) {
            // a file deleted since: written anew, a script's member as the
            // whole script; a function of a file of functions alone
            word ws = workspace_lines(as_pocket(hnode.pocket), &ws_first, &ws_count);
            hfile.pocket = ws ? as_word(add_ref(as_pocket(ws))) : 0;
            located = !ws || member_block_find(as_pocket(hfile.pocket), name, name_length, path, pn, ws_first,
                                               &at_line, &lines_there);
        }
        if (!located && read > 0 && !file_missing(hholder.pocket)) j->error = file_link_report_error(read, LINK_NOTES);
        else if (!located) j->error = EDIT_MEMBER_NOT_IN_FILE;
    }
    uint64_t file_lines = is_pocket_word(hfile.pocket) ? pocket_element_count(as_pocket(hfile.pocket)) : 0;
    uint64_t before = uint64_t(at_line), after = file_lines - uint64_t(at_line + lines_there);
    // a function of a script keeps the ∇ lines around it there
    bool dels = located && lines_there > 1 && j->in->count > 0 &&
                del_line(link_items(as_pocket(hfile.pocket))[at_line]) &&
                del_line(link_items(as_pocket(hfile.pocket))[at_line + lines_there - 1]);
    uint64_t shown = j->in->count + (dels ? 1 : 0);
    if (located) {
        uint64_t total = before + shown + after;
        pocket* v = pocket_alloc(ET_NESTED, 1, total);
        for (uint64_t i = 0; i < total; i++) link_items(v)[i] = 0;
        hlines.pocket = as_word(v);
        for (uint64_t i = 0; i < total; i++) {
            pocket* line;
            if (i < before) line = add_ref(as_pocket(link_items(as_pocket(hfile.pocket))[i]));
            else if (dels && i == before) line = del_window_line(j->in, 0);
            else if (dels && i == before + shown - 1) line = del_window_line(nullptr, 0);
            else if (i < before + shown) line = window_line(j->in, i - before);
            else line = add_ref(as_pocket(link_items(as_pocket(hfile.pocket))[uint64_t(at_line + lines_there) + (i - before - shown)]));
            link_items(as_pocket(hlines.pocket))[i] = as_word(line);
        }
        j->error = j->save(&hholder.pocket, &hlines.pocket, int(j->kind), j->answer);
    }
    // the new definition stays tied to the file: with its new lines when
    // they were written, else where it was looked for
    if (link_of_holder(hholder.pocket)) {
        bool written = located && !j->error && (*j->answer & 0x100);
        if (written && member) {
            // the file's later items moved with the lines written
            linked_items_shift(&hholder.pocket, &hnode.pocket, at_line + lines_there, int64_t(shown) - lines_there);
            link_after_fix(as_pocket(hnode.pocket), &hholder.pocket, at_line, int64_t(shown));
        } else {
            link_after_fix(as_pocket(hnode.pocket), &hholder.pocket, first, count);
        }
    }
    temps_release_above(hnode.link);
    if (at > 0) pop_space_frame();
}

struct link_follow_job {
    const char32_t *old_name, *new_name;
    size_t n, m;
};

void link_follow_step(void* ctx) {
    auto* j = static_cast<link_follow_job*>(ctx);
    long at = enter_name_space(j->old_name, j->n);
    if (at < 0) return;
    size_t dot = 0;
    for (size_t i = 0; i < j->m; i++)
        if (j->new_name[i] == U'.') dot = i + 1;
    temps_node hold, hnew, hholder;
    temps_push(&hold, nullptr);
    temps_push(&hholder, nullptr);
    temps_push(&hnew, nullptr);
    pocket* node = name_node(j->old_name + at, j->n - size_t(at), false);
    hold.pocket = node ? as_word(add_ref(node)) : 0;
    pocket* fresh = node ? name_node(j->new_name + dot, j->m - dot, false) : nullptr;
    hnew.pocket = fresh ? as_word(add_ref(fresh)) : 0;
    word v = fresh ? sn_value(fresh) : 0;
    if (!fresh || hnew.pocket == hold.pocket || !is_pocket_word(v) || !is_function_record(as_pocket(v))) {
        temps_release_above(hold.link);
        if (at > 0) pop_space_frame();
        return;
    }
    // the entry the write left on the old name
    word table = linked_items_table();
    pocket* e = nullptr;
    for (uint64_t i = 0, k = is_pocket_word(table) ? pocket_element_count(as_pocket(table)) : 0; i < k; i++) {
        pocket* en = as_pocket(link_items(as_pocket(table))[i]);
        if (pocket_element_count(en) == 5 && link_items(en)[4] == hold.pocket) {
            e = en;
            break;
        }
    }
    if (e) {
        int64_t first = small_int(link_items(e)[2]), count = small_int(link_items(e)[3]);
        hholder.pocket = as_word(add_ref(as_pocket(link_items(e)[1])));
        linked_items_drop(&hold.pocket);
        link_after_fix(as_pocket(hnew.pocket), &hholder.pocket, first, count);
    }
    temps_release_above(hold.link);
    if (at > 0) pop_space_frame();
}

}  // namespace

void edit_object_link_follow(const char32_t* old_name, size_t n, const char32_t* new_name, size_t m) {
    link_follow_job j{old_name, new_name, n, m};
    run_trapped(link_follow_step, &j);
}

size_t edit_object_link_path(const char32_t* name, size_t n, char32_t* out, size_t cap) {
    link_path_job j{name, n, out, cap, 0};
    if (run_trapped(link_path_step, &j)) return 0;
    return j.length;
}

bool edit_object_link_reading(const char32_t* name, size_t n, uint32_t* checksum, int64_t* mtime) {
    link_path_job j{name, n, nullptr, FILE_NAME_MAX, 0};
    if (run_trapped(link_path_step, &j) || !j.length) return false;
    *checksum = j.checksum;
    *mtime = j.mtime;
    return true;
}

int edit_object_ask_linked(const char32_t* name, size_t n, uint32_t kind, edit_link_save_fn save, int* answer) {
    *answer = 0;
    link_save_job j{name, n, kind, nullptr, save, answer, 0};
    uint32_t e = run_trapped(link_ask_step, &j);
    return e ? int(e) : j.error;
}

int edit_object_save_linked(const char32_t* name, size_t n, uint32_t kind, edit_object_lines* in,
                            edit_link_save_fn save, int* answer, bool write) {
    *answer = 0;
    link_save_job j{name, n, kind, in, save, answer, 0, write};
    uint32_t e = run_trapped(link_save_step, &j);
    return e ? int(e) : j.error;
}

pocket* edit_link_entry_of(pocket* node, int64_t* first, int64_t* count) { return link_entry_of(node, first, count); }
word edit_script_lines_of(pocket* ns) { return script_lines_of(ns); }

// ---- script files opened by path ----
namespace {

struct file_read_job {
    const char32_t* path;
    size_t n;
    edit_object_lines* out;
    int *kind, *syntax;
    uint32_t* checksum;
    int64_t* mtime;
    int error;
};

void file_read_step(void* ctx) {
    auto* j = static_cast<file_read_job*>(ctx);
    temps_node hholder, hlines;
    temps_push(&hholder, nullptr);
    temps_push(&hlines, nullptr);
    j->error = file_link_read(j->path, j->n, &hholder.pocket, &hlines.pocket, LINK_NOTES);
    if (!j->error && is_pocket_word(hlines.pocket)) {
        pocket* link = link_of_holder(hholder.pocket);
        *j->checksum = uint32_t(pword(link, FL_CHECKSUM));
        *j->mtime = int64_t(pword(link, FL_MTIME_LOW) | pword(link, FL_MTIME_HIGH) << 32);
        if (!lines_script_kind(as_pocket(hlines.pocket), j->kind, j->syntax)) *j->kind = SK_NESTED, *j->syntax = 0;
        uint64_t m = pocket_element_count(as_pocket(hlines.pocket));
        for (uint64_t i = 0; i < m; i++) {
            pocket* line = as_pocket(link_items(as_pocket(hlines.pocket))[i]);
            put_chars(j->out, line, 0, pocket_element_count(line));
        }
        // the path, as the link names it, becomes a variable of the root
        // namespace whose value is read from the file
        char32_t name[FILE_NAME_MAX + 1];
        size_t k = file_link_name_copy(link_of_holder(hholder.pocket), name);
        file_backed_variable_bind(name, k, hholder.pocket);
    }
    temps_release_above(hholder.link);
}

struct file_save_job {
    const char32_t* path;
    size_t n;
    uint32_t kind;
    edit_object_lines* in;
    edit_link_save_fn save;
    int* answer;
    uint32_t* checksum;
    int64_t* mtime;
    int error;
    word* fix_arg;  // ⎕FIX's argument when the answer fixes, and its namespace
    word* fix_space;
};

void file_save_step(void* ctx) {
    auto* j = static_cast<file_save_job*>(ctx);
    temps_node hholder, hscratch, hlines;
    temps_push(&hholder, nullptr);
    temps_push(&hscratch, nullptr);
    temps_push(&hlines, nullptr);
    // the file as it is now gives the link its encoding and line end; the
    // window's own reading tells whether it changed since
    j->error = file_link_read(j->path, j->n, &hholder.pocket, &hscratch.pocket, 0);
    if (j->error) {
        temps_release_above(hholder.link);
        return;
    }
    pocket* link = link_of_holder(hholder.pocket);
    pword(link, FL_CHECKSUM) = *j->checksum;
    pword(link, FL_MTIME_LOW) = uint64_t(*j->mtime) & 0xFFFFFFFFu;
    pword(link, FL_MTIME_HIGH) = uint64_t(*j->mtime) >> 32;
    pocket* v = pocket_alloc(ET_NESTED, 1, j->in->count);
    for (size_t i = 0; i < j->in->count; i++) link_items(v)[i] = 0;
    hlines.pocket = as_word(v);
    for (size_t i = 0; i < j->in->count; i++) {
        pocket* line = window_line(j->in, i);
        link_items(as_pocket(hlines.pocket))[i] = as_word(line);
    }
    j->error = j->save(&hholder.pocket, &hlines.pocket, int(j->kind), j->answer);
    link = link_of_holder(hholder.pocket);
    if (!j->error && link && (*j->answer & 0x100)) {
        *j->checksum = uint32_t(pword(link, FL_CHECKSUM));
        *j->mtime = int64_t(pword(link, FL_MTIME_LOW) | pword(link, FL_MTIME_HIGH) << 32);
        file_backed_variable_written(j->path, j->n, &hholder.pocket);
    }
    bool fix = !j->error && (*j->answer & 0x200);
    temps_release_above(hholder.link);
    if (!fix) return;
    // fixed as ⎕FIX 'file://path' fixes it: the items are linked to the file
    pocket* arg = pocket_alloc(ET_WCHAR32, 1, 7 + j->n);
    uint32_t* d = static_cast<uint32_t*>(pocket_data(arg));
    for (size_t i = 0; i < 7; i++) d[i] = uint32_t(U"file://"[i]);
    for (size_t i = 0; i < j->n; i++) d[7 + i] = uint32_t(j->path[i]);
    // a namespace's statements run through the machine: the fix runs once
    // this step is over
    *j->fix_arg = as_word(arg);
    *j->fix_space = as_word(add_ref(current_space()));
}

}  // namespace

int edit_file_read(const char32_t* path, size_t n, edit_object_lines* out, int* kind, int* syntax,
                   uint32_t* checksum, int64_t* mtime) {
    file_read_job j{path, n, out, kind, syntax, checksum, mtime, 0};
    uint32_t e = run_trapped(file_read_step, &j);
    return e ? int(e) : j.error;
}

int edit_file_save(const char32_t* path, size_t n, uint32_t kind, edit_object_lines* in, edit_link_save_fn save,
                   int* answer, uint32_t* checksum, int64_t* mtime) {
    *answer = 0;
    temps_node arg, space;
    temps_push(&arg, nullptr);
    temps_push(&space, nullptr);
    file_save_job j{path, n, kind, in, save, answer, checksum, mtime, 0, &arg.pocket, &space.pocket};
    int e = int(run_trapped(file_save_step, &j));
    if (!e && is_pocket_word(arg.pocket)) e = edit_fix_through_machine(&arg, &space, nullptr);
    temps_release_above(arg.link);
    return e ? e : j.error;
}
