// make_contest DIR LOGS CONTACTS [SEED]: writes a generated contest into DIR:
// the logs of LOGS entrants (DIR/logs/, most of them Cabrillo, some ADIF and
// some JARL electronic logs in Japan's time), about CONTACTS contacts each,
// with stations that send no log, bands changed by the hour, CW and phone,
// clocks off by minutes, and errors of every class at set rates; the truth
// of every contact beside them (DIR/truth.tsv: file, line, class, right call),
// and every contact as a Cabrillo QSO: line (DIR/lines.txt, what the sort
// floor sorts).
//
// make_contest --score TRUTH CHECKED: the precision and recall of each class
// of CHECKED (a checker's CHECKED.TSV, its rows in the truth's order) against
// TRUTH; fails when a row is missing or out of step.
//
// The truth is what a checker can know: a busted call of a station that sent
// no log cannot be told from a unique, so such a contact's truth is UNIQUE (the
// call in no other log) or UNCHECKED, as for every contact with such a
// station. A band error leaves the contact on a band its neighbours in its log
// are not on, a time error out of order with them, as in a real log.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

enum Class { Ok, Dupe, Bust, Nil, Xch, Band, Time, Unique, Unchecked, ClassCount };
const char* const ClassNames[ClassCount] = {"OK",   "DUPE", "BUST",   "NIL",      "XCH",
                                            "BAND", "TIME", "UNIQUE", "UNCHECKED"};

// The rates of a large contest's published figures, a contact each side.
constexpr double NoLogShare = 0.15, NilRate = 0.010, BustRate = 0.015, XchRate = 0.005, BandRate = 0.003,
                 TimeRate = 0.003, DupeRate = 0.010, ClockShare = 0.25;
constexpr int Hours = 24, BandsUsed = 5;
const char* const BandNames[BandsUsed] = {"3.5", "7", "14", "21", "28"};
const int BandKhz[BandsUsed] = {3500, 7000, 14000, 21000, 28000};
const char* const AdifBands[BandsUsed] = {"80M", "40M", "20M", "15M", "10M"};

struct Station {
    std::string call;
    int zone;
    int clock;        // minutes its clock is off
    int format;       // 0 Cabrillo, 1 ADIF, 2 JARL
    int band[Hours];  // the band it is on each hour
    bool entrant;
    int count;  // contacts logged
};

struct Entry {
    int minute;            // true time
    int shown_minute;      // as logged (clock, jitter, a time error)
    int band, shown_band;  // true and logged
    bool phone;
    std::string call;  // as logged
    int zone_rcvd;     // as logged
    Class truth;
    int partner;        // the station worked
    std::string right;  // a BUST's right call
};

std::mt19937_64 rng;
int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

std::string make_call(std::unordered_set<std::string>* taken) {
    static const char* const prefixes[] = {"JA", "JH", "JR", "JE", "JF", "JG", "JI", "JJ", "JK", "JL",
                                           "7K", "7L", "K",  "W",  "N",  "DL", "G",  "F",  "S5", "OH"};
    for (;;) {
        std::string c = prefixes[uniform(0, 19)];
        c += char('0' + uniform(0, 9));
        int letters = uniform(2, 3);
        for (int i = 0; i < letters; ++i) c += char('A' + uniform(0, 25));
        if (taken->insert(c).second) return c;
    }
}

// One edit of a call, a letter for a letter or a digit for a digit, or two turned round.
std::string bust(const std::string& call, const std::unordered_set<std::string>& taken) {
    for (;;) {
        std::string c = call;
        std::size_t i = std::size_t(uniform(0, int(c.size()) - 1));
        if (chance(0.2) && i + 1 < c.size() && c[i] != c[i + 1] && c[i + 1] != '/') {
            std::swap(c[i], c[i + 1]);
        } else if (c[i] >= '0' && c[i] <= '9') {
            c[i] = char('0' + (c[i] - '0' + uniform(1, 9)) % 10);
        } else if (c[i] >= 'A' && c[i] <= 'Z') {
            c[i] = char('A' + (c[i] - 'A' + uniform(1, 25)) % 26);
        } else {
            continue;
        }
        std::string base = c.substr(0, c.find('/'));
        if (!taken.count(c) && !taken.count(base)) return c;
    }
}

// The date and time of a minute from 2026-11-28 00:00 UTC (which a clock off by minutes,
// or Japan's time, may take to the day before or after).
void date_of(int minute, int* month, int* day, int* hhmm) {
    int total = minute + 1440;  // from 2026-11-27 00:00
    *day = 27 + total / 1440;
    *month = 11;
    if (*day > 30) *day -= 30, *month = 12;
    *hhmm = total % 1440 / 60 * 100 + total % 60;
}

void write_time(char* out, std::size_t cap, int minute, bool jarl) {
    int month, day, hhmm;
    date_of(minute + (jarl ? 9 * 60 : 0), &month, &day, &hhmm);
    if (jarl)
        std::snprintf(out, cap, "2026-%02d-%02d %02d:%02d", month, day, hhmm / 100, hhmm % 100);
    else
        std::snprintf(out, cap, "2026-%02d-%02d %04d", month, day, hhmm);
}

std::string file_name(const Station& s) {
    std::string n = s.call;
    std::replace(n.begin(), n.end(), '/', '_');
    return n + (s.format == 0 ? ".log" : s.format == 1 ? ".adi" : ".txt");
}

int generate(const char* dir, int logs, int contacts, unsigned seed) {
    rng.seed(seed);
    std::unordered_set<std::string> taken;
    int others = std::max(1, logs / 2);
    std::vector<Station> st(std::size_t(logs + others));
    for (std::size_t i = 0; i < st.size(); ++i) {
        Station& s = st[i];
        s.entrant = int(i) < logs;
        s.call = make_call(&taken);
        if (s.entrant && chance(0.02)) s.call += "/P";  // a portable: S58Y_P.log
        s.zone = uniform(1, 40);
        s.clock = s.entrant && chance(ClockShare) ? (chance(0.5) ? 1 : -1) * uniform(1, 8) : 0;
        s.format = !s.entrant ? 0 : chance(0.90) ? 0 : chance(0.5) ? 1 : 2;
        int b = uniform(0, BandsUsed - 1);
        for (int h = 0; h < Hours; ++h) {
            if (chance(0.4)) b = uniform(0, BandsUsed - 1);
            s.band[h] = b;
        }
    }
    // who is on each band each hour
    std::vector<int> on[Hours][BandsUsed];
    for (int i = 0; i < logs; ++i)
        for (int h = 0; h < Hours; ++h) on[h][st[std::size_t(i)].band[h]].push_back(i);
    std::vector<std::vector<Entry>> log(static_cast<std::size_t>(logs));
    std::unordered_set<std::uint64_t> worked;  // a pair on a band and mode, once
    auto pair_key = [](int a, int b, int band, bool phone) {
        if (a > b) std::swap(a, b);
        return (std::uint64_t(a) << 36) | (std::uint64_t(b) << 8) | std::uint64_t(band * 2 + phone);
    };
    auto jitter = [](const Station& s) { return s.clock + (chance(0.3) ? 1 : 0); };
    auto entry = [&](int self, int other, int minute, int band, bool phone) {
        Entry e{};
        e.minute = minute;
        e.shown_minute = minute + jitter(st[std::size_t(self)]);
        e.band = e.shown_band = band;
        e.phone = phone;
        e.call = st[std::size_t(other)].call;
        e.zone_rcvd = st[std::size_t(other)].zone;
        e.truth = Ok;
        e.partner = other;
        return e;
    };
    long long target = (long long)logs * contacts;
    long long made = 0;
    for (long long tries = 0; made < target && tries < target * 4; ++tries) {
        int a = uniform(0, logs - 1);
        if (st[std::size_t(a)].count >= contacts) continue;
        int minute = uniform(0, Hours * 60 - 1), hour = minute / 60;
        int band = st[std::size_t(a)].band[hour];
        bool phone = chance(0.2);
        int b = -1;
        if (!chance(NoLogShare)) {
            const std::vector<int>& there = on[hour][band];
            for (int k = 0; k < 8 && b < 0; ++k) {
                int c = there[std::size_t(uniform(0, int(there.size()) - 1))];
                if (c != a && st[std::size_t(c)].count < contacts) b = c;
            }
            if (b < 0) continue;
        } else {
            b = uniform(logs, logs + others - 1);
        }
        if (!worked.insert(pair_key(a, b, band, phone)).second) continue;
        Entry ea = entry(a, b, minute, band, phone);
        bool two = b < logs;
        Entry eb = two ? entry(b, a, minute, band, phone) : Entry{};
        bool keep_a = true, keep_b = two;
        // one error at most a contact, on one side
        double r = std::uniform_real_distribution<double>(0, 1)(rng);
        Entry* wrong = two && chance(0.5) ? &eb : &ea;
        if (two && r < NilRate) {  // one side did not log it: the other's is not in that log
            if (wrong == &eb)
                keep_b = false, ea.truth = Nil;
            else
                keep_a = false, eb.truth = Nil;
        } else if ((r -= NilRate) < BustRate) {
            wrong->call = bust(wrong->call, taken);
            wrong->right = st[std::size_t(wrong->partner)].call;
            wrong->truth = Bust;  // a station with no log: settled below
        } else if (two && (r -= BustRate) < XchRate) {
            wrong->zone_rcvd = (wrong->zone_rcvd + uniform(1, 5) - 1) % 40 + 1;
            wrong->truth = Xch;
        } else if (two && (r -= XchRate) < BandRate) {
            wrong->shown_band = (band + uniform(1, BandsUsed - 1)) % BandsUsed;
            wrong->truth = Band;
        } else if (two && (r -= BandRate) < TimeRate) {
            wrong->shown_minute += (chance(0.5) ? 1 : -1) * uniform(10, 25);
            wrong->truth = Time;
        }
        if (keep_a) {
            log[std::size_t(a)].push_back(ea);
            ++st[std::size_t(a)].count;
            ++made;
        }
        if (keep_b) {
            log[std::size_t(b)].push_back(eb);
            ++st[std::size_t(b)].count;
            ++made;
        }
        // a dupe: the same two again later in the hour, logged by one side or both
        int later = minute + uniform(2, 40);
        if (chance(DupeRate) && later / 60 == hour && keep_a && ea.truth == Ok &&
            (!keep_b || eb.truth == Ok)) {
            Entry da = entry(a, b, later, band, phone);
            da.truth = Dupe;
            log[std::size_t(a)].push_back(da);
            ++made;
            if (keep_b && chance(0.7)) {
                Entry db = entry(b, a, later, band, phone);
                db.truth = Dupe;
                log[std::size_t(b)].push_back(db);
                ++made;
            }
        }
    }
    // the log's own view of a dupe: a call, band and mode it shows again, in the order of
    // the times it shows (a band error can make one, or make the real one later a dupe)
    for (auto& l : log) {
        std::vector<std::size_t> by_time(l.size());
        for (std::size_t k = 0; k < l.size(); ++k) by_time[k] = k;
        std::stable_sort(by_time.begin(), by_time.end(),
                         [&](std::size_t x, std::size_t y) { return l[x].minute < l[y].minute; });
        std::stable_sort(by_time.begin(), by_time.end(),
                         [&](std::size_t x, std::size_t y) { return l[x].shown_minute < l[y].shown_minute; });
        std::unordered_set<std::string> shown;
        for (std::size_t k : by_time) {
            Entry& e = l[k];
            std::string key =
                e.call.substr(0, e.call.find('/')) + ' ' + char('0' + e.shown_band) + (e.phone ? 'P' : 'C');
            if (!shown.insert(key).second) {
                e.truth = Dupe;
                e.right.clear();
            }
        }
    }
    // a station that sent no log: UNIQUE where one log alone holds its call as logged
    std::unordered_map<std::string, int> loggers;
    for (auto& l : log) {
        std::unordered_set<std::string> seen;
        for (const Entry& e : l)
            if (seen.insert(e.call).second) ++loggers[e.call];
    }
    for (auto& l : log)
        for (Entry& e : l)
            if (!st[std::size_t(e.partner)].entrant && e.truth != Dupe) {
                e.truth = loggers[e.call] <= 1 ? Unique : Unchecked;
                e.right.clear();
            }
    std::string logs_dir = std::string(dir) + "/logs";
    std::string mk = "mkdir -p '" + logs_dir + "'";
    if (std::system(mk.c_str()) != 0) return 1;
    std::vector<int> order(static_cast<std::size_t>(logs));
    for (int i = 0; i < logs; ++i) order[std::size_t(i)] = i;
    std::sort(order.begin(), order.end(),
              [&](int x, int y) { return file_name(st[std::size_t(x)]) < file_name(st[std::size_t(y)]); });
    FILE* truth = std::fopen((std::string(dir) + "/truth.tsv").c_str(), "w");
    FILE* lines = std::fopen((std::string(dir) + "/lines.txt").c_str(), "w");
    if (truth == nullptr || lines == nullptr) return 1;
    for (int i : order) {
        const Station& s = st[std::size_t(i)];
        std::vector<Entry>& l = log[std::size_t(i)];
        std::stable_sort(l.begin(), l.end(),
                         [](const Entry& x, const Entry& y) { return x.minute < y.minute; });
        std::string name = file_name(s);
        FILE* f = std::fopen((logs_dir + "/" + name).c_str(), "w");
        if (f == nullptr) return 1;
        int line = 0;
        if (s.format == 0) {
            std::fprintf(f, "START-OF-LOG: 3.0\nCALLSIGN: %s\nCONTEST: BENCH-TEST\n", s.call.c_str());
            line = 3;
        } else if (s.format == 1) {
            std::fprintf(f, "Generated for the bench\n<EOH>\n");
            line = 2;
        } else {
            std::fprintf(f,
                         "<SUMMARYSHEET VERSION=R2.0>\n<CALLSIGN>%s</CALLSIGN>\n</SUMMARYSHEET>\n"
                         "<LOGSHEET TYPE=BENCH>\n",
                         s.call.c_str());
            line = 4;
        }
        for (const Entry& e : l) {
            ++line;
            char when[32], qso[200];
            const char* rst = e.phone ? "59" : "599";
            write_time(when, sizeof when, e.shown_minute, false);
            std::snprintf(qso, sizeof qso, "QSO: %5d %s %s %s %s %02d %s %s %02d\n",
                          BandKhz[e.shown_band] + 25, e.phone ? "PH" : "CW", when, s.call.c_str(), rst,
                          s.zone, e.call.c_str(), rst, e.zone_rcvd);
            std::fputs(qso, lines);
            if (s.format == 0) {
                std::fputs(qso, f);
            } else if (s.format == 1) {
                int month, day, hhmm;
                date_of(e.shown_minute, &month, &day, &hhmm);
                std::fprintf(f,
                             "<CALL:%zu>%s <QSO_DATE:8>2026%02d%02d <TIME_ON:4>%04d <BAND:%zu>%s <MODE:%d>%s "
                             "<RST_SENT:%zu>%s <STX_STRING:2>%02d <RST_RCVD:%zu>%s <SRX_STRING:2>%02d "
                             "<STATION_CALLSIGN:%zu>%s <EOR>\n",
                             e.call.size(), e.call.c_str(), month, day, hhmm,
                             std::strlen(AdifBands[e.shown_band]), AdifBands[e.shown_band], e.phone ? 3 : 2,
                             e.phone ? "SSB" : "CW", std::strlen(rst), rst, s.zone, std::strlen(rst), rst,
                             e.zone_rcvd, s.call.size(), s.call.c_str());
            } else {
                write_time(when, sizeof when, e.shown_minute, true);
                std::fprintf(f, "%s %s %s %s %s %02d %s %02d\n", when, BandNames[e.shown_band],
                             e.phone ? "SSB" : "CW", e.call.c_str(), rst, s.zone, rst, e.zone_rcvd);
            }
            std::fprintf(truth, "%s\t%d\t%s\t%s\n", name.c_str(), line, ClassNames[e.truth], e.right.c_str());
        }
        std::fputs(s.format == 0 ? "END-OF-LOG:\n" : s.format == 2 ? "</LOGSHEET>\n" : "", f);
        std::fclose(f);
    }
    std::fclose(truth);
    std::fclose(lines);
    std::printf("%lld contacts in %d logs\n", made, logs);
    return 0;
}

// Splits a tab-separated row into its fields.
std::vector<std::string> fields(const char* line) {
    std::vector<std::string> out(1);
    for (const char* p = line; *p != '\0' && *p != '\n'; ++p)
        if (*p == '\t')
            out.emplace_back();
        else
            out.back() += *p;
    return out;
}

int score(const char* truth_path, const char* checked_path) {
    FILE* truth = std::fopen(truth_path, "r");
    FILE* checked = std::fopen(checked_path, "r");
    if (truth == nullptr || checked == nullptr) return std::perror("make_contest --score"), 2;
    static char a[4096], b[4096];
    long long hit[ClassCount] = {}, said[ClassCount] = {}, real[ClassCount] = {}, rows = 0;
    if (std::fgets(b, sizeof b, checked) == nullptr) return 2;  // the heading row
    auto class_of = [](const std::string& s) {
        for (int k = 0; k < ClassCount; ++k)
            if (s == ClassNames[k]) return k;
        return -1;
    };
    while (std::fgets(a, sizeof a, truth) != nullptr) {
        if (std::fgets(b, sizeof b, checked) == nullptr) return std::fprintf(stderr, "a row is missing\n"), 1;
        std::vector<std::string> t = fields(a), c = fields(b);
        std::string file = c.size() > 1 ? c[1].substr(c[1].rfind('/') + 1) : "";
        if (c.size() < 9 || file != t[0] || c[2] != t[1])
            return std::fprintf(stderr, "out of step: %s against %s", a, b), 1;
        int want = class_of(t[2]), got = class_of(c[7]);
        if (want < 0 || got < 0) return std::fprintf(stderr, "no class: %s", b), 1;
        ++real[want];
        ++said[got];
        if (want == got && (want != Bust || c[8] == t[3])) ++hit[want];
        ++rows;
    }
    if (std::fgets(b, sizeof b, checked) != nullptr) return std::fprintf(stderr, "a row too many\n"), 1;
    std::printf("%-10s %9s %9s %9s %9s\n", "class", "truth", "found", "precision", "recall");
    for (int k = 0; k < ClassCount; ++k) {
        double p = said[k] == 0 ? 1.0 : double(hit[k]) / double(said[k]);
        double r = real[k] == 0 ? 1.0 : double(hit[k]) / double(real[k]);
        std::printf("%-10s %9lld %9lld %9.4f %9.4f\n", ClassNames[k], real[k], said[k], p, r);
    }
    std::printf("%lld contacts\n", rows);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--score") == 0) return score(argv[2], argv[3]);
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: make_contest DIR LOGS CONTACTS [SEED] | --score TRUTH CHECKED\n");
        return 2;
    }
    int logs = std::atoi(argv[2]), contacts = std::atoi(argv[3]);
    if (logs < 2 || contacts < 1)
        return std::fprintf(stderr, "make_contest: at least 2 logs and 1 contact\n"), 2;
    return generate(argv[1], logs, contacts, argc > 4 ? unsigned(std::strtoul(argv[4], nullptr, 10)) : 1u);
}
