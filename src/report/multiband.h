// The multi-band report: the stations worked on two or more bands, in lists
// by the number of bands, from 12 down to 2.
#pragma once

#include <cstdint>

#include "run/run_state.h"
#include "store/text_store.h"

struct MultiBandEntry {
    TextRef call;  // the index key itself (store/text_store.h), not a copy
    MultiBandEntry* next;
};

/// Gathers the bands of each station from band 0's one tree and writes the lists to the
/// report file (named after the log, ".XBL") or to standard output.
void write_multiband_report();
/// Feeds every entry of band 0, in order, to the gathering of bands.
void collect_multiband();
/// Puts a station at the end of the list of stations worked on `count` bands.
void append_multiband(int count, TextRef call);
