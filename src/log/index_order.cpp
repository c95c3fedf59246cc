// Putting the index in order. Every tree arrives as a chain in log order and
// leaves as a chain in the order its search tree would have: the stable sort
// of its entries, as long as the order is a total preorder on its keys.
//
// Time keys and the NOASCII order reduce to integers and are sorted by a
// stable radix sort of the chain itself, which needs no memory per entry. The
// text orders are sorted through an array of 8-byte prefixes, the full
// comparison breaking ties. NOASCII is a total preorder only while the suffix
// ranks of a tree lie within 32767 of each other (lower-case and 8-bit
// suffixes can wrap past that); such a tree is built as the search tree itself.
#include <algorithm>
#include <cstdlib>

#include "log/callsign_order.h"
#include "log/station_index.h"
#include "run/messages.h"

/* ==== integer keys: a stable radix sort of the chain ==== */

// Each node's key sits in its `left` link while the tree is ordered.
static std::uint64_t key_in(const IndexNode* n) { return reinterpret_cast<std::uintptr_t>(n->left); }

struct Chain {
    IndexNode *head, *tail;
};

// A most-significant-digit radix sort of a chain whose keys lie in [low, low + span]:
// the nodes go to buckets by their top digit, each in log order, and each bucket is
// sorted in turn by the digits below. The chain is read in memory order on the first
// level, which is where a large log spends its time. Each level takes at least 7 bits
// off the span, so the recursion is at most 10 levels deep, whatever the log.
static constexpr int MaxLevels = 10;
static constexpr int MaxDigitBits = 16;
static constexpr int SmallChain = 32;  // sorted by insertion

struct Level {
    IndexNode* first[1 << MaxDigitBits];
    IndexNode* last[1 << MaxDigitBits];
    std::uint32_t count[1 << MaxDigitBits];
};
static Level* levels[MaxLevels];

static int bit_length(std::uint64_t v) {
    int n = 0;
    for (; v != 0; v >>= 1) ++n;
    return n;
}

// Each sorted piece clears the keys out of its nodes' `left` links while they are at hand,
// so that the finished chain is a plain tree again.
static Chain finish(Chain c) {
    for (IndexNode* n = c.head; n != nullptr; n = n->right) n->left = nullptr;
    return c;
}

static Chain insertion_sort(IndexNode* head) {
    Chain out{nullptr, nullptr};
    while (head != nullptr) {
        IndexNode* n = head;
        head = head->right;
        n->right = nullptr;
        if (out.head == nullptr || key_in(out.tail) <= key_in(n)) {  // equal keys: behind, in log order
            if (out.head == nullptr)
                out.head = n;
            else
                out.tail->right = n;
            out.tail = n;
            continue;
        }
        IndexNode** link = &out.head;
        while (key_in(*link) <= key_in(n)) link = &(*link)->right;
        n->right = *link;
        *link = n;
    }
    return finish(out);
}

static Chain radix_sort(IndexNode* head, std::uint32_t count, std::uint64_t low, std::uint64_t span,
                        int depth) {
    if (depth == 0 && (count <= SmallChain || span == 0)) {
        for (IndexNode* n = head; n != nullptr; n = n->right)
            n->left = reinterpret_cast<IndexNode*>(std::uintptr_t(integer_key(n->key)));
    }
    if (span == 0) {  // one key: the chain is in log order, which is the order
        IndexNode* tail = head;
        for (head->left = nullptr; tail->right != nullptr; tail = tail->right) tail->right->left = nullptr;
        return {head, tail};
    }
    if (count <= SmallChain || depth == MaxLevels) return insertion_sort(head);
    int digit = std::min(MaxDigitBits, std::max(7, bit_length(count)));
    int shift = std::max(0, bit_length(span) - digit);
    std::uint32_t buckets = std::uint32_t(span >> shift) + 1;
    if (levels[depth] == nullptr) {
        levels[depth] = static_cast<Level*>(std::malloc(sizeof(Level)));
        if (levels[depth] == nullptr) fail_memory();
    }
    Level* lv = levels[depth];
    std::fill(lv->first, lv->first + buckets, nullptr);
    std::fill(lv->count, lv->count + buckets, 0u);
    for (IndexNode* n = head; n != nullptr; n = n->right) {
        if (depth == 0)
            n->left = reinterpret_cast<IndexNode*>(std::uintptr_t(integer_key(n->key)));  // first touch
        std::uint32_t d = std::uint32_t((key_in(n) - low) >> shift);
        if (lv->first[d] == nullptr)
            lv->first[d] = n;
        else
            lv->last[d]->right = n;
        lv->last[d] = n;
        ++lv->count[d];
    }
    Chain out{nullptr, nullptr};
    std::uint64_t width = (std::uint64_t(1) << shift) - 1;
    for (std::uint32_t d = 0; d < buckets; ++d) {
        if (lv->first[d] == nullptr) continue;
        lv->last[d]->right = nullptr;
        std::uint64_t sub_low = low + (std::uint64_t(d) << shift);
        Chain part =
            radix_sort(lv->first[d], lv->count[d], sub_low, std::min(width, low + span - sub_low), depth + 1);
        if (out.head == nullptr)
            out.head = part.head;
        else
            out.tail->right = part.head;
        out.tail = part.tail;
    }
    return out;
}

// Rebuilds the chain at `root` as the search tree itself, in log order, without warnings
// (they were given when the entries were filed).
static void build_search_tree(IndexNode** root) {
    IndexNode* n = *root;
    *root = nullptr;
    while (n != nullptr) {
        IndexNode* next = n->right;
        n->left = n->right = nullptr;
        file_in_tree(root, n, false);
        n = next;
    }
}

static void order_by_integer(IndexNode** root, const TreeStats* st) {
    if (has_option(opt::CALLORDER) && st->high_suffix - st->low_suffix > 32767) {
        build_search_tree(root);
        return;
    }
    if (!st->unsorted) {                              // a log already in this tree's order
        if (warnings_on()) finish({*root, nullptr});  // repeat counts sit in `left`
        return;
    }
    *root = radix_sort(*root, st->count, st->low, st->high - st->low, 0).head;
}

/* ==== text keys: an array sort ==== */

struct TextEntry {
    std::uint64_t prefix;
    IndexNode* node;
};

static void order_by_text(IndexNode** root) {
    std::size_t count = 0;
    for (IndexNode* n = *root; n != nullptr; n = n->right) ++count;
    auto* entries = static_cast<TextEntry*>(std::malloc(count * sizeof(TextEntry)));
    if (entries == nullptr) fail_memory();
    bool from_right = has_option(opt::CALLRIGHT);
    std::size_t i = 0;
    for (IndexNode* n = *root; n != nullptr; n = n->right)
        entries[i++] = {text_order_prefix(reinterpret_cast<const char*>(n->key), from_right), n};
    auto before = [](const TextEntry& a, const TextEntry& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return compare_calls(reinterpret_cast<const char*>(a.node->key),
                             reinterpret_cast<const char*>(b.node->key)) < 0;
    };
    if (!std::is_sorted(entries, entries + count, before)) std::stable_sort(entries, entries + count, before);
    IndexNode** link = root;
    for (i = 0; i < count; ++i) {
        *link = entries[i].node;
        entries[i].node->left = nullptr;
        link = &entries[i].node->right;
    }
    *link = nullptr;
    std::free(entries);
}

void order_index() {
    if (reference_index) return;
    bool by_text = has_option(opt::CALLORDER) && !has_option(opt::NOASCII);
    int first = has_option(opt::NOLAST) ? 0 : 1, last = has_option(opt::NOLAST) ? 0 : SlotCount - 1;
    for (int band = 0; band < BandCount; ++band)
        for (int slot = first; slot <= last; ++slot) {
            IndexNode** root = &run.index[band][slot];
            if (*root == nullptr) continue;
            if (by_text)
                order_by_text(root);
            else
                order_by_integer(root, tree_stats(band, slot));
        }
}
