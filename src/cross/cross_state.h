// The state of checking the logs of a contest's entrants against each other:
// the settings of the run, every log read, every contact of every log in a
// compact record, the calls they name, and what the check made of each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/file_name.h"
#include "log/formats/contact.h"
#include "messages/messages.h"

/// What a check finds of one contact; each contact gets exactly one.
enum class CheckClass : std::uint8_t { Ok, Dupe, Bust, Nil, Xch, Band, Time, Unique, Unchecked, Count };
inline constexpr int ClassCount = int(CheckClass::Count);
inline constexpr const char* ClassName[ClassCount] = {  // ORDER: CheckClass
    "OK", "DUPE", "BUST", "NIL", "XCH", "BAND", "TIME", "UNIQUE", "UNCHECKED"};

struct CrossSettings {
    int window;            // minutes either side within which two contacts match
    int late;              // ... within which one outside the window is a time mismatch
    int edits;             // character edits between a call as logged and the right one
    int serial;            // how far a received serial number may be off
    int period;            // minutes of a period within which a station counts once; 0: the contest
    bool clock;            // each log's clock corrected by its median offset
    bool rst;              // signal reports compared too
    bool html;             // the reports as pages
    int call_field;        // Cabrillo: the worked call's field (--call-field); 0 by count
    char out[NameBuffer];  // the reports' folder; empty: the current one
};

inline constexpr std::uint32_t NoContact = 0xFFFFFFFFu;
inline constexpr std::uint32_t NoCall = 0xFFFFFFFFu;

/// One contact of one log, as the check needs it: its own call texts are numbers in the
/// table of calls, its exchanges in the exchange pool.
struct CrossContact {
    std::uint32_t log;                    // the log it stands in
    std::uint32_t line;                   // its line in that log's file
    std::int32_t minute;                  // its time by the log's clock, minutes from 2000-01-01 00:00
    std::uint32_t call;                   // the worked call as logged
    std::uint32_t base;                   // its base call, in capitals: what is matched
    std::uint32_t exch;                   // its exchanges in the pool
    std::uint32_t match;                  // the other side's contact, or NoContact
    std::uint32_t match_log, match_line;  // ... its log and its line, for the table's rows
    std::uint32_t right;                  // a BUST's right call; NoCall otherwise
    // The exchanges' digests (exchange_digests): what most checks of an exchange compare.
    std::uint32_t sent_digest, rcvd_digest, rcvd_short_digest;
    std::uint16_t points;  // as claimed
    std::uint8_t band;     // 1 to 12 (BandTable)
    ModeClass mode;
    CheckClass cls;
    std::uint8_t pending;  // while checking: unmatched so far (1) or settled (0)
};

/// A line of a log that gave no contact, or a contact read with something mended.
struct CrossNote {
    std::uint32_t log;
    std::uint64_t line;
    Text lead, reason;
    std::uint32_t call;  // the call that made it so; NoCall when none
};

/// A log named on the command line (or found in a folder named there).
struct CrossLog {
    const char* file;    // as named
    char call[24];       // the entrant's own call, in capitals; "/" as in the call
    std::uint32_t base;  // its base call's number; NoCall when no log could be read
    LogFormat format;
    bool read;               // read through
    bool entrant;            // counts as its call's log (not set aside for a later one)
    int error;               // errno of a log that could not be read; 0 none
    std::uint32_t later;     // the log of the same call that counts instead; else itself
    std::uint32_t first, n;  // its contacts
    int offset;              // its clock's offset, minutes (its time minus the others')
    std::uint64_t count[ClassCount];
    std::uint64_t claimed_points, checked_points;
};

/// Chunked arrays: growing never moves what is stored, and never needs twice the room.
inline constexpr std::size_t ChunkShift = 16;
inline constexpr std::size_t ChunkSize = std::size_t(1) << ChunkShift;
template <typename T>
struct Chunks {
    T** chunk;
    std::size_t n;       // elements stored
    std::size_t chunks;  // chunks made
    std::size_t room;    // room in `chunk` for pointers
};
template <typename T>
inline T& at(const Chunks<T>& c, std::size_t i) {
    return c.chunk[i >> ChunkShift][i & (ChunkSize - 1)];
}
/// Room for one more element; ends the run with the memory message when refused.
void* chunks_grow(void*** chunk, std::size_t* chunks, std::size_t* room, std::size_t n, std::size_t size);
template <typename T>
inline T* add(Chunks<T>* c) {
    if ((c->n >> ChunkShift) == c->chunks)
        chunks_grow(reinterpret_cast<void***>(&c->chunk), &c->chunks, &c->room, ChunkSize, sizeof(T));
    T* p = &at(*c, c->n);
    ++c->n;
    return p;
}

/// A call's text, in the call pool.
struct CallText {
    const char* s;
    std::uint32_t n : 31;
    std::uint32_t plain : 1;  // no tab, CR or LF: a field of the table as it stands
    std::uint32_t entrant;    // the log that counts for this call as a base; NoCall none
};

struct CrossState {
    CrossSettings settings;
    Chunks<CrossLog> logs;
    Chunks<CrossContact> contacts;
    Chunks<CrossNote> notes;
    Chunks<CallText> calls;
    std::uint32_t* call_slots;  // the table of calls: call number + 1, 0 free
    std::size_t call_capacity;
    char* bytes;  // the block of the byte pool being filled
    std::size_t bytes_left;
    Chunks<char*> exch_blocks;  // the exchange pool's blocks (ExchBlock bytes each)
    std::size_t exch_used;      // in the last block
    int status;                 // 0; 1 once a log could not be read
    std::uint32_t set_aside;    // logs set aside for a later log of the same call
};
extern CrossState cross;

/// The number of a call's text (n bytes), stored once.
std::uint32_t call_number(const char* s, std::size_t n);
inline const CallText& call_text(std::uint32_t id) { return at(cross.calls, id); }

/// The exchange pool: a contact's sent and received parts, each a length byte and its bytes.
inline constexpr std::size_t ExchBlockShift = 20;
std::uint32_t store_exchanges(const Exchange& sent, const Exchange& rcvd);
/// The parts stored at `ref`: the sent ones, then the received ones.
struct StoredExchanges {
    Field sent[ExchangePartMax], rcvd[ExchangePartMax];
    std::uint8_t sent_n, rcvd_n;
};
void load_exchanges(std::uint32_t ref, StoredExchanges* out);
