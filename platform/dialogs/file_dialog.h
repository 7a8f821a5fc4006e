// The common file dialogs (open and save) without a display. A dialog is
// answered by the next scripted answer (file_dialog_script, then the run's
// dialog script), else on the terminal session's question row when one runs
// (the caption and a proposal are shown; typing replaces the proposal, Enter
// accepts, Escape cancels), else it is cancelled at once: a script run never
// waits. With pop-ups suppressed every dialog is cancelled.
//
// Paths are Linux paths: "/" separates, a folder answer ends with "/". A
// name typed without a folder is taken in the initial folder (lpstrInitialDir,
// else the working folder). Several names may be typed quoted and separated
// by blanks ("a.txt" "b.txt") when OFN_ALLOWMULTISELECT is given.
//
// With OFN_ENABLEHOOK and OFN_ENABLETEMPLATEHANDLE, hInstance is a
// dialog_template of extra controls: its dialog is made with the hook as
// its procedure (WM_INITDIALOG's lparam the OPENFILENAMEW) while the dialog
// asks. Once a name is chosen its check boxes are offered in turn: a
// scripted "[x]" or "[ ]" after the name, else, when the name was typed on
// the terminal, a Yes/No question on the question row. A box answered other
// than it stands is clicked, so the hook sees BN_CLICKED as from a mouse.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef uintptr_t HWND;

constexpr uint32_t OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_NOCHANGEDIR = 0x8,
                   OFN_SHOWHELP = 0x10, OFN_ENABLEHOOK = 0x20, OFN_ENABLETEMPLATE = 0x40,
                   OFN_ENABLETEMPLATEHANDLE = 0x80, OFN_NOVALIDATE = 0x100,
                   OFN_ALLOWMULTISELECT = 0x200, OFN_EXTENSIONDIFFERENT = 0x400, OFN_PATHMUSTEXIST = 0x800,
                   OFN_FILEMUSTEXIST = 0x1000, OFN_CREATEPROMPT = 0x2000, OFN_SHAREAWARE = 0x4000,
                   OFN_NOREADONLYRETURN = 0x8000, OFN_NOTESTFILECREATE = 0x10000, OFN_NONETWORKBUTTON = 0x20000,
                   OFN_NOLONGNAMES = 0x40000, OFN_EXPLORER = 0x80000, OFN_NODEREFERENCELINKS = 0x100000,
                   OFN_LONGNAMES = 0x200000, OFN_ENABLESIZING = 0x800000, OFN_DONTADDTORECENT = 0x2000000,
                   OFN_FORCESHOWHIDDEN = 0x10000000;

// CommDlgExtendedError's answers.
constexpr uint32_t CDERR_STRUCTSIZE = 0x1, CDERR_INITIALIZATION = 0x2, FNERR_INVALIDFILENAME = 0x3002,
                   FNERR_BUFFERTOOSMALL = 0x3003;

typedef intptr_t (*LPOFNHOOKPROC)(HWND, unsigned, uintptr_t, intptr_t);

struct OPENFILENAMEW {
    uint32_t lStructSize;               // sizeof(OPENFILENAMEW)
    HWND hwndOwner;
    void* hInstance;
    const char16_t* lpstrFilter;        // description NUL pattern NUL ... NUL; patterns "*.a;*.b"
    char16_t* lpstrCustomFilter;        // not used
    uint32_t nMaxCustFilter;
    uint32_t nFilterIndex;              // 1-based; set to the filter of the chosen name
    char16_t* lpstrFile;                // in: the proposed name; out: the answer (below)
    uint32_t nMaxFile;                  // units of lpstrFile
    char16_t* lpstrFileTitle;           // out: the first chosen name without folder (may be null)
    uint32_t nMaxFileTitle;
    const char16_t* lpstrInitialDir;
    const char16_t* lpstrTitle;         // null: "Open" or "Save As"
    uint32_t Flags;
    uint16_t nFileOffset;               // out: where the (first) name starts in lpstrFile
    uint16_t nFileExtension;            // out: where its extension starts (its end when none)
    const char16_t* lpstrDefExt;        // added, after a ".", to a chosen name that has no extension
    intptr_t lCustData;
    LPOFNHOOKPROC lpfnHook;
    const char16_t* lpTemplateName;
    void* pvReserved;
    uint32_t dwReserved;
    uint32_t FlagsEx;
};

// Non-zero when a name was chosen. lpstrFile then holds the path, NUL; with
// OFN_ALLOWMULTISELECT one more NUL, and with several names the folder, NUL,
// each name, NUL, and one more NUL. Zero when cancelled or failed: CommDlgExtendedError says
// which (0 for a cancel). A choice longer than nMaxFile fails with
// FNERR_BUFFERTOOSMALL, the units needed in lpstrFile[0] (low) and
// lpstrFile[1] (high), and is kept: the caller's next call of the same kind
// answers it at once, so a retry with a larger buffer loses nothing.
// Open checks: OFN_FILEMUSTEXIST (the file exists), OFN_PATHMUSTEXIST (its
// folder exists); save: OFN_OVERWRITEPROMPT asks before an existing file is
// taken, and a save never needs the file to exist. A rejected answer is
// asked again (a scripted one takes the next answer).
int GetOpenFileNameW(OPENFILENAMEW* ofn);
int GetSaveFileNameW(OPENFILENAMEW* ofn);
// GetOpenFileNameW (save false) or GetSaveFileNameW for a caller whose
// buffer can grow: a choice too long for lpstrFile is read again into
// grow(units, context), a buffer of at least those units (null when none can
// be had), which then is lpstrFile with nMaxFile those units. The choice is
// never kept for another call: one that still does not fit fails with
// FNERR_BUFFERTOOSMALL and is let go.
typedef char16_t* (*file_buffer_grow)(size_t units, void* context);
int file_dialog_whole(OPENFILENAMEW* ofn, bool save, file_buffer_grow grow, void* context);
// The failure of the last dialog of this thread (file or folder dialog).
uint32_t CommDlgExtendedError();

// Whoever types a path for the dialogs (the terminal session installs its
// question row): 1 with the path typed in *path (which holds the proposal on
// entry), 0 cancelled. An answer the dialog rejects is asked again with the
// reason before the prompt.
typedef int (*path_asker)(const char16_t* caption, const char16_t* prompt, std::u16string* path);
void file_dialogs_set_asker(path_asker asker);
path_asker file_dialogs_asker();

// ---- tests ----
// Answers for the next dialogs (file or folder), in turn, before the run's
// dialog script: a path, several quoted paths, or "" to cancel.
void file_dialog_script(const std::vector<std::u16string>& answers);
bool file_dialog_script_pending();
struct file_dialog_record {
    std::string kind;                    // "open", "save", "folder"
    HWND owner;
    std::u16string title, initial_dir, proposal;
    std::vector<std::u16string> filters; // description, pattern, description, ...
    uint32_t filter_index, flags;
    std::u16string def_ext;
    bool chosen;                         // false: cancelled or failed
    std::u16string answer;               // the chosen path(s), folder first for several
    uint32_t error;
};
const std::vector<file_dialog_record>& file_dialog_transcript();
void file_dialog_reset();
