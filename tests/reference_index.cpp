/*
 * Keeps the station index as plain binary search trees and plugs them into index_ops, so code that
 * calls through that table uses them unchanged. An insertion picks the root for its band and slot,
 * walks down and hangs the new node on the first null link. Nothing is sorted afterwards, so the
 * ordering step is empty, and a walk reads the same trees from index_state.
 */
#include "reference_index.h"

#include "index/callsign_order.h"
#include "index/index_state.h"
#include "messages/messages.h"
#include "run/run_state.h"
#include "store/pool.h"
#include "store/text_store.h"

static IndexNode** reference_root(int band, int slot) {
    if (has_option(opt::NOLAST)) return &index_state.roots[band][0];
    // Slot 0 holds only a marker here, set again at each insertion; the entry goes under its own
    // slot.
    index_state.roots[band][0] = &BandMarker;
    return &index_state.roots[band][slot];
}

void reference_insert_entry(int band, int slot, std::uintptr_t key, std::uintptr_t value) {
    auto* node = static_cast<IndexNode*>(pool_alloc(sizeof(IndexNode)));
    if (node == nullptr) fail_memory();
    *node = IndexNode{key, value, nullptr, nullptr};
    bool warn = has_option(opt::CALLORDER) && (run.options & (opt::NOWARN | opt::MULTIQSO)) == 0 && key != 0;
    KeyRoom room, at_room;
    const char* call = key_text(key, &room);
    IndexNode** link = reference_root(band, slot);
    while (IndexNode* at = *link) {
        if (has_option(opt::CALLORDER)) {
            std::int16_t c = compare_calls(call, key_text(at->key, &at_room));
            if (c == 0 && warn) warn_duplicate(call);
            link = c < 0 ? &at->left : &at->right;
        } else {
            // Only the low 32 bits of the keys are compared, and a tie goes right, which keeps
            // equal keys in filing order.
            link = std::uint32_t(key) < std::uint32_t(at->key) ? &at->left : &at->right;
        }
    }
    *link = node;
}

// Threads each node's in-order predecessor to it through the predecessor's null right
// link, and undoes the thread on the way back.
void reference_walk(IndexNode* root, IndexVisit visit, void* context) {
    IndexNode* cur = root;
    while (cur != nullptr) {
        if (cur->left == nullptr) {
            visit(cur, context);
            cur = cur->right;
            continue;
        }
        IndexNode* pre = cur->left;
        while (pre->right != nullptr && pre->right != cur) pre = pre->right;
        // A null link means cur is met for the first time; a link back to cur means its left side
        // is done.
        if (pre->right == nullptr) {
            pre->right = cur;
            cur = cur->left;
        } else {
            pre->right = nullptr;
            visit(cur, context);
            cur = cur->right;
        }
    }
}

static void reference_order() {}

static void reference_walk_tree(int band, int slot, IndexVisit visit, void* context) {
    reference_walk(index_state.roots[band][slot], visit, context);
}

void install_reference_index() { index_ops = {reference_insert_entry, reference_order, reference_walk_tree}; }
