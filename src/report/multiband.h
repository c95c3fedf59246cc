// The multi-band report: the stations worked on two or more bands, in lists
// by the number of bands, from 12 down to 2.
#pragma once

#include <cstdint>

#include "index/bands.h"
#include "index/station_index.h"
#include "store/pool.h"
#include "store/text_store.h"

struct MultiBandEntry {
    TextRef call;  // the index key itself (store/text_store.h), not a copy
    MultiBandEntry* next;
};

/// A contact as the walk shows it: its station's key, and the value that locates it
/// (located_band_value), and the number of its station in the walk. The walk may show a
/// copy of the index's node, so it is copied: 24 bytes a contact.
struct LocatedContact {
    TextRef key;
    std::uintptr_t value;
    std::uint32_t station;
};
/// A station's bands are the bits of a 32-bit mask (`seen`, `noted`, `bands`): bit b for band b.
using BandMask = std::uint32_t;
static_assert(BandCount <= 32, "every band has a bit of the multi-band masks");

/// On the page a station of a list keeps its bands too, the bands it was worked more than
/// once on, and its number in the walk, which links its row and its repeats.
struct LocatedStation {
    TextRef call;
    BandMask bands;     // bit b: band b
    BandMask repeated;  // bit b: its contacts on band b are in the repeats
    std::uint32_t number;
};

/// The gathering of the stations' bands: the lists by number of bands, and the station
/// being gathered. The walk of band 0 carries it as its context.
struct MultiBandLists {
    MultiBandEntry* head[BandCount];
    MultiBandEntry* tail[BandCount];
    std::uintptr_t call;  // the key of the station being gathered; 0 before the first
    BandMask seen;        // bit b: band b seen for it
    std::int16_t bands;   // how many
    // For the page, whose entries' values locate their contacts (located_band_value):
    bool located;
    LocatedContact first[BandCount];                // the station's first contact on each band seen
    BandMask noted;                                 // bit b: its contacts on band b are kept as repeats
    std::uint32_t number;                           // the station's number in the walk, from 1
    PoolChain<LocatedContact> repeats[BandCount];   // each band's repeated contacts, station by station
    PoolChain<LocatedStation> stations[BandCount];  // the lists by number of bands, in place of head
};

/// The multi-band list's file: the log's name and this.
inline constexpr const char* MultiBandExtension = ".XBL";

/// Gathers the bands of each station from band 0's one tree and writes the lists to the
/// report file (named after the log, ".XBL") or to standard output.
void write_multiband_report();
/// The same as a page (HTML): LOG.HTM or standard output, each repeat located.
void write_multiband_report_page();
/// Feeds every entry of band 0, in order, to the gathering of bands.
void collect_multiband(MultiBandLists* lists);
/// Puts a station at the end of the list of stations worked on `count` bands (`seen`, its
/// bands, kept for the page).
void append_multiband(MultiBandLists* lists, int count, TextRef call, BandMask seen);
