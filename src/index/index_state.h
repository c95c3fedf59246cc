// The station index's part of the run: its trees' roots, and what filing, the
// counting of repeats and the ordering keep from one call to the next. One
// record of the index's own, so that a fresh run starts from zero by one
// assignment. The reports read the roots and say what their walk reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "index/station_index.h"
#include "messages/options.h"

/// What filing learnt of a tree's keys in the orders that reduce to integers: enough to
/// see that a tree is already in order, and the range its keys span.
struct TreeStats {
    std::uint32_t count;            // in every order
    bool unsorted;                  // some key was smaller than the one before it
    std::uint64_t last, low, high;  // integer keys: last filed, smallest, largest
};

/// The pool blocks that hold one tree's nodes, in log order, and the free nodes of the last.
struct NodeBlocks {
    IndexNode** at;
    std::uint32_t count, room;
    IndexNode *next, *end;
};

/// One hash table of a RepeatTable: `capacity` slots of one or two words each.
struct RepeatSlots {
    std::uint64_t* words;
    std::uint32_t capacity;  // a power of two, or 0
    std::uint32_t used;
};
/// A callsign's class as the repeat tables see it: the table it lives in, its held form
/// when it has one, and a hash, the same whichever form the class's slot has.
struct RepeatClass {
    int width;              // the words of a slot of its table: 1, narrow; 2, wide
    bool held;              // it has a held form
    std::uint64_t word[2];  // that form: the NOASCII class, or the callsign's bytes, the first lowest
    std::uint64_t hash;
};
/// The tables that count one tree's classes of equal callsigns (repeat_table.cpp).
struct RepeatTable {
    RepeatSlots narrow;     // a word a slot: callsigns of up to 7 bytes, NOASCII classes, the longest
    RepeatSlots wide;       // two words a slot: callsigns of 8 to 15 bytes
    IndexNode* last;        // the last keyed entry filed, while there is no table
    IndexNode* first;       // the first entry of last's class
    std::int8_t direction;  // of the keys so far: 0 all equal, 1 rising, -1 falling, or hashed
};

/// The rooms of the ordering (index_order.cpp), taken from the heap when first needed and
/// kept for the run, and what it remembers of each tree between order_index and the walks.
struct Level;
struct Sorting;
struct Placed;
struct Reading;
struct RunText;
struct Record;
struct BatchMember {
    int band, slot;
    std::uint32_t first, count;  // the tree's records in the batch
};
inline constexpr int OrderLevels = 10;  // the depth of the chain radix sort
/// The path a tree takes through the ordering, one state a tree (order_paths.h draws them):
/// Chain, in order as it lies (the start of every run, and after a look-ahead walk);
/// Batch, small, sorted with others as the reports come to it; SortedAsWalked, large with
/// integer keys, sorted as it is walked; LookAhead, large in a text order, linked in order
/// with look-ahead links that its walk clears.
enum class TreePath : std::uint8_t { Chain, Batch, SortedAsWalked, LookAhead };
struct OrderState {
    Level* levels[OrderLevels];  // the chain radix sort's buckets, one set a level
    IndexNode** top_first;       // a large tree's bucket heads
    IndexNode** top_last;        // and, for the buckets too large for the room, their tails
    std::uint32_t* top_count;    // and their sizes
    bool* top_one_key;           // and, for the crowded ones, whether they hold one key only
    int top_bits;                // the rooms above hold 2^top_bits buckets
    Sorting* group_room;         // room for group_room_size entries
    Placed* placed;              // and their records, sorted there
    Reading* reading;            // one a bucket of a group, group_room_size at most
    std::uint32_t group_room_size;
    RunText* run_texts;  // a run of look-alike callsigns: room for run_room and as many again
    std::size_t run_room;
    Record* batch;  // room for batch_room records
    std::uint32_t batch_room;
    Record* spare;                               // as much again, for the radix sort
    BatchMember members[BandCount * SlotCount];  // the trees whose records are in the batch
    int member_count;
    TreePath path[BandCount][SlotCount];  // how each tree is walked; order_index chooses
};

/// One class of equal callsigns of one tree and one mode class: its first entry holds it.
struct ModeRepeat {
    IndexNode* first;  // null: a free slot
    std::uint32_t tree;
    std::uint32_t count;
    std::uint64_t hash;
    std::uint8_t mode;
};
struct ModeRepeats {
    ModeRepeat* slots;
    std::size_t capacity, used;
};

struct IndexState {
    std::uint32_t options;          // the run's option flags, handed to the index when the run starts
    StationIndex roots;             // the trees, as the reports and the test programs read them
    WalkReads walk_reads;           // what the report walking the index reads of each entry (it sets this)
    std::uint32_t repeats_of_last;  // entries the last filed one repeats, when warnings are on
    std::uint32_t place_of_last;    // and, on a page, its place among its tree's entries of its
                                    // station, whatever their mode (1 for the first)
    int asked_tree;                 // the tree, plus 1, whose repeat slot the reader asked for, or 0
    RepeatClass asked_class;        // the class it asked for, worked out from the line
    IndexNode* tails[BandCount][SlotCount];  // last entry filed in each tree
    TreeStats stats[BandCount][SlotCount];
    NodeBlocks blocks[BandCount][SlotCount];
    RepeatTable tables[BandCount * SlotCount];
    // Under MODES a repeat is counted only within the mode's class: the class of the line
    // being filed (the reader sets it), and one table of every tree's classes and modes.
    std::uint8_t mode_of_next;
    ModeRepeats mode_repeats;
    OrderState order;
};
static_assert(std::is_trivial_v<IndexState>);

/// The index's part of the run: zero when a run starts (torvak_reset assigns it afresh).
extern IndexState index_state;

/// True when every bit of `flags` is set in the index's options.
inline bool index_option(std::uint32_t flags) { return has_flags(index_state.options, flags); }
