// The clipboard of this process: formats with global memory blocks, owners,
// registered formats, delayed rendering, text in either width made from the
// other on request, and change notices to listening windows.
#pragma once
#include <cstddef>
#include <cstdint>

#include "../globalmem/globalmem.h"
#include "../windows/winapi.h"

constexpr unsigned CF_TEXT = 1, CF_BITMAP = 2, CF_UNICODETEXT = 13;

int OpenClipboard(HWND w);  // 0 when another window has it open
int CloseClipboard();
int EmptyClipboard();       // the opener becomes the owner
// The clipboard takes the block; a null block promises the format, which
// the owner then renders on WM_RENDERFORMAT. Answers the block (or 1 for a
// promise), 0 when the clipboard is not open or not being rendered.
HGLOBAL SetClipboardData(unsigned format, HGLOBAL data);
HGLOBAL GetClipboardData(unsigned format);
int IsClipboardFormatAvailable(unsigned format);
unsigned EnumClipboardFormats(unsigned format);  // 0 starts; 0 at the end
int CountClipboardFormats();
unsigned RegisterClipboardFormatW(const char16_t* name);
int GetClipboardFormatNameW(unsigned format, char16_t* buffer, int size);
HWND GetClipboardOwner();
uint32_t GetClipboardSequenceNumber();
int AddClipboardFormatListener(HWND w);

// Tests: empty everything without messages.
void clipboard_reset();
