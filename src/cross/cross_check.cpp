// The check: see cross_check.h. Contacts are found through two orders made
// once: each log's contacts by worked call, band and time, and every
// contact by the call it worked. Two entrants' contacts with each other are
// then two short lists, matched one to one, nearest in time first: first
// within the window, then a busted call of a third entrant, then another
// band or a time outside the window.
#include "cross/cross_check.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dos/heap.h"
#include "log/formats/fields.h"

struct CheckOrders {
    std::uint32_t* own;         // each log's contacts by worked base, band, time, line
    std::uint32_t* by_base;     // every contact by the base it worked, then band and time
    std::uint32_t* base_start;  // where each base's contacts begin in by_base (calls + 1)
    std::uint32_t* loggers;     // how many logs hold each base
    std::int32_t* sample;       // a clock sample a contact: its time against the other side's
};
static CheckOrders orders;

static constexpr std::int32_t NoSample = INT32_MIN;

static CrossContact& contact(std::uint32_t i) { return at(cross.contacts, i); }
static CrossLog& log_of(std::uint32_t i) { return at(cross.logs, i); }

static std::uint32_t* array32(std::size_t n) {
    auto* p = static_cast<std::uint32_t*>(dos_heap_alloc((n + 1) * sizeof(std::uint32_t)));
    if (p == nullptr) fail_memory();
    return p;
}

static bool compatible(ModeClass a, ModeClass b) { return a == b || a == ModeClass::None || b == ModeClass::None; }

// The log that counts for a worked base; NoCall when none sent one.
static std::uint32_t entrant_of(std::uint32_t base) { return call_text(base).entrant; }

/* ==== the orders ==== */

static void make_orders() {
    std::size_t n = cross.contacts.n, calls = cross.calls.n;
    orders.own = array32(n);
    for (std::uint32_t i = 0; i < n; ++i) orders.own[i] = i;
    for (std::size_t l = 0; l < cross.logs.n; ++l) {
        const CrossLog& g = log_of(std::uint32_t(l));
        std::sort(orders.own + g.first, orders.own + g.first + g.n, [](std::uint32_t a, std::uint32_t b) {
            const CrossContact &x = contact(a), &y = contact(b);
            if (x.base != y.base) return x.base < y.base;
            if (x.band != y.band) return x.band < y.band;
            if (x.minute != y.minute) return x.minute < y.minute;
            return a < b;
        });
    }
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
    orders.by_base = array32(n);
    for (std::uint32_t i = 0; i < n; ++i) orders.by_base[last[contact(i).base]++] = i;
    dos_heap_free(last);
    for (std::size_t b = 0; b < calls; ++b)
        std::sort(orders.by_base + orders.base_start[b], orders.by_base + orders.base_start[b + 1],
                  [](std::uint32_t a, std::uint32_t c) {
                      const CrossContact &x = contact(a), &y = contact(c);
                      if (x.band != y.band) return x.band < y.band;
                      if (x.minute != y.minute) return x.minute < y.minute;
                      return a < c;
                  });
    orders.sample = reinterpret_cast<std::int32_t*>(array32(n));
}

// The contacts of log `g` with base `base`: [*from, *to) in orders.own.
static void own_range(const CrossLog& g, std::uint32_t base, std::uint32_t* from, std::uint32_t* to) {
    std::uint32_t* b = orders.own + g.first;
    std::uint32_t* e = b + g.n;
    std::uint32_t* lo = std::lower_bound(b, e, base, [](std::uint32_t i, std::uint32_t v) { return contact(i).base < v; });
    std::uint32_t* hi = std::upper_bound(lo, e, base, [](std::uint32_t v, std::uint32_t i) { return v < contact(i).base; });
    *from = std::uint32_t(lo - orders.own);
    *to = std::uint32_t(hi - orders.own);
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
            while (j < end && contact(orders.own[j]).base == head.base && contact(orders.own[j]).band == head.band)
                ++j;
            for (std::uint32_t k = i; k < j; ++k) {
                CrossContact& c = contact(orders.own[k]);
                for (std::uint32_t e = i; e < k; ++e) {
                    const CrossContact& before = contact(orders.own[e]);
                    if (before.cls == CheckClass::Dupe || !compatible(before.mode, c.mode)) continue;
                    if (period > 0 && period_of(before.minute, period) != period_of(c.minute, period)) continue;
                    c.cls = CheckClass::Dupe;
                    break;
                }
                c.pending = c.cls != CheckClass::Dupe && g.entrant;
            }
            i = j;
        }
    }
}

/* ==== matching two entrants' lists ==== */

struct Candidate {
    std::int32_t distance;
    std::uint32_t a, b;  // contact numbers
};
static Candidate* candidates;
static std::size_t candidate_room;

static void add_candidate(std::size_t* n, Candidate c) {
    if (*n == candidate_room) {
        std::size_t more = candidate_room == 0 ? 256 : candidate_room * 2;
        auto* bigger = static_cast<Candidate*>(dos_heap_alloc(more * sizeof(Candidate)));
        if (bigger == nullptr) fail_memory();
        if (*n > 0) std::memcpy(bigger, candidates, *n * sizeof(Candidate));
        dos_heap_free(candidates);
        candidates = bigger;
        candidate_room = more;
    }
    candidates[(*n)++] = c;
}

enum class Stage { Window, Relaxed };

// Matches the pending contacts of [a0, a1) and [b0, b1) (ranges of orders.own), nearest
// first; each pair made is handed to `made`.
template <typename Made>
static void match_lists(std::uint32_t a0, std::uint32_t a1, std::uint32_t b0, std::uint32_t b1, Stage stage,
                        Made made) {
    const int window = cross.settings.window, late = cross.settings.late;
    std::size_t n = 0;
    for (std::uint32_t i = a0; i < a1; ++i) {
        const CrossContact& x = contact(orders.own[i]);
        if (!x.pending) continue;
        std::int32_t tx = common_minute(x);
        for (std::uint32_t j = b0; j < b1; ++j) {
            const CrossContact& y = contact(orders.own[j]);
            if (!y.pending || !compatible(x.mode, y.mode)) continue;
            std::int32_t d = std::abs(tx - common_minute(y));
            bool fits = stage == Stage::Window ? x.band == y.band && d <= window
                                               : (x.band == y.band && d > window && d <= late) ||
                                                     (x.band != y.band && d <= window);
            if (fits) add_candidate(&n, {d, orders.own[i], orders.own[j]});
        }
    }
    if (n == 0) return;
    std::sort(candidates, candidates + n, [](const Candidate& p, const Candidate& q) {
        if (p.distance != q.distance) return p.distance < q.distance;
        if (p.a != q.a) return p.a < q.a;
        return p.b < q.b;
    });
    for (std::size_t k = 0; k < n; ++k) {
        CrossContact &x = contact(candidates[k].a), &y = contact(candidates[k].b);
        if (!x.pending || !y.pending) continue;
        x.pending = y.pending = 0;
        made(candidates[k].a, candidates[k].b);
    }
}

// Each pair of entrants that logged each other, once: `visit` gets the two ranges.
template <typename Visit>
static void each_pair(Visit visit) {
    for (std::uint32_t l = 0; l < cross.logs.n; ++l) {
        const CrossLog& g = log_of(l);
        if (!g.entrant) continue;
        std::uint32_t end = g.first + g.n;
        for (std::uint32_t i = g.first; i < end;) {
            std::uint32_t base = contact(orders.own[i]).base, j = i + 1;
            while (j < end && contact(orders.own[j]).base == base) ++j;
            std::uint32_t other = entrant_of(base);
            if (other != NoCall && other > l) {
                std::uint32_t b0, b1;
                own_range(log_of(other), g.base, &b0, &b1);
                if (b0 < b1) visit(i, j, b0, b1);
            }
            i = j;
        }
    }
}

/* ==== the clocks ==== */

// Each log's clock against the others: the median of its contacts' offsets against
// their nearest matches within --late, taken again with the offsets found, a few times.
static void correct_clocks() {
    for (int round = 0; round < 4; ++round) {
        std::size_t n = cross.contacts.n;
        for (std::size_t i = 0; i < n; ++i) orders.sample[i] = NoSample;
        each_pair([](std::uint32_t a0, std::uint32_t a1, std::uint32_t b0, std::uint32_t b1) {
            for (std::uint32_t i = a0; i < a1; ++i) {
                const CrossContact& x = contact(orders.own[i]);
                if (!x.pending) continue;
                std::int32_t best = INT32_MAX;
                std::uint32_t pick = NoContact;
                for (std::uint32_t j = b0; j < b1; ++j) {
                    const CrossContact& y = contact(orders.own[j]);
                    if (!y.pending || y.band != x.band || !compatible(x.mode, y.mode)) continue;
                    std::int32_t d = std::abs(common_minute(x) - common_minute(y));
                    if (d <= cross.settings.late && d < best) best = d, pick = orders.own[j];
                }
                if (pick == NoContact) continue;
                const CrossContact& y = contact(pick);
                // x's clock less the other's as corrected, and the other way round
                orders.sample[orders.own[i]] = x.minute - common_minute(y);
                orders.sample[pick] = y.minute - common_minute(x);
            }
        });
        bool moved = false;
        for (std::uint32_t l = 0; l < cross.logs.n; ++l) {
            CrossLog& g = log_of(l);
            std::int32_t* s = orders.sample + g.first;
            std::int32_t* e = std::partition(s, s + g.n, [](std::int32_t v) { return v != NoSample; });
            std::size_t k = std::size_t(e - s);
            int offset = 0;
            if (k >= 3) {
                std::nth_element(s, s + k / 2, e);
                offset = s[k / 2];
            }
            moved = moved || offset != g.offset;
            g.offset = offset;
        }
        if (!moved) break;
    }
}

/* ==== exchanges ==== */

static bool looks_like_rst(Field f) {
    if (f.n < 2 || f.n > 3) return false;
    char a = f.s[0], b = f.s[1];
    if (a < '1' || a > '5' || b < '1' || b > '9') return false;
    return f.n == 2 || (f.s[2] >= '1' && f.s[2] <= '9') || ascii_upper(f.s[2]) == 'N';
}

// Where the parts after a signal report begin: 1 when the first is one.
static int past_rst(const Field* part, int n) {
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
        if (a.n - i > 9 || b.n - j > 9) return a.n - i == b.n - j && std::memcmp(a.s + i, b.s + j, a.n - i) == 0;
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
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) v = std::min(v, d[i - 2][j - 2] + 1);
            d[i][j] = v;
        }
    return d[an][bn] <= most;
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
            std::int32_t t = common_minute(c);
            // the contacts that logged A on c's band, from the window's start
            std::uint32_t* lo = std::lower_bound(orders.by_base + from, orders.by_base + to, c,
                                                 [](std::uint32_t k, const CrossContact& v) {
                                                     const CrossContact& x = contact(k);
                                                     return x.band != v.band ? x.band < v.band
                                                                             : x.minute < v.minute - 24 * 60;
                                                 });
            std::uint32_t pick = NoContact;
            std::int32_t best = INT32_MAX;
            for (std::uint32_t* p = lo; p < orders.by_base + to; ++p) {
                const CrossContact& y = contact(*p);
                if (y.band != c.band || y.minute > c.minute + 24 * 60) break;
                if (!y.pending || y.log == l || !compatible(y.mode, c.mode)) continue;
                std::int32_t d = std::abs(t - common_minute(y));
                if (d > window || d >= best) continue;
                const CrossLog& other = log_of(y.log);
                const CallText& right = call_text(other.base);
                if (other.base == c.base || !within_edits(logged.s, logged.n, right.s, right.n, cross.settings.edits))
                    continue;
                best = d;
                pick = *p;
            }
            if (pick == NoContact) continue;
            CrossContact& y = contact(pick);
            c.cls = CheckClass::Bust;
            c.right = call_number(log_of(y.log).call, std::strlen(log_of(y.log).call));
            c.match = pick;
            y.match = i;
            y.cls = CheckClass::Ok;  // logged right; the other side's call was busted
            c.pending = y.pending = 0;
        }
    }
}

/* ==== the side out of sequence ==== */

// Whether a contact stands apart from its neighbours in its own log: on a band neither
// of them is on, or at a time before the one above it or after the one below it.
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
    return (i > g.first && c.minute < contact(i - 1).minute) ||
           (i + 1 < g.first + g.n && c.minute > contact(i + 1).minute);
}

static void flag_mismatch(std::uint32_t a, std::uint32_t b) {
    CrossContact &x = contact(a), &y = contact(b);
    bool band = x.band != y.band;
    CheckClass k = band ? CheckClass::Band : CheckClass::Time;
    bool xa = band ? band_apart(a) : time_apart(a), ya = band ? band_apart(b) : time_apart(b);
    x.match = b;
    y.match = a;
    x.cls = xa || !ya ? k : CheckClass::Ok;  // the side apart is flagged; neither or both: both
    y.cls = ya || !xa ? k : CheckClass::Ok;
}

/* ==== the rest, and the counts ==== */

static void settle_matched(std::uint32_t a, std::uint32_t b) {
    CrossContact &x = contact(a), &y = contact(b);
    x.match = b;
    y.match = a;
    x.cls = y.cls = CheckClass::Ok;
}

// A matched contact whose exchange received is not what the other side sent is XCH.
static void check_exchanges() {
    StoredExchanges mine, theirs;
    for (std::uint32_t i = 0; i < cross.contacts.n; ++i) {
        CrossContact& c = contact(i);
        if (c.cls != CheckClass::Ok || c.match == NoContact) continue;
        load_exchanges(c.exch, &mine);
        load_exchanges(contact(c.match).exch, &theirs);
        if (!same_exchange(mine, theirs, cross.settings)) c.cls = CheckClass::Xch;
    }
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
    if (cross.settings.clock) correct_clocks();
    each_pair([](std::uint32_t a0, std::uint32_t a1, std::uint32_t b0, std::uint32_t b1) {
        match_lists(a0, a1, b0, b1, Stage::Window, settle_matched);
    });
    find_busts();
    each_pair([](std::uint32_t a0, std::uint32_t a1, std::uint32_t b0, std::uint32_t b1) {
        match_lists(a0, a1, b0, b1, Stage::Relaxed, flag_mismatch);
    });
    check_exchanges();
    settle_rest();
    count_classes();
}
