// floor MODE LOG OUT: the least a program must do for a mode's work on a
// generated log, as a yardstick for the program itself. It reads the log in
// one piece, takes the fields the mode needs from each line once, makes each
// entry's key, radix-sorts the keys with the entries' numbers, and writes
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
#include <vector>

#include "log/bands.h"
#include "log/callsign_order.h"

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

// A stable least-significant-digit radix sort of (key, entry) pairs on the key's low `bits`.
struct Keyed {
    std::uint64_t key;
    std::uint32_t entry;
};
void radix_sort(std::vector<Keyed>& v, int bits) {
    std::vector<Keyed> spare(v.size());
    constexpr int Digit = 11;
    for (int shift = 0; shift < bits; shift += Digit) {
        std::vector<std::uint32_t> count((1u << Digit) + 1, 0);
        for (const Keyed& k : v) ++count[((k.key >> shift) & ((1u << Digit) - 1)) + 1];
        for (std::size_t d = 1; d < count.size(); ++d) count[d] += count[d - 1];
        for (const Keyed& k : v) spare[count[(k.key >> shift) & ((1u << Digit) - 1)]++] = k;
        v.swap(spare);
    }
}

// One contact as the sheets need it: its band, its letter slot, and its callsign word
// (whole, or without the "/" part).
struct Entry {
    const char* call;
    std::uint16_t len;   // of the text written
    std::uint16_t base;  // of the callsign without its "/" part: the key
    std::uint8_t band, slot;
};

Entry entry_of(const Line& l) {
    const char* w;
    std::size_t n = word_at(l, 13, &w);
    const char* slash = static_cast<const char*>(std::memchr(w, '/', n));
    std::size_t base = slash != nullptr ? std::size_t(slash - w) : n;
    char letter = base > 0 ? w[base - 1] : '@';  // the letter before any "/"
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 32);
    return {w, std::uint16_t(n), std::uint16_t(base), std::uint8_t(band_of(l)), std::uint8_t(letter - 64)};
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

// The check lists or dupe sheets of entries sorted by band, slot and key.
void write_sheets(Sink* s, const std::vector<Entry>& e, const std::vector<Keyed>& order, bool dupe,
                  const std::string& out, const std::string& stem) {
    const std::int64_t n = 8, width = dupe ? 10 : 8;
    std::size_t i = 0;
    while (i < order.size()) {
        int band = e[order[i].entry].band;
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
        while (i < order.size() && e[order[i].entry].band == band) {
            int slot = e[order[i].entry].slot;
            std::uint32_t cell = 0;
            std::int64_t pad = 0;
            for (; i < order.size() && e[order[i].entry].band == band && e[order[i].entry].slot == slot;
                 ++i, ++cell) {
                const Entry& x = e[order[i].entry];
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
                put(s, x.call, x.len);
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

    // The log in one piece, mapped.
    int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return 1;
    std::size_t got = std::size_t(st.st_size);
    const char* log =
        got == 0 ? ""
                 : static_cast<const char*>(mmap(nullptr, got, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0));
    if (log == MAP_FAILED) return 1;
    close(fd);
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
    std::vector<Keyed> order;
    order.reserve(got / 64 + 16);
    if (mode == "veb") {  // every line, remarks first, by call area, prefix and suffix
        // Each record carries its line's place and length: the gathering then reads the line
        // and nothing else.
        struct Placed {
            std::uint64_t key;
            std::uint32_t at, len;
        };
        std::vector<Placed> placed, spare;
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
        std::vector<Entry> entries;
        entries.reserve(got / 64 + 16);
        for_each_line([&](const Line& l) {
            if (l.len == 0 || l.text[0] == 'm' || l.text[0] == ';') return;
            if (!dupe && number_at(l, 68) == 0) return;
            Entry x = entry_of(l);
            if (!dupe) x.len = x.base;  // the "/" part is not shown
            std::uint64_t key;
            if (dupe) {
                char call[256];
                std::memcpy(call, x.call, x.base);
                call[x.base] = '\0';
                key = text_order_prefix(call, true);
            } else {
                std::uint32_t a = std::uint32_t(std::int32_t(number_at(l, 0)));
                std::uint32_t b = std::uint32_t(std::int32_t(number_at(l, 4)));
                std::uint32_t c = std::uint32_t(std::int32_t(number_at(l, 8)));
                key = a * 1000000u + b * 10000u + c;
            }
            order.push_back({key, std::uint32_t(entries.size())});
            entries.push_back(x);
        });
        if (dupe) {  // the callsign's prefix, then the tree above it: stable, so log order within
            radix_sort(order, 64);
            for (Keyed& k : order) k.key = std::uint64_t(entries[k.entry].band) << 5 | entries[k.entry].slot;
            radix_sort(order, 9);
        } else {  // the tree and the time key in one
            for (Keyed& k : order)
                k.key |= (std::uint64_t(entries[k.entry].band) << 5 | entries[k.entry].slot) << 32;
            radix_sort(order, 41);
        }
        if (dupe) {  // each repeat warned of once for every earlier entry of its class, in log order
            std::vector<std::uint32_t> earlier(entries.size(), 0);
            for (std::size_t i = 1; i < order.size(); ++i) {
                const Entry &x = entries[order[i].entry], &y = entries[order[i - 1].entry];
                if (x.band == y.band && x.slot == y.slot && x.base == y.base &&
                    std::memcmp(x.call, y.call, x.base) == 0)
                    earlier[order[i].entry] = earlier[order[i - 1].entry] + 1;
            }
            for (std::size_t i = 0; i < entries.size(); ++i)
                for (std::uint32_t k = 0; k < earlier[i]; ++k) {
                    put(&warnings, "\nmeskar", 7);
                    put(&warnings, said, sizeof said - 1);
                    put(&warnings, entries[i].call, entries[i].base);
                    put(&warnings, "\n", 1);
                }
        }
        put(&warnings, "\n", 1);
        drain(&warnings);
        write_sheets(&sink, entries, order, dupe, out, stem);
    } else if (mode == "fenro") {  // the stations by the number of bands they were worked on
        std::vector<Entry> entries;
        for_each_line([&](const Line& l) {
            if (l.len == 0 || l.text[0] == 'm' || l.text[0] == ';' || number_at(l, 68) == 0) return;
            Entry x = entry_of(l);
            char call[256];
            std::memcpy(call, x.call, x.base);
            call[x.base] = '\0';
            order.push_back({std::uint64_t(noascii_class(call)), std::uint32_t(entries.size())});
            entries.push_back(x);
        });
        radix_sort(order, 32);
        std::vector<std::vector<const Entry*>> lists(BandCount);
        put(&warnings, "\n", 1);
        const Entry* station = nullptr;
        std::uint32_t seen = 0;
        int bands = 0;
        for (const Keyed& k : order) {
            const Entry& x = entries[k.entry];
            std::uint32_t bit = 1u << x.band;
            if (station == nullptr || station->base != x.base ||
                std::memcmp(station->call, x.call, x.base) != 0) {
                if (bands > 1) lists[bands].push_back(station);
                station = &x;
                seen = bit;
                bands = 1;
            } else if (seen & bit) {
                put(&warnings, "fenro", 5);
                put(&warnings, said, sizeof said - 1);
                put(&warnings, x.call, x.base);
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
            for (const Entry* x : lists[count]) {
                if (cell % 8 == 0) put(&sink, "    ", 4);
                spaces(&sink, pad);
                put(&sink, x->call, x->base);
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
