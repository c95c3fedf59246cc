// An open-addressing hash of the first entry of each class of equal callsigns
// in each tree: 8 bytes a slot, since the count and the tree live in that
// entry's own `left` link (unused until the index is ordered). Classes are
// equal texts in the text orders and equal prefix and suffix ranks under
// NOASCII, which is what compare_calls counts as 0.
#include "log/repeat_table.h"

#include <cstdlib>
#include <cstring>

#include "log/callsign_order.h"
#include "run/messages.h"

static_assert(sizeof(std::uintptr_t) >= 8, "a tree number and a count share one link");

static IndexNode** slots;     // null: free
static std::size_t capacity;  // a power of two, or 0
static std::size_t used;

static std::uintptr_t tree_of(const IndexNode* n) { return reinterpret_cast<std::uintptr_t>(n->left) >> 32; }
static std::uint32_t count_of(const IndexNode* n) {
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(n->left));
}
static void set_left(IndexNode* n, std::uintptr_t tree, std::uint32_t count) {
    n->left = reinterpret_cast<IndexNode*>(tree << 32 | count);
}

static const char* key_of(const IndexNode* n) { return reinterpret_cast<const char*>(n->key); }

static std::uint64_t hash_of(std::uintptr_t tree, const char* call) {
    std::uint64_t h = 0x9E3779B97F4A7C15u ^ tree;
    if (has_option(opt::NOASCII)) {
        h ^= noascii_class(call);
    } else {
        for (const char* p = call; *p != '\0'; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 0x100000001B3u;
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9u;
    return h ^ (h >> 32);
}

static bool same_class(const char* a, const char* b) {
    if (has_option(opt::NOASCII)) return noascii_class(a) == noascii_class(b);
    return std::strcmp(a, b) == 0;
}

static void grow() {
    std::size_t bigger = capacity == 0 ? 1024 : capacity * 2;
    auto* fresh = static_cast<IndexNode**>(std::calloc(bigger, sizeof(IndexNode*)));
    if (fresh == nullptr) fail_memory();
    for (std::size_t i = 0; i < capacity; ++i) {
        IndexNode* n = slots[i];
        if (n == nullptr) continue;
        std::size_t at = hash_of(tree_of(n), key_of(n)) & (bigger - 1);
        while (fresh[at] != nullptr) at = (at + 1) & (bigger - 1);
        fresh[at] = n;
    }
    std::free(slots);
    slots = fresh;
    capacity = bigger;
}

void clear_repeats() {
    std::free(slots);
    slots = nullptr;
    capacity = used = 0;
}

std::uint32_t count_repeats(int tree, IndexNode* node) {
    if ((used + 1) * 4 > capacity * 3) grow();
    const char* call = key_of(node);
    std::uintptr_t t = std::uintptr_t(tree);
    std::size_t at = hash_of(t, call) & (capacity - 1);
    for (; slots[at] != nullptr; at = (at + 1) & (capacity - 1)) {
        IndexNode* first = slots[at];
        if (tree_of(first) == t && same_class(key_of(first), call)) {
            std::uint32_t earlier = count_of(first);
            set_left(first, t, earlier + 1);
            return earlier;
        }
    }
    slots[at] = node;
    ++used;
    set_left(node, t, 1);
    return 0;
}
