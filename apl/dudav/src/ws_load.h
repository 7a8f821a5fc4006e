// Loading a saved workspace image: reading and checking it apart from the
// active workspace, then putting it in place of the workspace heap.
#pragma once
#include <cstdint>
#include "memregion.h"
#include "pocket.h"

// An image read and checked but not yet installed. Its heap words lie in a
// block of their own, references still against the recorded base.
struct staged_image {
    uint8_t header[40];
    word root[129];
    word* heap;       // words + 1 (the end word); nullptr when none
    // where they lie: pages of their own (kind 3), which a load can take
    // over whole, or a C heap block (kind 1)
    memory_region memory;
    uint64_t words;   // heap words without the end word
    uint64_t base;    // recorded base
    struct staged_section* sections = nullptr;  // externalised data read with it
    uint32_t section_count = 0;
};

// Reads the image that starts at `offset` of the open descriptor (its own
// position is not used) and checks it whole: header, file length, block
// chain, pocket structure, references and counts. `length` is the number of
// bytes that belong to the image, 0 for "to the end of the file". The active
// workspace is not touched. 0, or a status code (-490 not a workspace, -491
// too large, -494/-495/-511 revisions).
// A session image (kind 7) holds only what its session holder reaches.
int workspace_image_stage(int fd, uint64_t offset, uint64_t length, staged_image* out, uint8_t kind = 3 /* a workspace */);
// Whether the image came from the 8-bit edition. Its characters are
// converted when it is staged; its symbol trees are sorted again once it
// lies in the heap (an install and a graft see to that).
bool image_chars_differ(const uint8_t* header);
// Fresh zeroed pages for `words` words and the end word: heap and memory
// set, false when memory runs short.
bool staged_words_alloc(staged_image* s, uint64_t words);
// Frees the staged words.
void workspace_image_discard(staged_image* s);
// Whether the staged pages can be moved whole to the page boundary `to` in
// the workspace heap's committed range.
bool staged_pages_movable(const staged_image* s, const void* to);
// Replaces the workspace heap by the staged image (which is consumed): the
// caller stands at the top level, with no temporaries or frames of its own
// into the heap. keep 0: the state indicator of the image is cut back to its
// base; 1: back to its boundary (suspended functions stay, a pendent one on
// top is suspended); 2: as 1, unless the image holds the place of its ⎕SAVE,
// when it stays as saved for the caller to resume there (true is answered).
bool workspace_image_install(staged_image* s, int keep = 0);
// Stage and install in one: for a program that carries its workspace inside
// its own file (`length` as above). 0 or a status code; on failure the
// workspace is as it was. On success the session runs the image's ⎕LX when
// it next takes over (unless the caller clears latent_pending).
int workspace_load_descriptor(int fd, uint64_t offset, uint64_t length);
// Whether ⎕LX holds something to run (not empty, not all blanks).
bool latent_expression_present();
// True when the image's header names a workspace (first 40 bytes, magic and
// kind 3).
bool image_header_is_workspace(const uint8_t* header);

// ⎕LOAD (Rarg) and [mode] ⎕SAVE (Rarg, optional Larg).
void quad_load();
void quad_save();
// [names] ⎕CY file.
void quad_cy();
// Copies from an image already staged (consumed) the names in the rows of
// the blank-padded character matrix `names` (every name when 0) into the
// namespace `into`, as ⎕CY does; a name that exists there is an error.
void copy_image_names(staged_image* image, word names, word into);
// As copy_image_names, the names picked once the image lies in the heap:
// pick is given the image's root namespace and its GUI object table (0 when
// it has none), both only for the length of the call, and answers a names
// matrix or vector (counted), COPY_PICK_SPACES for every namespace at the
// top of the image's root, or 0 for nothing. The count of names copied.
constexpr word COPY_PICK_SPACES = 1;
uint64_t copy_image_picked(staged_image* image, word into, word (*pick)(pocket* root, word gui_table, void* context),
                           void* context);
// Puts the staged image's blocks into the workspace heap beside what it
// holds (the image is consumed) and answers the image's root-area word
// `keep` (a word index), counted; no namespace of the image stays marked as
// a root or session namespace, and everything else of the image is garbage
// once that value is let go. Signals WS FULL when the heap has no room.
// More words (`more`, n_more of them) may be kept too: their values (counted,
// 0 when none) go to kept_more. each_space, when given, sees every namespace
// of the image before anything can allocate.
word workspace_image_graft(staged_image* s, int keep, const int* more = nullptr, word* kept_more = nullptr,
                           int n_more = 0, void (*each_space)(pocket*) = nullptr);
// )COPY and ⎕CY (the GUI fills them): a namespace of the source image that
// carries an object is marked as another table's, so that neither it nor
// its going can be taken for an object of this workspace; a copied
// namespace that was such an object, with the source's object table.
extern void (*gui_foreign_space_hook)(pocket* ns);
extern void (*gui_copied_space_hook)(pocket* source, pocket* copy, word source_table);
// Takes the value and every pocket it reaches out of the workspace heap as
// an image of their own (the heap is not changed), the value standing in
// root-area word `root_word`: false when memory runs short.
bool workspace_graph_detach(word value, int root_word, staged_image* out);
// A whole workspace image made from a root area (129 words, its counted
// words against the heap) and what it reaches; false when memory runs short
// or the result would not load.
bool workspace_detach_without_si(const word* root, staged_image* out);
// The session namespace and the session's system variables kept across a
// replacement of the heap: taken out before (false when there is nothing
// to keep or no memory), put back into the new heap after.
bool session_keep(staged_image* kept);
void session_restore(staged_image* kept);

// Filled by the native-call code: after a load every ⎕DMX namespace of the
// image is handed to it, so that no diagnostic record outlives the session
// that made it.
extern pocket* (*loaded_dmx_space_hook)(pocket* ns);

// A little-endian number of the given byte count in a file header.
uint64_t image_get_le(const uint8_t* at, int bytes);
// Reads exactly n bytes at the offset: false on a short read or an error.
bool image_read_at(int fd, void* buffer, uint64_t n, uint64_t offset);
