// The DOS layer's part of the run: its streams, the log's identity, the heap
// blocks it hands out and the buffers it has named to the expanded-memory
// manager. One record, so that a fresh run starts from zero by one assignment
// (dos_reset); each file of the layer reads and writes its fields there, as
// dos.field, under no other name.
// What a driver sets to steer the layer (a fault to inject, a hook) is not
// run state, and stays in the headers that declare it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/host.h"
#include "dos/text_stream.h"

/// How many buffers the manager can be shown at once: a move names two.
inline constexpr std::uint16_t FarSlots = 8;

struct HeapRegion;
struct TableRoom;
/// The sizes of table blocks, 128 bytes to a region of 8 MB, as powers of two.
inline constexpr int TableOrders = 17;

struct DosState {
    /* text streams */
    TextIn in_stream;                  // the run reads one log
    bool stdin_closed, stdout_closed;  // closed at start: held on /dev/null, still refused
    TextOut out_stream;                // one report open at a time
    TextOut* open_out;                 // the report being written, flushed at a fatal exit
    bool input_known;                  // the log's identity, so that no report replaces it
    HostFileId input_id;
    // The report being written goes to a new file beside its name, which replaces the name
    // when the report is whole and closed. A signal handler reads report_new.
    char report_new[NameBuffer + 32];  // the new file; "" when none is open (stdout, in place)
    char report_path[NameBuffer];      // the report's own name, as the host reaches it
    std::uint64_t writes;              // of reports and standard output, counted for dos_fail_write_at
    // The folder last cleared of stray new files (of runs killed outright): once a folder a run.
    bool strays_cleared;
    char strays_folder[NameBuffer];

    /* the heap */
    std::uint64_t heap_requests;  // counted for dos_refuse_heap_at
    void** tracked;               // the blocks of this run, while tracking
    std::size_t tracked_count, tracked_room;
    HeapRegion* current_region;  // where lasting blocks are carved; null: the first region next
    unsigned char* region_next;  // the next free byte of current_region
    unsigned char* region_end;
    // The tables' regions (heap.cpp): the free room of each size, a list a power of two
    // from MinTableBlock to a region, and whether this run has laid its regions out so.
    TableRoom* table_free[TableOrders];
    bool tables_laid_out;

    /* the expanded-memory manager's view of conventional memory */
    unsigned char* far_slot[FarSlots];
    std::uint16_t next_slot;
};

extern DosState dos;

/// Starts the layer afresh for another run in the same process: gives back the heap
/// blocks of the last one (while tracking) and forgets its streams.
void dos_reset();
