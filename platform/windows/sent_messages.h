// The records of messages sent between threads, and what settles those whose
// waiting frame a long jump left (messages.cpp and sent_messages.cpp).
#pragma once
#include <atomic>
#include <cstdint>

#include "winapi.h"

// On the heap, held by the sender and by the receiver: either may be left by
// a long jump (an APL error in a window procedure) while the other still
// reads it.
struct sent_message {
    HWND w;
    unsigned msg;
    WPARAM wp;
    LPARAM lp;
    uint64_t to = 0;   // the receiving thread
    LRESULT result = 0;
    int done = -1;  // eventfd posted when the answer is there
    std::atomic<int> shares{2};
};

// One share given up; the last closes the descriptor and frees the record.
void sent_release(sent_message* s);
// The receiver's answer: kept, the sender woken, the receiver's share given up.
void sent_answer(sent_message* s, LRESULT r);
// The record awaited (a send) or served from the frame at frame.
void sent_track(sent_message* s, uintptr_t frame, bool serving);
// Settles the records of frames at or below here: frames that are gone.
void sent_settle_gone(uintptr_t here);
// Back in the frame that tracked s: what was tracked above it is gone, and s
// is tracked no more.
void sent_settle_above(sent_message* s);
// Takes s off its receiver's queue (messages.cpp); false when it is not there.
bool sent_withdraw_queued(sent_message* s);
