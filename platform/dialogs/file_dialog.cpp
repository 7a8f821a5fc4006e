// The open and save dialogs: requests, checks of the answer, the answer
// written into the caller's buffer, and the answers kept for a retry.
#include "file_dialog.h"

#include <fnmatch.h>
#include <unistd.h>

#include <mutex>

#include "dialog_box.h"
#include "path_answers.h"
#include "popups.h"
#include "questions.h"
#include "../windows/controls.h"

namespace {

std::mutex kept_lock;
// A choice too long for the caller's buffer, answered by the next call.
struct kept_choice {
    bool save;
    std::vector<std::u16string> paths;
    uint32_t filter_index;
};
std::vector<kept_choice> kept;

std::u16string text_of(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// The description/pattern pairs of a filter list.
std::vector<std::u16string> filter_list(const char16_t* f) {
    std::vector<std::u16string> out;
    while (f && *f) {
        out.push_back(f);
        f += out.back().size() + 1;
    }
    if (out.size() % 2) out.pop_back();
    return out;
}

bool pattern_matches(const std::u16string& patterns, const std::u16string& name) {
    std::u16string one;
    std::string n = path_utf8(name);
    for (size_t i = 0; i <= patterns.size(); i++) {
        if (i < patterns.size() && patterns[i] != u';') {
            one += patterns[i];
            continue;
        }
        while (!one.empty() && one[0] == u' ') one.erase(0, 1);
        // "*.*" is every name, with or without a dot
        if (one == u"*.*" || one == u"*") return true;
        if (!one.empty() && fnmatch(path_utf8(one).c_str(), n.c_str(), 0) == 0) return true;
        one.clear();
    }
    return false;
}

// The names of an answer: one, or several quoted ones. Only an answer that
// opens with a quote is a list: a quote inside a name is part of it (a Linux
// name may hold one), never a cut that drops what stands before it.
std::vector<std::u16string> answer_names(const std::u16string& text) {
    std::vector<std::u16string> names;
    size_t a = text.find_first_not_of(u' '), b = text.find_last_not_of(u' ');
    if (a == std::u16string::npos) return names;
    if (text[a] != u'"') {
        names.push_back(text.substr(a, b - a + 1));
        return names;
    }
    size_t at = a;
    while ((at = text.find(u'"', at)) != std::u16string::npos) {
        size_t end = text.find(u'"', at + 1);
        if (end == std::u16string::npos) end = text.size();
        if (end > at + 1) names.push_back(text.substr(at + 1, end - at - 1));
        at = end + 1;
        if (at >= text.size()) break;
    }
    return names;
}

struct file_request {
    OPENFILENAMEW* ofn;
    bool save;
    std::u16string base, title;
    std::vector<std::u16string> chosen;  // resolved paths, all in one folder
};

std::u16string with_default_extension(const std::u16string& path, const char16_t* ext) {
    if (!ext || !*ext) return path;
    std::u16string name = path_name(path);
    if (name.find(u'.') != std::u16string::npos) return path;
    return path + u"." + ext;
}

const char16_t* check_file_answer(const std::u16string& answer, void* context) {
    file_request* q = static_cast<file_request*>(context);
    uint32_t flags = q->ofn->Flags;
    std::vector<std::u16string> names = answer_names(answer);
    if (names.empty()) return u"No file named.";
    if (names.size() > 1 && !(flags & OFN_ALLOWMULTISELECT)) return u"Only one file can be chosen.";
    std::vector<std::u16string> paths;
    for (const auto& n : names) {
        // later names without a folder sit beside the first
        std::u16string base = paths.empty() || n.find(u'/') != std::u16string::npos ? q->base : path_folder(paths[0]);
        paths.push_back(with_default_extension(path_resolve(n, base), q->ofn->lpstrDefExt));
    }
    for (const auto& p : paths) {
        if (path_folder(p) != path_folder(paths[0])) return u"The files must be in one folder.";
        if (path_is_folder(p)) return u"That is a folder.";
        bool exists = path_exists(p);
        if (!q->save && (flags & OFN_FILEMUSTEXIST) && !exists) return u"File not found.";
        if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !path_is_folder(path_folder(p)))
            return u"Folder not found.";
        if (q->save && exists && (flags & OFN_OVERWRITEPROMPT)) {
            std::u16string t = path_name(p) + u" already exists.\nDo you want to replace it?";
            if (MessageBoxW(q->ofn->hwndOwner, t.c_str(), q->title.c_str(),
                            MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
                return u"Not replaced.";
        }
        if (!q->save && !exists && (flags & OFN_CREATEPROMPT) && !(flags & OFN_FILEMUSTEXIST)) {
            std::u16string t = path_name(p) + u"\nThis file does not exist.\nDo you want to create it?";
            if (MessageBoxW(q->ofn->hwndOwner, t.c_str(), q->title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                return u"Not created.";
        }
    }
    q->chosen = paths;
    return nullptr;
}

// The answer as written into the caller's buffer; *offset is where the
// (first) name starts.
std::u16string answer_text(uint32_t flags, const std::vector<std::u16string>& paths, uint16_t* offset) {
    std::u16string out;
    if (paths.size() == 1) {
        out = paths[0];
        out += u'\0';
        // a list of one when several could be chosen: ended by a second NUL
        if (flags & OFN_ALLOWMULTISELECT) out += u'\0';
        *offset = uint16_t(paths[0].size() - path_name(paths[0]).size());
    } else {
        out = path_folder(paths[0]);
        out += u'\0';
        *offset = uint16_t(out.size());
        for (const auto& p : paths) {
            out += path_name(p);
            out += u'\0';
        }
        out += u'\0';
    }
    return out;
}

// The chosen paths into the caller's buffer; false when it is too small.
bool write_answer(OPENFILENAMEW* ofn, const std::vector<std::u16string>& paths) {
    uint16_t offset;
    std::u16string out = answer_text(ofn->Flags, paths, &offset), first = path_name(paths[0]);
    if (!ofn->lpstrFile || out.size() > ofn->nMaxFile || out.size() > 0xFFFF) {
        if (ofn->lpstrFile && ofn->nMaxFile >= 1) ofn->lpstrFile[0] = char16_t(out.size() & 0xFFFF);
        if (ofn->lpstrFile && ofn->nMaxFile >= 2) ofn->lpstrFile[1] = char16_t(out.size() >> 16);
        return false;
    }
    std::copy(out.begin(), out.end(), ofn->lpstrFile);
    ofn->nFileOffset = offset;
    size_t dot = first.rfind(u'.');
    ofn->nFileExtension = uint16_t(offset + (dot == std::u16string::npos ? first.size() : dot + 1));
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
        size_t n = std::min<size_t>(first.size(), ofn->nMaxFileTitle - 1);
        std::copy(first.begin(), first.begin() + n, ofn->lpstrFileTitle);
        ofn->lpstrFileTitle[n] = 0;
    }
    return true;
}

// The filter of the first name: the current one when it matches, else the
// first that does; unchanged when none does.
uint32_t filter_of(const std::vector<std::u16string>& filters, uint32_t index, const std::u16string& name) {
    size_t count = filters.size() / 2;
    if (index >= 1 && index <= count && pattern_matches(filters[2 * index - 1], name)) return index;
    for (size_t i = 0; i < count; i++)
        if (pattern_matches(filters[2 * i + 1], name)) return uint32_t(i + 1);
    return index;
}

// The template's extra controls, made while the dialog asks; the focus
// goes back where it was.
struct extra_controls {
    const dialog_template* t = nullptr;
    HWND dialog = 0, had_focus = 0;
    explicit extra_controls(OPENFILENAMEW* ofn) {
        uint32_t want = OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE;
        if (!ofn || (ofn->Flags & want) != want || !ofn->hInstance || !ofn->lpfnHook) return;
        t = static_cast<const dialog_template*>(ofn->hInstance);
        had_focus = GetFocus();
        dialog = CreateDialogIndirectParamW(0, t, ofn->hwndOwner, ofn->lpfnHook, LPARAM(ofn));
    }
    ~extra_controls() {
        if (!dialog) return;
        DestroyWindow(dialog);
        if (had_focus && GetFocus() != had_focus && IsWindow(had_focus)) SetFocus(had_focus);
    }
    // Each check box answered in turn: by the script, else by the user
    // when the user typed the name.
    void offer_boxes(bool by_user, const std::u16string& caption) {
        for (int i = 0; dialog && i < t->count; i++) {
            const dialog_item& it = t->items[i];
            uint32_t kind = it.style & 0xF;
            HWND box = GetDlgItem(dialog, it.id);
            if (!box || !it.class_name || std::u16string(it.class_name) != u"BUTTON" ||
                (kind != BS_CHECKBOX && kind != BS_AUTOCHECKBOX))
                continue;
            bool now = IsDlgButtonChecked(dialog, it.id) == BST_CHECKED, want = now;
            question_asker ask = questions_asker();
            if (!path_take_box_answer(&want) && by_user && ask) {
                std::u16string text;
                for (const char16_t* c = it.text; c && *c; c++)
                    if (*c != u'&') text += *c;
                text += u"?";
                int a = ask(caption.c_str(), text.c_str(), {IDYES, IDNO}, now ? IDYES : IDNO);
                if (a) want = a == IDYES;
            }
            if (want == now) continue;
            if (kind == BS_CHECKBOX) CheckDlgButton(dialog, it.id, want ? BST_CHECKED : BST_UNCHECKED);
            SendMessageW(box, BM_CLICK, 0, 0);
        }
    }
};

// held: the caller's own place for a choice too long for its buffer, taken
// before the shared list and filled instead of it (null: the shared list).
int file_dialog(OPENFILENAMEW* ofn, bool save, kept_choice* held) {
    path_dialog_set_error(0);
    if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEW)) {
        path_dialog_set_error(CDERR_STRUCTSIZE);
        return 0;
    }
    file_request q{ofn, save, {}, {}, {}};
    std::vector<std::u16string> filters = filter_list(ofn->lpstrFilter);
    q.title = ofn->lpstrTitle && *ofn->lpstrTitle ? ofn->lpstrTitle : save ? u"Save As" : u"Open";
    std::u16string initial = text_of(ofn->lpstrInitialDir);
    q.base = initial.empty() ? working_folder() : path_resolve(initial, working_folder());
    std::u16string proposal = ofn->lpstrFile ? text_of(ofn->lpstrFile) : std::u16string();
    file_dialog_record r{save ? "save" : "open", ofn->hwndOwner, q.title, initial, proposal, filters,
                         ofn->nFilterIndex, ofn->Flags, text_of(ofn->lpstrDefExt), false, u"", 0};
    int taken = 0;
    bool again = held && !held->paths.empty();
    if (again) {
        q.chosen = held->paths;
        ofn->nFilterIndex = held->filter_index;
        held->paths.clear();
        taken = 1;
    }
    if (!taken) {
        std::lock_guard<std::mutex> hold(kept_lock);
        for (size_t i = 0; i < kept.size(); i++) {
            if (kept[i].save != save) continue;
            q.chosen = kept[i].paths;
            ofn->nFilterIndex = kept[i].filter_index;
            kept.erase(kept.begin() + long(i));
            taken = 1;
            break;
        }
    }
    if (!taken && popups_suppressed()) {
        path_dialog_record(r);
        return 0;
    }
    // the caller's own retry was answered, boxes and all: its hook does not start over
    extra_controls extra(again ? nullptr : ofn);
    if (!taken) {
        // the proposal is the initial name in the initial folder
        std::u16string shown = proposal.empty() ? q.base + (q.base == u"/" ? u"" : u"/")
                                                : path_resolve(proposal, q.base);
        if (!proposal.empty() && proposal.back() == u'/') shown += u'/';
        bool by_user = false;
        taken = path_ask(q.title.c_str(), u"File name:", &shown, check_file_answer, &q, &by_user);
        if (taken) ofn->nFilterIndex = filter_of(filters, ofn->nFilterIndex, path_name(q.chosen[0]));
        if (taken) extra.offer_boxes(by_user, q.title);
    }
    if (!taken) {
        path_dialog_record(r);
        return 0;
    }
    for (size_t i = 0; i < q.chosen.size(); i++) r.answer += (i ? u" " : u"") + q.chosen[i];
    if (!write_answer(ofn, q.chosen)) {
        std::lock_guard<std::mutex> hold(kept_lock);
        if (held) *held = {save, q.chosen, ofn->nFilterIndex};
        else kept.push_back({save, q.chosen, ofn->nFilterIndex});
        r.error = FNERR_BUFFERTOOSMALL;
        path_dialog_set_error(FNERR_BUFFERTOOSMALL);
        path_dialog_record(r);
        return 0;
    }
    if (!(ofn->Flags & OFN_NOCHANGEDIR)) {
        // the dialog leaves the working folder where the user went
        int moved = chdir(path_utf8(path_folder(q.chosen[0])).c_str());
        (void)moved;
    }
    r.chosen = true;
    path_dialog_record(r);
    return 1;
}

}  // namespace

int GetOpenFileNameW(OPENFILENAMEW* ofn) { return file_dialog(ofn, false, nullptr); }

int GetSaveFileNameW(OPENFILENAMEW* ofn) { return file_dialog(ofn, true, nullptr); }

int file_dialog_whole(OPENFILENAMEW* ofn, bool save, file_buffer_grow grow, void* context) {
    // the choice is held here, never in the shared list: whatever becomes of
    // it, no later dialog is handed it
    kept_choice held{save, {}, 0};
    int chosen = file_dialog(ofn, save, &held);
    if (chosen || held.paths.empty() || !grow) return chosen;
    uint16_t offset;
    size_t needed = answer_text(ofn->Flags, held.paths, &offset).size();
    char16_t* room = needed <= 0xFFFF ? grow(needed, context) : nullptr;
    if (!room) return 0;
    ofn->lpstrFile = room;
    ofn->nMaxFile = uint32_t(needed);
    return file_dialog(ofn, save, &held);
}
