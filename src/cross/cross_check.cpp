// The check: see cross_check.h. Two entrants' contacts with each other are
// brought side by side once, in one array sorted by the pair of calls: the
// lists of both sides of every pair lie together, and each pass of the check
// (the clocks, the match within the window, another band or a time outside
// it, a dupe on the other side) is one walk of that array, matching the two
// lists one to one, nearest in time first. Busted calls are looked for
// between those passes, through every contact ordered by the call it worked.
#include "cross/cross_check.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "dos/heap.h"
#include "log/formats/fields.h"

static CrossContact& contact(std::uint32_t i) { return at(cross.contacts, i); }
static CrossLog& log_of(std::uint32_t i) { return at(cross.logs, i); }

static void* heap_array(std::size_t n, std::size_t size) {
    void* p = dos_heap_alloc_walked((n + 1) * size);
    if (p == nullptr) fail_memory();
    return p;
}
static std::uint32_t* array32(std::size_t n) { return static_cast<std::uint32_t*>(heap_array(n, 4)); }

static bool compatible(ModeClass a, ModeClass b) {
    return a == b || a == ModeClass::None || b == ModeClass::None;
}

// The log that counts for a worked base; NoCall when none sent one.
static std::uint32_t entrant_of(std::uint32_t base) { return call_text(base).entrant; }

/// One side's contact of a pair of entrants that logged each other's calls.
struct PairEntry {
    std::uint64_t key;    // the two calls' numbers, the lower one first
    std::uint32_t id;     // the contact
    std::int32_t minute;  // by its log's clock
    std::uint32_t log;
    std::uint8_t band;
    ModeClass mode;
    std::uint8_t open;  // Open... below
    std::uint8_t side;  // 0: a contact of the log of the lower call
};
static constexpr std::uint8_t Settled = 0, Pending = 1, DupeOpen = 2;  // a dupe not yet matched

struct CheckOrders {
    std::uint32_t* own;         // each log's contacts by worked base, band, time, line
    std::uint32_t* by_base;     // every contact by the base it worked, then band and time
    std::uint32_t* base_start;  // where each base's contacts begin in by_base (calls + 1)
    std::uint32_t* loggers;     // how many logs hold each base
    PairEntry* pairs;           // the contacts of entrants with entrants, by pair
    std::size_t pair_n;
    std::int32_t* offset;  // each log's clock offset
    std::int32_t least_offset, most_offset;
};
static CheckOrders orders;

static std::int32_t common(const PairEntry& e) { return e.minute - orders.offset[e.log]; }
static std::int32_t common_of(const CrossContact& c) { return c.minute - orders.offset[c.log]; }

/* ==== the orders ==== */

// Two contacts matched: each names the other, its log and its line.
static void link(std::uint32_t a, CrossContact& x, std::uint32_t b, CrossContact& y) {
    x.match = b;
    x.match_log = y.log;
    x.match_line = y.line;
    y.match = a;
    y.match_log = x.log;
    y.match_line = x.line;
}

// The contacts in by_base, each base's by band and time: dealt to their bases with their
// keys in one walk of the contacts in memory order, so that sorting a base's contacts
// compares what lies together rather than reading contacts all over the memory.
static void fill_by_base(std::uint32_t* next) {
    struct Keyed {
        std::uint64_t key;  // the band, then the time in an order of unsigned numbers
        std::uint32_t id;
    };
    std::size_t n = cross.contacts.n;
    auto* dealt = static_cast<Keyed*>(heap_array(n, sizeof(Keyed)));
    for (std::uint32_t i = 0; i < n; ++i) {
        const CrossContact& c = contact(i);
        dealt[next[c.base]++] = {std::uint64_t(c.band) << 32 | (std::uint32_t(c.minute) ^ 0x80000000u), i};
    }
    orders.by_base = array32(n);
    for (std::size_t b = 0; b < cross.calls.n; ++b) {
        std::uint32_t from = orders.base_start[b], to = orders.base_start[b + 1];
        if (to - from > 1)
            std::sort(dealt + from, dealt + to, [](const Keyed& x, const Keyed& y) {
                return x.key != y.key ? x.key < y.key : x.id < y.id;
            });
        for (std::uint32_t k = from; k < to; ++k) orders.by_base[k] = dealt[k].id;
    }
    dos_heap_free(dealt);
}

static void make_orders() {
    std::size_t n = cross.contacts.n, calls = cross.calls.n;
    orders.own = array32(n);
    struct Keyed {
        std::uint64_t call_band;  // the worked base, then the band
        std::uint32_t minute;     // its time, in an order of unsigned numbers
        std::uint32_t id;
    };
    Keyed* room = nullptr;
    std::size_t room_n = 0;
    for (std::size_t l = 0; l < cross.logs.n; ++l) {  // each log's own, keys gathered first
        const CrossLog& g = log_of(std::uint32_t(l));
        if (g.n > room_n) {
            dos_heap_free(room);
            room_n = std::max<std::size_t>(g.n, 2 * room_n);
            room = static_cast<Keyed*>(heap_array(room_n, sizeof(Keyed)));
        }
        for (std::uint32_t k = 0; k < g.n; ++k) {
            const CrossContact& c = contact(g.first + k);
            room[k] = {std::uint64_t(c.base) << 8 | c.band, std::uint32_t(c.minute) ^ 0x80000000u,
                       g.first + k};
        }
        std::sort(room, room + g.n, [](const Keyed& x, const Keyed& y) {
            if (x.call_band != y.call_band) return x.call_band < y.call_band;
            return x.minute != y.minute ? x.minute < y.minute : x.id < y.id;
        });
        for (std::uint32_t k = 0; k < g.n; ++k) orders.own[g.first + k] = room[k].id;
    }
    dos_heap_free(room);
    orders.base_start = array32(calls + 1);
    orders.loggers = array32(calls);
    std::uint32_t* last = array32(calls);
    std::memset(orders.base_start, 0, (calls + 1) * sizeof(std::uint32_t));
    std::memset(orders.loggers, 0, calls * sizeof(std::uint32_t));
    std::memset(last, 0xFF, calls * sizeof(std::uint32_t));
    for (std::uint32_t i = 0; i < n; ++i) {
        const CrossContact& c = contact(i);
        ++orders.base_start[c.base + 1];
        if (last[c.base] != c.log) {
            last[c.base] = c.log;
            ++orders.loggers[c.base];
        }
    }
    for (std::size_t b = 0; b < calls; ++b) orders.base_start[b + 1] += orders.base_start[b];
    std::memcpy(last, orders.base_start, calls * sizeof(std::uint32_t));
    fill_by_base(last);
    dos_heap_free(last);
    orders.offset = static_cast<std::int32_t*>(heap_array(cross.logs.n, 4));
    std::memset(orders.offset, 0, (cross.logs.n + 1) * 4);
}

// Whether a contact of log `l` belongs in the pairs: an entrant's, with another entrant.
static bool in_pairs(const CrossContact& c, std::uint32_t l) {
    std::uint32_t other = entrant_of(c.base);
    return other != NoCall && other != l && log_of(l).entrant;
}

// The pairs, after the dupes are known: bucketed by the lower call, each bucket sorted.
static void make_pairs() {
    std::size_t n = 0, calls = cross.calls.n;
    for (std::uint32_t i = 0; i < cross.contacts.n; ++i)
        if (in_pairs(contact(i), contact(i).log)) ++n;
    orders.pair_n = n;
    orders.pairs = static_cast<PairEntry*>(heap_array(n, sizeof(PairEntry)));
    std::uint32_t* start = array32(calls + 1);
    std::memset(start, 0, (calls + 1) * sizeof(std::uint32_t));
    for (std::uint32_t i = 0; i < cross.contacts.n; ++i) {
        const CrossContact& c = contact(i);
        if (in_pairs(c, c.log)) ++start[std::min(c.base, log_of(c.log).base) + 1];
    }
    for (std::size_t b = 0; b < calls; ++b) start[b + 1] += start[b];
    for (std::uint32_t i = 0; i < cross.contacts.n; ++i) {
        const CrossContact& c = contact(i);
        if (!in_pairs(c, c.log)) continue;
        std::uint32_t own = log_of(c.log).base, lo = std::min(c.base, own), hi = std::max(c.base, own);
        std::uint8_t open = c.cls == CheckClass::Dupe ? DupeOpen : Pending;
        orders.pairs[start[lo]++] =
            PairEntry{std::uint64_t(lo) << 32 | hi,   i, c.minute, c.log, c.band, c.mode, open,
                      std::uint8_t(own == lo ? 0 : 1)};
    }
    for (std::size_t b = calls; b > 0; --b) start[b] = start[b - 1];
    start[0] = 0;
    for (std::size_t b = 0; b < calls; ++b)
        std::sort(orders.pairs + start[b], orders.pairs + start[b + 1],
                  [](const PairEntry& x, const PairEntry& y) {
                      if (x.key != y.key) return x.key < y.key;
                      if (x.side != y.side) return x.side < y.side;
                      if (x.band != y.band) return x.band < y.band;
                      if (x.minute != y.minute) return x.minute < y.minute;
                      return x.id < y.id;
                  });
    dos_heap_free(start);
}

/* ==== dupes ==== */

static std::int32_t period_of(std::int32_t minute, int period) {
    return minute >= 0 ? minute / period : -((-minute + period - 1) / period);
}

// Within a log, a contact with a base already worked on its band and mode (in the same
// period, where periods are set) is a dupe. Its earlier contacts come first in `own`.
static void find_dupes() {
    int period = cross.settings.period;
    for (std::size_t l = 0; l < cross.logs.n; ++l) {
        const CrossLog& g = log_of(std::uint32_t(l));
        std::uint32_t end = g.first + g.n;
        for (std::uint32_t i = g.first; i < end;) {
            std::uint32_t j = i;
            const CrossContact& head = contact(orders.own[i]);
            while (j < end && contact(orders.own[j]).base == head.base &&
                   contact(orders.own[j]).band == head.band)
                ++j;
            for (std::uint32_t k = i; k < j; ++k) {
                CrossContact& c = contact(orders.own[k]);
                for (std::uint32_t e = i; e < k; ++e) {
                    const CrossContact& before = contact(orders.own[e]);
                    if (before.cls == CheckClass::Dupe || !compatible(before.mode, c.mode)) continue;
                    if (period > 0 && period_of(before.minute, period) != period_of(c.minute, period))
                        continue;
                    c.cls = CheckClass::Dupe;
                    break;
                }
                c.pending = c.cls != CheckClass::Dupe && g.entrant;
            }
            i = j;
        }
    }
    dos_heap_free(orders.own);  // its work is done: the pairs hold the rest
    orders.own = nullptr;
}

/* ==== matching the two sides of a pair ==== */

struct Candidate {
    std::int32_t distance;
    std::uint32_t a, b;  // entries of the pairs
};
static Candidate* candidates;
static std::size_t candidate_room;

static void add_candidate(std::size_t* n, Candidate c) {
    if (*n == candidate_room) {
        std::size_t more = candidate_room == 0 ? 256 : candidate_room * 2;
        auto* bigger = static_cast<Candidate*>(dos_heap_alloc_walked(more * sizeof(Candidate)));
        if (bigger == nullptr) fail_memory();
        if (*n > 0) std::memcpy(bigger, candidates, *n * sizeof(Candidate));
        dos_heap_free(candidates);
        candidates = bigger;
        candidate_room = more;
    }
    candidates[(*n)++] = c;
}

enum class Stage { Window, Relaxed };

// Whether an entry may be matched in this pass: pending, or (`dupes`) a dupe whose other
// side is not found yet. Two dupes are never matched with each other.
static bool open_for(const PairEntry& e, bool dupes) {
    return e.open == Pending || (dupes && e.open == DupeOpen);
}

// Matches the open entries of side 0 [a0, a1) with those of side 1 [a1, b1), nearest
// first; each pair made is handed to `made`. With `dupes`, a pending contact may be
// matched with the other log's dupe: its other side logged it as a dupe (the earlier one
// on another band, or the log's own repeat), but it is in that log all the same.
template <typename Made>
static void match_sides(std::size_t a0, std::size_t a1, std::size_t b1, Stage stage, bool dupes, Made made) {
    const int window = cross.settings.window, late = cross.settings.late;
    PairEntry* p = orders.pairs;
    std::size_t n = 0;
    for (std::size_t i = a0; i < a1; ++i) {
        if (!open_for(p[i], dupes)) continue;
        std::int32_t tx = common(p[i]);
        for (std::size_t j = a1; j < b1; ++j) {
            if (!open_for(p[j], dupes) || (p[i].open != Pending && p[j].open != Pending)) continue;
            if (!compatible(p[i].mode, p[j].mode)) continue;
            std::int32_t d = std::abs(tx - common(p[j]));
            bool same = p[i].band == p[j].band;
            bool fits = stage == Stage::Window ? same && d <= window
                                               : (same && d > window && d <= late) || (!same && d <= window);
            if (fits) add_candidate(&n, {d, std::uint32_t(i), std::uint32_t(j)});
        }
    }
    if (n == 0) return;
    if (n > 1)
        std::sort(candidates, candidates + n, [](const Candidate& x, const Candidate& y) {
            if (x.distance != y.distance) return x.distance < y.distance;
            if (x.a != y.a) return x.a < y.a;
            return x.b < y.b;
        });
    for (std::size_t k = 0; k < n; ++k) {
        PairEntry &x = p[candidates[k].a], &y = p[candidates[k].b];
        if (!open_for(x, dupes) || !open_for(y, dupes) || (x.open != Pending && y.open != Pending)) continue;
        x.open = y.open = Settled;
        made(x.id, y.id);
    }
}

// Each pair's two sides: `visit` gets where side 0 begins, where side 1 begins and ends.
template <typename Visit>
static void each_pair(Visit visit) {
    const PairEntry* p = orders.pairs;
    for (std::size_t i = 0; i < orders.pair_n;) {
        std::size_t m = i, j = i;
        while (j < orders.pair_n && p[j].key == p[i].key) ++j;
        while (m < j && p[m].side == 0) ++m;
        if (m > i && m < j) visit(i, m, j);
        i = j;
    }
}

/* ==== the clocks ==== */

// Each log's clock against the others: the median of its contacts' offsets against their
// nearest matches within --late, taken again with the offsets found, a few times.
static void correct_clocks() {
    std::size_t n = orders.pair_n, logs = cross.logs.n;
    auto* sample = static_cast<std::int32_t*>(heap_array(n, 4));
    auto* grouped = static_cast<std::int32_t*>(heap_array(n, 4));
    std::uint32_t* start = array32(logs + 1);
    static constexpr std::int32_t NoSample = INT32_MIN;
    for (int round = 0; round < 4; ++round) {
        for (std::size_t i = 0; i < n; ++i) sample[i] = NoSample;
        each_pair([sample](std::size_t a0, std::size_t a1, std::size_t b1) {
            const PairEntry* p = orders.pairs;
            for (std::size_t i = a0; i < a1; ++i) {
                if (p[i].open != Pending) continue;
                std::int32_t best = INT32_MAX;
                std::size_t pick = b1;
                for (std::size_t j = a1; j < b1; ++j) {
                    if (p[j].open != Pending || p[j].band != p[i].band || !compatible(p[i].mode, p[j].mode))
                        continue;
                    std::int32_t d = std::abs(common(p[i]) - common(p[j]));
                    if (d <= cross.settings.late && d < best) best = d, pick = j;
                }
                if (pick == b1) continue;
                sample[i] = p[i].minute - common(p[pick]);  // its clock less the other's as corrected
                sample[pick] = p[pick].minute - common(p[i]);
            }
        });
        std::memset(start, 0, (logs + 1) * sizeof(std::uint32_t));
        for (std::size_t i = 0; i < n; ++i)
            if (sample[i] != NoSample) ++start[orders.pairs[i].log + 1];
        for (std::size_t l = 0; l < logs; ++l) start[l + 1] += start[l];
        for (std::size_t i = 0; i < n; ++i)
            if (sample[i] != NoSample) grouped[start[orders.pairs[i].log]++] = sample[i];
        bool moved = false;
        for (std::size_t l = logs; l > 0; --l) start[l] = start[l - 1];
        start[0] = 0;
        for (std::size_t l = 0; l < logs; ++l) {
            std::int32_t *s = grouped + start[l], *e = grouped + start[l + 1];
            std::size_t k = std::size_t(e - s);
            std::int32_t offset = 0;
            if (k >= 3) {
                std::nth_element(s, s + k / 2, e);
                offset = s[k / 2];
            }
            moved = moved || offset != orders.offset[l];
            orders.offset[l] = offset;
        }
        if (!moved) break;
    }
    dos_heap_free(sample);
    dos_heap_free(grouped);
    dos_heap_free(start);
}

/* ==== exchanges ==== */

static bool looks_like_rst(Field f) {
    if (f.n < 2 || f.n > 3) return false;
    char a = f.s[0], b = f.s[1];
    if (a < '1' || a > '5' || b < '1' || b > '9') return false;
    return f.n == 2 || (f.s[2] >= '1' && f.s[2] <= '9') || ascii_upper(f.s[2]) == 'N';
}

int past_rst(const Field* part, int n) {
    if (n == 0 || !looks_like_rst(part[0])) return 0;
    return n >= 2 || part[0].n == 3 ? 1 : 0;
}

static bool same_rst(Field a, Field b) {
    std::size_t n = std::min(a.n, b.n);  // 59 on a CW line is 599
    for (std::size_t i = 0; i < n; ++i) {
        char x = ascii_upper(a.s[i]) == 'N' ? '9' : a.s[i], y = ascii_upper(b.s[i]) == 'N' ? '9' : b.s[i];
        if (x != y) return false;
    }
    return true;
}

static bool same_part(Field a, Field b, int serial) {
    if (all_digits(a.s, a.n) && all_digits(b.s, b.n)) {
        std::size_t i = 0, j = 0;
        while (i + 1 < a.n && a.s[i] == '0') ++i;
        while (j + 1 < b.n && b.s[j] == '0') ++j;
        if (a.n - i > 9 || b.n - j > 9)
            return a.n - i == b.n - j && std::memcmp(a.s + i, b.s + j, a.n - i) == 0;
        return std::abs(digits_value(a.s + i, a.n - i) - digits_value(b.s + j, b.n - j)) <= serial;
    }
    if (a.n != b.n) return false;
    for (std::size_t i = 0; i < a.n; ++i)
        if (ascii_upper(a.s[i]) != ascii_upper(b.s[i])) return false;
    return true;
}

bool same_exchange(const StoredExchanges& got, const StoredExchanges& sent, const CrossSettings& s) {
    int gn = got.rcvd_n, sn = sent.sent_n;
    if (gn == 0 || sn == 0) return true;  // a log that names none (fixed columns): nothing to compare
    int gi = past_rst(got.rcvd, gn), si = past_rst(sent.sent, sn);
    if (s.rst && gi == 1 && si == 1 && !same_rst(got.rcvd[0], sent.sent[0])) return false;
    // A trailing transmitter number (0 or 1) after the exchange received is no part of it.
    if (gn - gi == sn - si + 1 && got.rcvd[gn - 1].n == 1 && is_digit(got.rcvd[gn - 1].s[0])) --gn;
    if (gn - gi != sn - si) return false;
    for (; gi < gn; ++gi, ++si)
        if (!same_part(got.rcvd[gi], sent.sent[si], s.serial)) return false;
    return true;
}

bool within_edits(const char* a, std::size_t an, const char* b, std::size_t bn, int most) {
    if (an > 32 || bn > 32) return an == bn && std::memcmp(a, b, an) == 0;
    if ((an > bn ? an - bn : bn - an) > std::size_t(most)) return false;
    int d[33][33];  // edits between the first i of a and the first j of b
    for (std::size_t i = 0; i <= an; ++i) d[i][0] = int(i);
    for (std::size_t j = 0; j <= bn; ++j) d[0][j] = int(j);
    for (std::size_t i = 1; i <= an; ++i)
        for (std::size_t j = 1; j <= bn; ++j) {
            int v = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                v = std::min(v, d[i - 2][j - 2] + 1);
            d[i][j] = v;
        }
    return d[an][bn] <= most;
}

// The digest of an exchange's parts: numbers without their leading zeros, words in
// capitals, as same_part compares them with no --serial; taken a part at a time.
static constexpr std::uint64_t DigestStart = 0xCBF29CE484222325u;
static std::uint64_t digest_part(std::uint64_t h, Field f) {
    std::size_t k = 0;
    if (all_digits(f.s, f.n))
        while (k + 1 < f.n && f.s[k] == '0') ++k;
    for (; k < f.n; ++k) h = (h ^ static_cast<unsigned char>(ascii_upper(f.s[k]))) * 0x100000001B3u;
    return (h ^ 0x01) * 0x100000001B3u;  // the parts' boundary
}
static std::uint32_t digest_end(std::uint64_t h) { return std::uint32_t(h ^ h >> 32) | 1u; }  // never 0

static std::uint32_t parts_digest(const Field* part, int from, int to) {
    std::uint64_t h = DigestStart;
    for (int i = from; i < to; ++i) h = digest_part(h, part[i]);
    return digest_end(h);
}

void exchange_digests(const Exchange& sent, const Exchange& rcvd, std::uint32_t* sent_digest,
                      std::uint32_t* rcvd_digest, std::uint32_t* rcvd_short_digest) {
    *sent_digest = sent.n == 0 ? 0 : parts_digest(sent.part, past_rst(sent.part, sent.n), sent.n);
    if (rcvd.n == 0) {
        *rcvd_digest = *rcvd_short_digest = 0;
        return;
    }
    int from = past_rst(rcvd.part, rcvd.n), n = rcvd.n;
    std::uint64_t h = DigestStart;
    for (int i = from; i < n - 1; ++i) h = digest_part(h, rcvd.part[i]);
    std::uint32_t before_last = digest_end(h);
    *rcvd_digest = from < n ? digest_end(digest_part(h, rcvd.part[n - 1])) : digest_end(DigestStart);
    bool trailing = n - from >= 1 && rcvd.part[n - 1].n == 1 && is_digit(rcvd.part[n - 1].s[0]);
    *rcvd_short_digest = trailing ? before_last : *rcvd_digest;
}

// A contact matched and OK whose exchange received is not what the other side logged as
// sent is XCH. The digests settle most; the parts themselves the rest.
static void judge_exchange(CrossContact& x, const CrossContact& y) {
    if (x.cls != CheckClass::Ok) return;
    const CrossSettings& s = cross.settings;
    if (!s.rst && s.serial == 0) {
        if (x.rcvd_digest == 0 || y.sent_digest == 0) return;
        if (x.rcvd_digest == y.sent_digest || x.rcvd_short_digest == y.sent_digest) return;
    }
    StoredExchanges mine, theirs;
    load_exchanges(x.exch, &mine);
    load_exchanges(y.exch, &theirs);
    if (!same_exchange(mine, theirs, s)) x.cls = CheckClass::Xch;
}

/* ==== busted calls ==== */

// A pending contact of log A with a call no entrant of which logged A then: an entrant
// within the edits whose log holds A on that band within the window, unmatched, is the
// right call. Nearest in time first.
static void find_busts() {
    const int window = cross.settings.window;
    for (std::uint32_t l = 0; l < cross.logs.n; ++l) {
        const CrossLog& g = log_of(l);
        if (!g.entrant) continue;
        std::uint32_t from = orders.base_start[g.base], to = orders.base_start[g.base + 1];
        if (from == to) continue;
        for (std::uint32_t i = g.first; i < g.first + g.n; ++i) {
            CrossContact& c = contact(i);
            if (!c.pending) continue;
            const CallText& logged = call_text(c.base);
            std::int32_t t = common_of(c);
            // the contacts that logged A on c's band whose own clocks may put them in the window
            CrossContact low = c;
            low.minute = t - window + orders.least_offset;
            std::int32_t high = t + window + orders.most_offset;
            std::uint32_t* lo = std::lower_bound(
                orders.by_base + from, orders.by_base + to, low, [](std::uint32_t k, const CrossContact& v) {
                    const CrossContact& x = contact(k);
                    return x.band != v.band ? x.band < v.band : x.minute < v.minute;
                });
            std::uint32_t pick = NoContact;
            std::int32_t best = INT32_MAX;
            for (std::uint32_t* p = lo; p < orders.by_base + to; ++p) {
                const CrossContact& y = contact(*p);
                if (y.band != c.band || y.minute > high) break;
                if (!y.pending || y.log == l || !compatible(y.mode, c.mode)) continue;
                std::int32_t d = std::abs(t - common_of(y));
                if (d > window || d >= best) continue;
                const CrossLog& other = log_of(y.log);
                const CallText& right = call_text(other.base);
                if (other.base == c.base ||
                    !within_edits(logged.s, logged.n, right.s, right.n, cross.settings.edits))
                    continue;
                best = d;
                pick = *p;
            }
            if (pick == NoContact) continue;
            CrossContact& y = contact(pick);
            c.cls = CheckClass::Bust;
            c.right = call_number(log_of(y.log).call, std::strlen(log_of(y.log).call));
            link(i, c, pick, y);
            y.cls = CheckClass::Ok;  // logged right; the other side's call was busted
            c.pending = y.pending = 0;
            judge_exchange(y, c);
        }
    }
    // what the busts settled is settled in the pairs too
    for (std::size_t k = 0; k < orders.pair_n; ++k)
        if (orders.pairs[k].open == Pending && !contact(orders.pairs[k].id).pending)
            orders.pairs[k].open = Settled;
}

/* ==== the side out of sequence ==== */

// Whether a contact stands apart from its neighbours in its own log: on a band neither
// of them is on, or at a time before the one above it or after the one below it by more
// than the window (two contacts a minute out of order are a log's usual jitter).
static bool band_apart(std::uint32_t i) {
    const CrossContact& c = contact(i);
    const CrossLog& g = log_of(c.log);
    bool prev = i > g.first, next = i + 1 < g.first + g.n;
    if (!prev && !next) return false;
    return (!prev || contact(i - 1).band != c.band) && (!next || contact(i + 1).band != c.band);
}
static bool time_apart(std::uint32_t i) {
    const CrossContact& c = contact(i);
    const CrossLog& g = log_of(c.log);
    std::int32_t w = cross.settings.window;
    return (i > g.first && c.minute < contact(i - 1).minute - w) ||
           (i + 1 < g.first + g.n && c.minute > contact(i + 1).minute + w);
}

static void flag_mismatch(std::uint32_t a, std::uint32_t b) {
    CrossContact &x = contact(a), &y = contact(b);
    bool band = x.band != y.band;
    CheckClass k = band ? CheckClass::Band : CheckClass::Time;
    bool xa = band ? band_apart(a) : time_apart(a), ya = band ? band_apart(b) : time_apart(b);
    link(a, x, b, y);
    x.cls = xa || !ya ? k : CheckClass::Ok;  // the side apart is flagged; neither or both: both
    y.cls = ya || !xa ? k : CheckClass::Ok;
    x.pending = y.pending = 0;
    judge_exchange(x, y);
    judge_exchange(y, x);
}

/* ==== the rest, and the counts ==== */

// Two contacts matched: each OK, a dupe staying one.
static void settle_matched(std::uint32_t a, std::uint32_t b) {
    CrossContact &x = contact(a), &y = contact(b);
    link(a, x, b, y);
    if (x.cls != CheckClass::Dupe) x.cls = CheckClass::Ok;
    if (y.cls != CheckClass::Dupe) y.cls = CheckClass::Ok;
    x.pending = y.pending = 0;
    judge_exchange(x, y);
    judge_exchange(y, x);
}

static void settle_rest() {
    for (std::uint32_t i = 0; i < cross.contacts.n; ++i) {
        CrossContact& c = contact(i);
        if (c.cls == CheckClass::Dupe || c.match != NoContact) continue;
        if (!log_of(c.log).entrant)
            c.cls = CheckClass::Unchecked;  // a log set aside for a later one of its call
        else if (entrant_of(c.base) != NoCall)
            c.cls = CheckClass::Nil;
        else
            c.cls = orders.loggers[c.base] <= 1 ? CheckClass::Unique : CheckClass::Unchecked;
        c.pending = 0;
    }
}

static void count_classes() {
    for (std::uint32_t l = 0; l < cross.logs.n; ++l) {
        CrossLog& g = log_of(l);
        g.offset = orders.offset[l];
        for (std::uint32_t i = g.first; i < g.first + g.n; ++i) {
            const CrossContact& c = contact(i);
            ++g.count[int(c.cls)];
            g.claimed_points += c.points;
            if (c.cls == CheckClass::Ok || c.cls == CheckClass::Unique || c.cls == CheckClass::Unchecked)
                g.checked_points += c.points;
        }
    }
}

void cross_check() {
    make_orders();
    find_dupes();
    make_pairs();
    if (cross.settings.clock) correct_clocks();
    orders.least_offset = orders.most_offset = 0;
    for (std::size_t l = 0; l < cross.logs.n; ++l) {
        orders.least_offset = std::min(orders.least_offset, orders.offset[l]);
        orders.most_offset = std::max(orders.most_offset, orders.offset[l]);
    }
    each_pair([](std::size_t a0, std::size_t a1, std::size_t b1) {
        match_sides(a0, a1, b1, Stage::Window, false, settle_matched);
    });
    find_busts();
    each_pair([](std::size_t a0, std::size_t a1, std::size_t b1) {
        match_sides(a0, a1, b1, Stage::Relaxed, false, flag_mismatch);
        match_sides(a0, a1, b1, Stage::Window, true, settle_matched);
        match_sides(a0, a1, b1, Stage::Relaxed, true, settle_matched);
    });
    dos_heap_free(orders.pairs);
    settle_rest();
    count_classes();
}
