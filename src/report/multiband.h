// The multi-band report: the stations worked on two or more bands, in lists
// by the number of bands, from 12 down to 2.
#pragma once

#include <cstdint>

#include "index/bands.h"
#include "store/text_store.h"

struct MultiBandEntry {
    TextRef call;  // the index key itself (store/text_store.h), not a copy
    MultiBandEntry* next;
};

/// The gathering of the stations' bands: the lists by number of bands, and the station
/// being gathered. The walk of band 0 carries it as its context.
struct MultiBandLists {
    MultiBandEntry* head[BandCount];
    MultiBandEntry* tail[BandCount];
    std::uintptr_t call;  // the key of the station being gathered; 0 before the first
    std::uint32_t seen;   // bit b: band b seen for it
    std::int16_t bands;   // how many
    // For the page, whose entries' values locate their contacts (located_band_value):
    bool located;
    std::uintptr_t first[BandCount];    // the station's first contact on each band seen
    std::uint32_t contacts[BandCount];  // and how many so far
    std::uint32_t noted;                // bit b: its contacts on band b are kept as repeats
};

/// On the page a station's entry keeps its bands too.
struct LocatedMultiBandEntry {
    MultiBandEntry entry;
    std::uint32_t bands;  // bit b: band b
};

/// Gathers the bands of each station from band 0's one tree and writes the lists to the
/// report file (named after the log, ".XBL") or to standard output.
void write_multiband_report();
/// Feeds every entry of band 0, in order, to the gathering of bands.
void collect_multiband(MultiBandLists* lists);
/// Puts a station at the end of the list of stations worked on `count` bands (`seen`, its
/// bands, kept for the page).
void append_multiband(MultiBandLists* lists, int count, TextRef call, std::uint32_t seen);
