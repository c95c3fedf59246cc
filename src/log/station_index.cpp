// The station index as plain unbalanced search trees: each entry goes down
// from the root to a null link, left of smaller keys, right of equal or
// greater ones. A log in key order makes a tree a chain; walks therefore
// never recurse, and filing loops down a link pointer.
#include "log/station_index.h"

#include <cstring>

#include "log/callsign_order.h"
#include "run/messages.h"
#include "store/pool.h"

IndexNode BandMarker;

void clear_index() { std::memset(run.index, 0, sizeof run.index); }

IndexNode* new_index_node(std::uintptr_t key, std::uintptr_t value) {
    auto* node = static_cast<IndexNode*>(pool_alloc(sizeof(IndexNode)));
    if (node == nullptr) fail_memory();
    node->key = key;
    node->value = value;
    node->left = node->right = nullptr;
    return node;
}

void insert_entry(int band, int slot, std::uintptr_t key, std::uintptr_t value) {
    IndexNode** link = &run.index[band][0];
    if (!has_option(opt::NOLAST)) {
        *link = &BandMarker;
        link = &run.index[band][slot];
    }
    bool by_call = has_option(opt::CALLORDER);
    bool warn = (run.options & (opt::NOWARN | opt::MULTIQSO)) == 0;
    const char* call = reinterpret_cast<const char*>(key);
    while (IndexNode* node = *link) {
        if (by_call) {
            std::int16_t c = compare_calls(call, reinterpret_cast<const char*>(node->key));
            if (c == 0 && warn && call != nullptr) warn_duplicate(call);  // two remark lines: no warning
            link = c < 0 ? &node->left : &node->right;
        } else {
            link = std::uint32_t(key) < std::uint32_t(node->key) ? &node->left : &node->right;
        }
    }
    *link = new_index_node(key, value);
}

// Threads each node's in-order predecessor to it through the predecessor's null right
// link, and undoes the thread on the way back; so no stack is needed at any depth.
void walk_in_order(IndexNode* root, void (*visit)(const IndexNode*, void*), void* context) {
    IndexNode* cur = root;
    while (cur != nullptr) {
        if (cur->left == nullptr) {
            visit(cur, context);
            cur = cur->right;
            continue;
        }
        IndexNode* pre = cur->left;
        while (pre->right != nullptr && pre->right != cur) pre = pre->right;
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
