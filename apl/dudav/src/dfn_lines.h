// A dfn typed over several session lines: the text that left a dfn open is
// kept, and the next line read continues it as the dfn's next statement.
#pragma once
#include <cstddef>

// Keeps the line that left a dfn open. With `whole`, the next line read is
// the continuation itself (lines queued behind it, as from a paste);
// otherwise the line is typed back for more (its text to offer is the line
// without its comment, followed by a diamond when a statement ends there)
// and the next line read must begin with that. False when there is no
// memory (nothing is kept).
bool dfn_lines_keep(const char32_t* text, size_t n, bool whole);
// The text to type back for the line kept.
const char32_t* dfn_lines_offered(size_t* n);
void dfn_lines_forget();
// The line last joined to a dfn kept whole was refused: the dfn stays open
// as it was before that line. False when no line was joined to one.
bool dfn_lines_reopen();
// The line that opened the dfn still kept open (without its comment), or
// of the dfn still being skipped, or null when none is.
const char32_t* dfn_lines_opener(size_t* n);
// The statement that opened the innermost dfn the kept text leaves open, up
// to its brace; the opener when that dfn is the outermost.
const char32_t* dfn_lines_inner_opener(size_t* n);
// Joins the line read to the kept text, if any: *text and *n then describe
// the joined line (valid until the next call). A line that does not continue
// the kept text forgets it and stays as it is.
void dfn_lines_join(const char32_t** text, size_t* n);
// Takes a line read after a line kept whole into the kept text when the dfn
// stays open after it and the line is no statement the tokeniser would
// refuse: the line needs no tokenising yet. False when it must be joined.
bool dfn_lines_append(const char32_t* text, size_t n);
// True when the next line read goes on with a line kept whole: it came
// queued behind that line.
bool dfn_lines_kept_whole();
// True when the line last joined continued a dfn: *opener and *n then give
// the line that opened it.
bool dfn_lines_continued(const char32_t** opener, size_t* n);
// The joined line of a dfn was refused: the lines still inside the dfn are
// skipped, up to and with the one that closes it; `opener` is the line that
// opened the dfn.
void dfn_lines_skip_rest(const char32_t* text, size_t n, const char32_t* opener, size_t opener_n);
// True when the text leaves a dfn open (braces in a quote left open do not
// count).
bool dfn_lines_left_open(const char32_t* text, size_t n);
// True when the line read belongs to a refused dfn and is to be skipped;
// *rest is then where the statements after the line's closing brace and
// its diamond begin, or n when there are none.
bool dfn_lines_skipping(const char32_t* text, size_t n, size_t* rest);
