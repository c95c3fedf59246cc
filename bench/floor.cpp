// floor MODE LOG OUT: the least a program must do for a mode's work on a
// generated log, as a yardstick for the program itself. It reads the log in
// one piece, with read() into memory of its own as the program must (never
// mapping it), takes the fields the mode needs from each line once, makes each
// entry's key, radix-sorts records that carry what the reports show (dealt by
// tree, or by the keys' top bits, into parts sorted in the cache), and writes
// what the mode writes: the sorted log (veb), the check lists (torvak), the
// dupe sheets and the repeat warnings (meskar), or the multi-band lists
// (fenro). OUT is "-" (standard output, every report in turn, as the mode
// writes them when no log is named) or a folder (a file a report, named as
// the mode names them). The veb, torvak and fenro reports are the mode's own
// to the byte on the benchmark's logs, and meskar's differ from the mode's
// only where two callsigns of more than eight characters agree in their last
// eight (their order is left as the log has it). It knows only the narrow
// layout and lines shorter than 255 bytes, as make_log writes them; it is no
// log reader.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "index/bands.h"
#include "index/callsign_order.h"

namespace {

struct Line {
    const char* text;
    std::uint32_t len;
};

// The sink: one buffer, written out in large pieces, each "\n" as CR LF.
struct Sink {
    int fd = -1;
    std::vector<char> buf = std::vector<char>(1 << 20);
    std::size_t len = 0;
};

void drain(Sink* s) {
    std::size_t done = 0;
    while (done < s->len) {
        ssize_t n = write(s->fd, s->buf.data() + done, s->len - done);
        if (n <= 0) std::exit(1);
        done += std::size_t(n);
    }
    s->len = 0;
}
void put(Sink* s, const char* p, std::size_t n) {
    if (s->len + n + 2 > s->buf.size()) drain(s);
    std::memcpy(s->buf.data() + s->len, p, n);
    s->len += n;
}
void put_text(Sink* s, const char* p) { put(s, p, std::strlen(p)); }
void newline(Sink* s) { put(s, "\r\n", 2); }
void spaces(Sink* s, std::int64_t n) {
    for (n = n < 0 ? -n : n; n > 0; n -= 32)
        put(s, "                                ", std::size_t(std::min<std::int64_t>(n, 32)));
}

// A number field as "%d" reads it, kept to 16 bits: digits only, as make_log writes them.
std::int16_t number_at(const Line& l, std::size_t col) {
    std::size_t i = col;
    while (i < l.len && l.text[i] == ' ') ++i;
    bool negative = i < l.len && l.text[i] == '-';
    if (negative) ++i;
    std::int32_t v = 0;
    for (; i < l.len && l.text[i] >= '0' && l.text[i] <= '9'; ++i) v = (v * 10 + (l.text[i] - '0')) & 0xFFFF;
    return std::int16_t(negative ? -v : v);
}
// The word at `col` after blanks: its start and length.
std::size_t word_at(const Line& l, std::size_t col, const char** w) {
    std::size_t i = col;
    while (i < l.len && l.text[i] == ' ') ++i;
    std::size_t j = i;
    while (j < l.len && l.text[j] != ' ') ++j;
    *w = l.text + i;
    return j - i;
}
int band_of(const Line& l) {
    const char* w;
    std::size_t n = word_at(l, 58, &w);
    for (int b = 1; b < BandCount; ++b)
        if (std::strlen(BandTable[b].name) == n && std::memcmp(BandTable[b].name, w, n) == 0) return b;
    return 0;
}

// The large arrays in huge pages where the host grants them, as the program's own pool
// is, and left as they come: a vector of these does not clear what it is about to fill.
template <typename T>
struct Huge {
    using value_type = T;
    Huge() = default;
    template <typename U>
    Huge(const Huge<U>&) {}
    static std::size_t rounded(std::size_t n) {
        return (n * sizeof(T) + (2u << 20) - 1) & ~std::size_t((2u << 20) - 1);
    }
    T* allocate(std::size_t n) {
        void* p = mmap(nullptr, rounded(n), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) std::exit(1);
        madvise(p, rounded(n), MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) { munmap(p, rounded(n)); }
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    bool operator==(const Huge&) const { return true; }
};
template <typename T>
using Big = std::vector<T, Huge<T>>;

int bit_length(std::uint64_t v) { return v == 0 ? 0 : 64 - __builtin_clzll(v); }

// One contact as a sheet shows it. The first eight bytes of its callsign travel with it,
// so that the sheets are written from the sorted records, not from all over the log.
struct Shown {
    std::uint64_t key;    // its order within its tree
    char call[8];         // the shown callsign's first bytes
    std::uint32_t at;     // where the callsign stands in the log
    std::uint32_t entry;  // its number in log order
    std::uint16_t tree;   // band and letter slot
    std::uint8_t len;     // of the callsign shown
    std::uint8_t base;    // of the callsign without its "/" part
    std::uint8_t band, slot;
};

const char* text_of(const Shown& x, const char* log) { return x.len <= 8 ? x.call : log + x.at; }
const char* base_of(const Shown& x, const char* log) { return x.base <= 8 ? x.call : log + x.at; }

Shown shown_of(const Line& l, const char* log, std::uint32_t entry) {
    const char* w;
    std::size_t n = word_at(l, 13, &w);
    const char* slash = static_cast<const char*>(std::memchr(w, '/', n));
    std::size_t base = slash != nullptr ? std::size_t(slash - w) : n;
    char letter = base > 0 ? w[base - 1] : '@';  // the letter before any "/"
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 32);
    Shown x{};
    std::memcpy(x.call, w, std::min<std::size_t>(n, 8));
    x.at = std::uint32_t(w - log);
    x.entry = entry;
    x.len = std::uint8_t(n);
    x.base = std::uint8_t(base);
    x.band = std::uint8_t(band_of(l));
    x.slot = std::uint8_t(letter - 64);
    x.tree = std::uint16_t(x.band << 5 | x.slot);
    return x;
}

// Sorts the records of [first, last) by key, stably, with `spare` as room for as many:
// a least-significant-digit radix on the bits the keys' span needs, in the cache.
void sort_in_cache(Shown* first, Shown* last, Shown* spare) {
    std::size_t n = std::size_t(last - first);
    if (n < 2) return;
    if (n <= 16) {  // by insertion: stable
        for (Shown* x = first + 1; x != last; ++x)
            for (Shown* y = x; y != first && y[-1].key > y->key; --y) std::swap(y[-1], y[0]);
        return;
    }
    std::uint64_t low = first->key, high = first->key;
    for (const Shown* x = first; x != last; ++x) low = std::min(low, x->key), high = std::max(high, x->key);
    int bits = bit_length(high - low);
    int passes = (bits + 10) / 11, digit = passes == 0 ? 0 : (bits + passes - 1) / passes;
    std::uint64_t mask = (std::uint64_t(1) << digit) - 1;
    Shown *from = first, *to = spare;
    for (int pass = 0, shift = 0; pass < passes; ++pass, shift += digit) {
        std::uint32_t count[(1 << 11) + 1];
        std::fill(count, count + mask + 2, 0u);
        for (std::size_t i = 0; i < n; ++i) ++count[(((from[i].key - low) >> shift) & mask) + 1];
        for (std::uint64_t d = 1; d <= mask + 1; ++d) count[d] += count[d - 1];
        for (std::size_t i = 0; i < n; ++i) to[count[((from[i].key - low) >> shift) & mask]++] = from[i];
        std::swap(from, to);
    }
    if (from != first) std::copy(from, from + n, first);
}

// Deals the records into `out` by `digit_of`, stably, and returns where each part begins.
template <typename DigitOf>
std::vector<std::size_t> deal(const Big<Shown>& in, Big<Shown>& out, std::size_t digits, DigitOf digit_of) {
    std::vector<std::size_t> start(digits + 1, 0);
    for (const Shown& x : in) ++start[digit_of(x) + 1];
    for (std::size_t d = 1; d <= digits; ++d) start[d] += start[d - 1];
    std::vector<std::size_t> at(start.begin(), start.end() - 1);
    for (const Shown& x : in) out[at[digit_of(x)]++] = x;
    return start;
}

// Sorts the records by tree, then key, stably: dealt by tree (or, for one tree, by the
// keys' top bits) into parts that fit the cache, each part then sorted there.
void sort_by_tree_and_key(Big<Shown>& v) {
    Big<Shown> out(v.size());
    bool one_tree = std::all_of(v.begin(), v.end(), [&](const Shown& x) { return x.tree == v[0].tree; });
    std::vector<std::size_t> start;
    if (one_tree && !v.empty()) {
        std::uint64_t low = v[0].key, high = v[0].key;
        for (const Shown& x : v) low = std::min(low, x.key), high = std::max(high, x.key);
        int shift = std::max(0, bit_length(high - low) - 16);
        start = deal(v, out, std::size_t((high - low) >> shift) + 1,
                     [&](const Shown& x) { return std::size_t((x.key - low) >> shift); });
    } else {
        start = deal(v, out, 1 << 9, [](const Shown& x) { return std::size_t(x.tree); });
    }
    std::size_t largest = 0;
    for (std::size_t d = 0; d + 1 < start.size(); ++d) largest = std::max(largest, start[d + 1] - start[d]);
    Big<Shown> spare(largest);
    for (std::size_t d = 0; d + 1 < start.size(); ++d)
        sort_in_cache(out.data() + start[d], out.data() + start[d + 1], spare.data());
    v.swap(out);
}

const char* open_sheet(Sink* s, const std::string& out, const std::string& stem, const char* ext) {
    if (out == "-") return "";
    if (s->fd > 1) {
        drain(s);
        close(s->fd);
    }
    static std::string name;
    name = stem + ext;
    s->fd = open((out + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (s->fd < 0) std::exit(1);
    return name.c_str();
}

// The check lists or dupe sheets of records sorted by tree and key.
void write_sheets(Sink* s, const Big<Shown>& e, const char* log, bool dupe, const std::string& out,
                  const std::string& stem) {
    const std::int64_t n = 8, width = dupe ? 10 : 8;
    std::size_t i = 0;
    while (i < e.size()) {
        int band = e[i].band;
        const char* file = open_sheet(s, out, stem, BandTable[band].extension);
        if (dupe) {
            spaces(s, (n / 2 - 3) * 9 + (n % 2 + 1) * 4);
            put_text(s, ">>>>>>  DupeCheckSheet  File :");
            if (std::strlen(file) < 13) spaces(s, std::int64_t(13 - std::strlen(file)));
            put_text(s, file);
            put_text(s, "  <<<<<<");
            newline(s), newline(s), newline(s);
        } else {
            spaces(s, (width * n + 4) / 2 - 19);
            put_text(s, "---  Check List  Band: ");
            put_text(s, BandTable[band].name);
            put_text(s, " MHz  ---");
            newline(s), newline(s);
        }
        std::uint64_t total = 0;
        while (i < e.size() && e[i].band == band) {
            int slot = e[i].slot;
            std::uint32_t cell = 0;
            std::int64_t pad = 0;
            for (; i < e.size() && e[i].band == band && e[i].slot == slot; ++i, ++cell) {
                const Shown& x = e[i];
                if (cell % n == 0) {
                    if (cell != 0) {
                        put(s, "    ", 4);
                    } else if (dupe) {
                        const char full[2] = {char(0x82), char(0x5F + slot)};  // the full-width capital
                        put(s, full, 2);
                        put(s, ": ", 2);
                    } else {
                        const char index[4] = {'[', char(64 + slot), ']', ' '};
                        put(s, index, 4);
                    }
                }
                spaces(s, pad);
                put(s, text_of(x, log), x.len);
                if ((cell + 1) % n != 0) {
                    pad = width - x.len;
                } else {
                    newline(s);
                    pad = 0;
                }
            }
            if (cell % n != 0) newline(s);
            newline(s);
            total += cell;
        }
        char number[32];
        if (dupe) {
            spaces(s, ((n + 1) / 2 - 3) * 9 + ((n + 1) % 2 + 1) * 4);
            std::snprintf(number, sizeof number, "%6llu", static_cast<unsigned long long>(total));
            put_text(s, ">>>>>>      Stations  =");
            put_text(s, number);
            put_text(s, "      <<<<<<");
        } else {
            spaces(s, (width * n + 4) / 2 - 13);
            std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(total));
            put_text(s, "---  Stations: ");
            put_text(s, number);
            put_text(s, " ---");
        }
        newline(s);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: floor torvak|meskar|veb|fenro LOG OUT\n", stderr);
        return 2;
    }
    std::string mode = argv[1], out = argv[3];
    std::string path = argv[2], stem = path.substr(path.rfind('/') + 1);
    stem = stem.substr(0, stem.find('.'));
    for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));

    // The log in one piece, read as the program must read it: into memory of its own (in
    // huge pages where granted, as the program's pool is), to its end whatever fstat said
    // of its size, never mapped.
    int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return 1;
    Huge<char> room;
    std::size_t cap = std::max<std::size_t>(std::size_t(st.st_size) + 1, 1u << 20), got = 0;
    char* buf = room.allocate(cap);
    for (;;) {
        if (got == cap) {  // longer than it said: twice the room
            char* bigger = room.allocate(cap * 2);
            std::memcpy(bigger, buf, got);
            room.deallocate(buf, cap);
            buf = bigger;
            cap *= 2;
        }
        ssize_t n = read(fd, buf + got, std::min<std::size_t>(cap - got, 1u << 30));
        if (n < 0) return 1;
        if (n == 0) break;
        got += std::size_t(n);
    }
    close(fd);
    const char* log = buf;
    // Calls each(line) for every line of the log, in order.
    auto for_each_line = [&](auto each) {
        for (const char *p = log, *end = p + got; p < end;) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
            if (nl == nullptr) nl = end;
            each(Line{p, std::uint32_t(nl - p)});
            p = nl + 1;
        }
    };

    Sink sink;
    sink.fd = 1;
    // Standard error ends the reading with a newline, after the warnings of the reading.
    Sink warnings;
    warnings.fd = 2;
    const char said[] = ": \x8F\x64\x95\xA1\x83\x52\x81\x5B\x83\x8B\x83\x54\x83\x43\x83\x93: ";
    if (mode == "veb") {  // every line, remarks first, by call area, prefix and suffix
        // Each record carries its line's place and length: the gathering then reads the line
        // and nothing else.
        struct Placed {
            std::uint64_t key;
            std::uint32_t at, len;
        };
        Big<Placed> placed, spare;
        placed.reserve(got / 64 + 16);
        for_each_line([&](const Line& l) {
            if (l.len == 0) return;
            std::uint64_t key = 0;
            if (l.text[0] != 'm' && l.text[0] != ';') {  // the callsign up to any "/": its class
                const char* w;
                std::size_t n = word_at(l, 13, &w);
                char call[256];
                std::size_t k = 0;
                for (; k < n && w[k] != '/'; ++k) call[k] = w[k];
                call[k] = '\0';
                key = std::uint64_t(noascii_class(call)) + 1;
            }
            placed.push_back({key, std::uint32_t(l.text - log), l.len});
        });
        spare.resize(placed.size());
        for (int shift = 0; shift < 33; shift += 11) {
            std::uint32_t count[2049] = {};
            for (const Placed& p : placed) ++count[((p.key >> shift) & 2047) + 1];
            for (int d = 1; d < 2049; ++d) count[d] += count[d - 1];
            for (const Placed& p : placed) spare[count[(p.key >> shift) & 2047]++] = p;
            placed.swap(spare);
        }
        put(&warnings, "\n", 1);
        drain(&warnings);
        open_sheet(&sink, out, stem, ".ALD");
        for (std::size_t i = 0; i < placed.size(); ++i) {  // the lines lie all over the log: asked for ahead
            if (i + 32 < placed.size()) {
                __builtin_prefetch(log + placed[i + 32].at);
                __builtin_prefetch(log + placed[i + 32].at + 64);
            }
            std::size_t n = placed[i].len;
            if (sink.len + n + 2 > sink.buf.size()) drain(&sink);
            char* to = sink.buf.data() + sink.len;
            std::memcpy(to, log + placed[i].at, n);
            to[n] = '\r';
            to[n + 1] = '\n';
            sink.len += n + 2;
        }
    } else if (mode == "torvak" || mode == "meskar") {  // by band, letter, then time or callsign
        bool dupe = mode == "meskar";
        Big<Shown> shown;
        shown.reserve(got / 64 + 16);
        for_each_line([&](const Line& l) {
            if (l.len == 0 || l.text[0] == 'm' || l.text[0] == ';') return;
            if (!dupe && number_at(l, 68) == 0) return;
            Shown x = shown_of(l, log, std::uint32_t(shown.size()));
            if (!dupe) x.len = x.base;  // the "/" part is not shown
            if (dupe) {
                char call[256];
                std::memcpy(call, log + x.at, x.base);
                call[x.base] = '\0';
                x.key = text_order_prefix(call, true);
            } else {
                std::uint32_t a = std::uint32_t(std::int32_t(number_at(l, 0)));
                std::uint32_t b = std::uint32_t(std::int32_t(number_at(l, 4)));
                std::uint32_t c = std::uint32_t(std::int32_t(number_at(l, 8)));
                x.key = a * 1000000u + b * 10000u + c;
            }
            shown.push_back(x);
        });
        if (dupe) {  // each repeat warned of once for every earlier entry of its class, in log order
            Big<Shown> by_entry = shown;
            std::vector<std::uint32_t> earlier(shown.size(), 0);
            sort_by_tree_and_key(shown);
            for (std::size_t i = 1; i < shown.size(); ++i) {
                const Shown &x = shown[i], &y = shown[i - 1];
                if (x.tree == y.tree && x.base == y.base &&
                    std::memcmp(base_of(x, log), base_of(y, log), x.base) == 0)
                    earlier[x.entry] = earlier[y.entry] + 1;
            }
            for (std::size_t i = 0; i < earlier.size(); ++i)
                for (std::uint32_t k = 0; k < earlier[i]; ++k) {
                    put(&warnings, "\nmeskar", 7);
                    put(&warnings, said, sizeof said - 1);
                    put(&warnings, base_of(by_entry[i], log), by_entry[i].base);
                    put(&warnings, "\n", 1);
                }
        } else {
            sort_by_tree_and_key(shown);
        }
        put(&warnings, "\n", 1);
        drain(&warnings);
        write_sheets(&sink, shown, log, dupe, out, stem);
    } else if (mode == "fenro") {  // the stations by the number of bands they were worked on
        Big<Shown> shown;
        shown.reserve(got / 64 + 16);
        for_each_line([&](const Line& l) {
            if (l.len == 0 || l.text[0] == 'm' || l.text[0] == ';' || number_at(l, 68) == 0) return;
            Shown x = shown_of(l, log, std::uint32_t(shown.size()));
            char call[256];
            std::memcpy(call, log + x.at, x.base);
            call[x.base] = '\0';
            x.key = noascii_class(call);
            x.tree = 0;
            x.len = x.base;
            shown.push_back(x);
        });
        sort_by_tree_and_key(shown);
        std::vector<std::vector<const Shown*>> lists(BandCount);
        put(&warnings, "\n", 1);
        const Shown* station = nullptr;
        std::uint32_t seen = 0;
        int bands = 0;
        for (const Shown& x : shown) {
            std::uint32_t bit = 1u << x.band;
            if (station == nullptr || station->base != x.base ||
                std::memcmp(base_of(*station, log), base_of(x, log), x.base) != 0) {
                if (bands > 1) lists[bands].push_back(station);
                station = &x;
                seen = bit;
                bands = 1;
            } else if (seen & bit) {
                put(&warnings, "fenro", 5);
                put(&warnings, said, sizeof said - 1);
                put(&warnings, text_of(x, log), x.base);
                put(&warnings, " (", 2);
                put_text(&warnings, BandTable[x.band].name);
                put(&warnings, " MHz)\n", 6);
            } else {
                seen |= bit;
                ++bands;
            }
        }
        if (bands > 1) lists[bands].push_back(station);
        drain(&warnings);
        open_sheet(&sink, out, stem, ".XBL");
        for (int count = BandCount - 1; count >= 2; --count) {
            if (lists[count].empty()) continue;
            char heading[32];
            std::snprintf(heading, sizeof heading, "%d bands:", count);
            put_text(&sink, heading);
            newline(&sink);
            std::int64_t pad = 0;
            std::uint32_t cell = 0;
            for (const Shown* x : lists[count]) {
                if (cell % 8 == 0) put(&sink, "    ", 4);
                spaces(&sink, pad);
                put(&sink, text_of(*x, log), x->base);
                if (++cell % 8 != 0) {
                    pad = 8 - x->base;
                } else {
                    newline(&sink);
                    pad = 0;
                }
            }
            if (cell % 8 != 0) newline(&sink);
            newline(&sink);
        }
    } else {
        std::fputs("usage: floor torvak|meskar|veb|fenro LOG OUT\n", stderr);
        return 2;
    }
    drain(&sink);
    if (sink.fd > 1) close(sink.fd);
    return 0;
}
