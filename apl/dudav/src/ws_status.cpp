// The session texts of the workspace status codes, used as they stand.
#include "ws_status.h"

// Turns a negative workspace status code into the session's wording by position alone: the table
// holds one text per code, in descending order from -471, and the lookup below negates the code to
// find its row. No row carries its own code, so inserting, removing or swapping a text changes the
// message of other codes without a compile error. Neighbouring literals with no comma between them
// form one entry, and the spaces and newlines at the ends of some texts are part of what is
// returned.
const char16_t* const workspace_status_texts[43] = {
    u"Cannot perform operation with windows open.",
    u"Cannot perform operation with variables shared.",
    u"Cannot perform operation with connection to external object in session namespace.",
    u"Cannot perform operation from within session namespace.",
    u"Cannot perform operation with session namespace in the state indicator.",
    u"Cannot perform operation with OLE clients attached.",
    u"Cannot perform operation with threads running.",
    u"Cannot perform operation with mapped files present.",
    u"Cannot perform operation when # is referenced by session namespace.",
    u"Cannot perform operation when session namespace is referenced by #.",
    u"Cannot perform operation with calls to or from external functions or certain callbacks.",
    u"Cannot perform operation with pendent compiled functions.",
    u"Cannot perform operation with external workspace.",
    u"Can't save over non-workspace.",
    u"You would overwrite a file which is not a WS or a SESSION.",
    u"Can't save - file could not be created.",
    u"Can't save - limit of open files already reached",
    u"Can't save - write failed (disk full?).",
    u"ws not found.",
    u" is not a ws.",
    u"ws too large.",
    u"Can't load with connection to shared or external variable in session object.",
    u"insufficient resources.",
    u"this WS requires a later version of the interpreter.",
    u"cannot load plenvoy edition workspaces.",
    u"Only workspaces saved with version 10.1 or greater\ncan be loaded into Tavrel APL-64",
    u"Only rirorezs/dumps from the same architecture can be loaded.",
    u"Can't load this old a MORVANE workspace into a UNICODE interpreter\n)LOAD and )SAVE the workspace with a "
    u"version 7.0 or later interpreter.",
    u"Can't load this old a 32bit workspace into a 64bit interpreter\n)LOAD and )SAVE the workspace with a version "
    u"7.0 or later interpreter.",
    u"Can't save whilst ⎕DM contains references to session namespace",
    u"Can't load this old a workspace\n)LOAD and )SAVE the workspace with a version 6.2 or 6.3 interpreter.",
    u"Can't load this workspace it has an SI with very old pendent code.\n)COPY the workspace instead.",
    u"In post-mortem mode workspace must be compatible with APL version.\n",
    u"Cannot attempt to load a new workspace over a post-mortem workspace.\n",
    u"Workspace cannot be saved in post-mortem mode.\n",
    u"External workspace must not already exist.\n",
    u"This pre-version 7 workspace has the wrong byte order for this machine\n)LOAD and )SAVE the workspace on an "
    u"appropriate machine.",
    u"Workspace cannot be loaded",
    u"not found ",
    u"not copied ",
    u"Cannot load workspaces that are earlier than version 11.0",
    u"Workspace references externalised data",
    u"64-bit version is needed to load this workspace",
};

// The result points at a string literal, so it stays valid for the whole run and is not to be
// freed; test it for nullptr before use.
const char16_t* workspace_status_text(int code) {
    // Codes are negative, so WS_STATUS_FIRST is the upper bound: 0, -470 and a positive 477 fail
    // the first test, -514 the second.
    if (code > WS_STATUS_FIRST || code < WS_STATUS_LAST) return nullptr;
    // For WS_NOT_A_WS, -(-490) - 471 gives row 19, " is not a ws."; -513 gives 42, the last row.
    // The 471 must stay equal to -WS_STATUS_FIRST.
    return workspace_status_texts[-code - 471];
}
