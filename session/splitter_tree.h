// Splitter hosts: a window's client area divided between pane windows by
// movable bars, as a binary tree of nodes hung on the host window.
#pragma once
#include <cstdint>
#include "../gui/splitter_service.h"

struct splitter_node {
    splitter_node* parent;
    splitter_node* first;    // left or upper part
    splitter_node* second;   // right or lower part
    HWND pane;               // a leaf's window; the root's is the host
    HWND bar;                // an inner node's bar window
    int32_t thickness;       // -1 three pixels, -2 the system frame width
    int32_t position;        // from the far edge under SPF_FROM_FAR
    uint32_t flags;
    uint32_t colour;
    int32_t id;
    int32_t minimum, maximum;   // of this node's extent along the parent's split
    int32_t saved;
    splitter_node* pushed_far;
    splitter_node* pushed_near;
    uint32_t collapse_memory;   // low half before a collapse to the minimum, high half to the maximum
};

struct splitter_host_record {
    splitter_node* root;
    RECT window;      // screen, as last seen when not minimised
    bool minimised;
};

// Per-window data slots of hosts and bars.
enum : int32_t { SPLIT_SLOT_NODE = 16, SPLIT_SLOT_HOST = 17, SPLIT_SLOT_OLD_PROC = 19 };

constexpr int32_t SPLIT_NO_MAXIMUM = 0x70000000;

// Whether the window already was a host.
bool attach_window_data(HWND host);
void splitter_host_detach(HWND host);
splitter_host_record* splitter_host_of(HWND host);
splitter_node* splitter_root(HWND host);
splitter_node* splitter_node_of_bar(HWND bar);
HWND splitter_host_of_node(const splitter_node* node);

int splitter_thickness(const splitter_node* node);   // in pixels
int splitter_minimum(const splitter_node* node);
int splitter_maximum(const splitter_node* node);
void splitter_node_rect(const splitter_node* node, RECT* out);   // host client coordinates
int splitter_effective_position(const splitter_node* node);
void splitter_bar_rect(const splitter_node* node, RECT* out);
splitter_node* splitter_leaf_of_pane(splitter_node* root, HWND pane);

// The new bar window, or null.
HWND splitter_insert(HWND host, const splitter_insert_request* request);
bool splitter_remove_pane(HWND host, HWND pane);
bool splitter_remove_leaf(HWND host, splitter_node* leaf);
void splitter_layout(HWND host);
// The layout after the host changed size, bars counted from the far edge pushing their neighbours.
void splitter_resize_pass(HWND host);
void splitter_layout_subtree(splitter_node* node);
// A requested near edge: mode 0 final, 1 live, 2 pushed; clearing some flags first.
void splitter_move(splitter_node* node, int near_edge, int mode, uint32_t clear);
// Straight to a position (no limits), parallel bars pushed.
void splitter_set_position(splitter_node* node, int position);
// 128 to the minimum, 256 to the maximum, 0 back.
void splitter_set_collapse(HWND bar, int mode);
int splitter_node_count(const splitter_node* node);
int splitter_bar_count(const splitter_node* node);
void splitter_free_subtree(splitter_node* node);
HWND splitter_make_bar(HWND host, splitter_node* node);

// The saved layout: the block's length in bytes (0 when the tree has one
// node), written into out when it is large enough.
uint64_t splitter_layout_save(HWND host, uint8_t* out, uint64_t room);
// Whether a block read from outside describes one sound tree that fits the host.
bool splitter_layout_valid(const uint8_t* block, uint64_t length);
bool splitter_layout_restore(HWND host, const uint8_t* block, uint64_t length);
bool splitter_layout_rekey(uint8_t* block, uint64_t length, int64_t old_key, int64_t new_key);
// A pane window for a docker key met in a restored layout (the docking layer fills it).
extern HWND (*splitter_dock_create)(HWND host, int64_t key, const RECT* place, int flags);

bool splitter_drop_target(HWND host, HWND dragged, splitter_drop_record* record);
const char16_t* dock_side_name(int side);

void splitter_install();
