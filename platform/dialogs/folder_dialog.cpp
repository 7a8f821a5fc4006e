// The folder browser: item lists as paths, the root, and the checks of an
// answer against the browse flags.
#include "folder_dialog.h"

#include <cstring>

#include "../com/com_types.h"
#include "path_answers.h"
#include "popups.h"

struct ITEMIDLIST {
    char16_t path[1];  // the path, NUL-terminated, allocated to its length
};

namespace {

constexpr long S_OK_CODE = 0, E_INVALIDARG_CODE = 0x80070057L, E_FAIL_CODE = 0x80004005L;

PIDLIST_ABSOLUTE make_list(const std::u16string& path) {
    void* p = CoTaskMemAlloc((path.size() + 1) * sizeof(char16_t));
    if (!p) return nullptr;
    memcpy(p, path.c_str(), (path.size() + 1) * sizeof(char16_t));
    return static_cast<PIDLIST_ABSOLUTE>(p);
}

std::u16string path_of(PCIDLIST_ABSOLUTE pidl) { return pidl ? std::u16string(pidl->path) : std::u16string(); }

struct browse_request {
    uint32_t flags;
    std::u16string root, chosen;
};

bool under(const std::u16string& path, const std::u16string& root) {
    if (root.empty() || root == u"/") return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == u'/');
}

const char16_t* check_folder_answer(const std::u16string& answer, void* context) {
    browse_request* q = static_cast<browse_request*>(context);
    std::u16string p = path_resolve(answer, q->root);
    if (!under(p, q->root)) return u"Not under the starting folder.";
    if (!path_exists(p)) return u"Not found.";
    if (!path_is_folder(p) && !(q->flags & BIF_BROWSEINCLUDEFILES)) return u"Not a folder.";
    q->chosen = p;
    return nullptr;
}

}  // namespace

PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* bi) {
    path_dialog_set_error(0);
    if (!bi) return nullptr;
    browse_request q{bi->ulFlags, bi->pidlRoot ? path_of(bi->pidlRoot) : std::u16string(), u""};
    std::u16string prompt = bi->lpszTitle && *bi->lpszTitle ? bi->lpszTitle : u"Folder:";
    file_dialog_record r{"folder", bi->hwndOwner, prompt, q.root, u"", {}, 0, bi->ulFlags, u"", false, u"", 0};
    // no network or printer roots here
    if ((bi->ulFlags & (BIF_BROWSEFORCOMPUTER | BIF_BROWSEFORPRINTER)) || popups_suppressed()) {
        path_dialog_record(r);
        return nullptr;
    }
    std::u16string base = q.root.empty() ? working_folder() : q.root;
    std::u16string shown = base == u"/" ? base : base + u"/";
    r.proposal = shown;
    if (!path_ask(u"Browse For Folder", prompt.c_str(), &shown, check_folder_answer, &q)) {
        path_dialog_record(r);
        return nullptr;
    }
    PIDLIST_ABSOLUTE out = make_list(q.chosen);
    if (bi->pszDisplayName) {
        std::u16string name = q.chosen == u"/" ? q.chosen : path_name(q.chosen);
        size_t n = std::min<size_t>(name.size(), MAX_PATH_UNITS - 1);
        std::copy(name.begin(), name.begin() + long(n), bi->pszDisplayName);
        bi->pszDisplayName[n] = 0;
    }
    r.chosen = out != nullptr;
    r.answer = q.chosen;
    path_dialog_record(r);
    return out;
}

int SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, char16_t* path) {
    if (!pidl || !path) return 0;
    std::u16string p = path_of(pidl);
    if (p.empty() || p.size() >= size_t(MAX_PATH_UNITS)) {
        path[0] = 0;
        return 0;
    }
    std::copy(p.begin(), p.end(), path);
    path[p.size()] = 0;
    return 1;
}

long SHParseDisplayName(const char16_t* name, PIDLIST_ABSOLUTE* out) {
    if (!out) return E_INVALIDARG_CODE;
    *out = nullptr;
    if (!name || name[0] != u'/') return E_INVALIDARG_CODE;
    *out = make_list(path_resolve(name, u"/"));
    return *out ? S_OK_CODE : E_FAIL_CODE;
}

long SHGetFolderLocation(HWND, int csidl, PIDLIST_ABSOLUTE* out) {
    if (!out) return E_INVALIDARG_CODE;
    *out = nullptr;
    if (csidl != CSIDL_DESKTOP && csidl != CSIDL_PERSONAL) return E_FAIL_CODE;
    *out = make_list(home_folder());
    return *out ? S_OK_CODE : E_FAIL_CODE;
}

void ILFree(PIDLIST_ABSOLUTE pidl) { CoTaskMemFree(pidl); }
