// Counting repeated callsigns while the log is read: for each tree, how many
// entries filed so far compare equal to the one being filed. Only runs that
// warn (CALLORDER without NOWARN or MULTIQSO) use it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "index/station_index.h"
#include "store/text_store.h"

/// Forgets every count.
void clear_repeats();
/// The number of entries of tree `tree` (band × 27 + slot) filed before `node`, its entry
/// number `entry` (counted from 0), whose key compares equal to node->key (not null), and
/// counts `node` among them. Counts may be kept in the `left` links of the tree's nodes,
/// which a chain in log order does not use. Ends the run with fail_memory when the heap
/// refuses a larger table.
std::uint32_t count_repeats(int tree, std::uint32_t entry, IndexNode* node);
/// Under MODES, where count_repeats counts within the line's mode class: the entries of
/// tree `tree` filed before `node` whose key compares equal to its key, whatever their
/// mode, counting `node` among them. (Without MODES that is what count_repeats gives.)
std::uint32_t count_station_contacts(int tree, IndexNode* node);
/// Asks memory for that slot and no more: for a line further on, whose own turn comes later.
void prefetch_repeat_slot(int tree, const char* call, std::size_t n);
/// Whether two keys compare equal in the trees' order: one station's, as its repeats count.
bool same_station(TextRef a, TextRef b);
/// Asks memory for the slot where count_repeats will start looking for `call` (n bytes) in
/// tree `tree`, so that it is on its way while the rest of the line is read. The next
/// count_repeats, when it files `call` in that tree, takes the class worked out here; the
/// caller files `call` there next, or nothing (a refused line ends the run).
void ask_for_repeat_slot(int tree, const char* call, std::size_t n);
