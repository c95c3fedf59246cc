// make_log LINES ORDER [SEED [POINTS [FORMAT]]]: writes a generated contest log
// in the narrow layout to standard output, as merged logs of many entrants
// look: domestic callsigns worked on several bands, repeats, portable
// stations. ORDER is time, reverse-time, call, reverse-call or shuffled;
// "call" is the callsign's text order (what sort -k4,4 gives). POINTS
// (default 1) is written on every line: 0 makes a log that mode TORVAK files
// nothing of. FORMAT cabrillo writes the same contacts as a Cabrillo log, jarl
// as a JARL electronic log; the
// other FORMATs are shapes that once made the index slow: lower (callsigns in
// lower case), long (callsigns of 12 characters alike in their right-hand 8),
// ten (10 stations in all), oneband (every contact on 7 MHz), wide (the wide
// layout).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

struct Contact {
    std::string call;
    std::string line;
};

// The contact of a fixed-column line as a Cabrillo QSO: line: the frequency for the band
// (a word above 30 MHz), the date and time, the callsign and the received exchange.
static std::string cabrillo_line(const char* fixed) {
    static const char* const bands[][2] = {{"1.9", "1910"}, {"3.5", "3535"}, {"7", "7020"}, {"14", "14050"},
                                           {"21", "21050"}, {"28", "28100"}, {"50", "50"},  {"144", "144"},
                                           {"430", "432"},  {"1200", "1.2G"}};
    char call[32], band[16], exch[8];
    std::sscanf(fixed + 13, "%31s", call);
    std::sscanf(fixed + 58, "%15s", band);
    std::sscanf(fixed + 46, "%7s", exch);
    const char* freq = "7020";
    for (const auto& b : bands)
        if (std::strcmp(b[0], band) == 0) freq = b[1];
    char line[160];
    std::snprintf(line, sizeof line, "QSO: %5s CW 2026-12-%.2s %.4s JA1ZLO        599 10M    %-13s 599 %s\n",
                  freq, fixed + 4, fixed + 8, call, exch);
    return line;
}

// The same contact as a line of a JARL log sheet: date, time, band in MHz, mode, callsign,
// the sent and received exchanges, the multiplier and the points.
static std::string jarl_line(const char* fixed) {
    char call[32], band[16], exch[8];
    std::sscanf(fixed + 13, "%31s", call);
    std::sscanf(fixed + 58, "%15s", band);
    std::sscanf(fixed + 46, "%7s", exch);
    char line[160];
    std::snprintf(line, sizeof line, "2026-12-%.2s %.2s:%.2s %-4s CW %-13s 599 10M 599 %-6s %-6s 1\n",
                  fixed + 4, fixed + 8, fixed + 10, band, call, exch, exch);
    return line;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs(
            "usage: make_log LINES time|reverse-time|call|reverse-call|shuffled [SEED [POINTS "
            "[cabrillo|jarl]]]\n",
            stderr);
        return 2;
    }
    long n = std::atol(argv[1]);
    std::string order = argv[2];
    std::mt19937_64 rng(argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1);
    int points = argc > 4 ? std::atoi(argv[4]) : 1;
    std::string format = argc > 5 ? argv[5] : "fixed";
    bool cabrillo = format == "cabrillo", jarl = format == "jarl";
    const char* prefixes[] = {"JA", "JH", "JR", "JE", "JF", "JG", "JI", "JJ", "JK", "JL", "JM",
                              "JN", "JO", "JP", "JQ", "JS", "7K", "7L", "7M", "7N", "7J", "8J"};
    const char* bands[] = {"1.9", "3.5", "7", "14", "21", "28", "50", "144", "430", "1200"};
    std::vector<std::string> stations;  // about one station per four contacts
    for (long i = 0; i < n / 4 + 1; ++i) {
        std::string c = prefixes[rng() % 22];
        c += char('0' + rng() % 10);
        int suffix = rng() % 3 == 0 ? 2 : 3;
        for (int k = 0; k < suffix; ++k) c += char('A' + rng() % 26);
        if (rng() % 20 == 0) c += rng() % 2 ? "/P" : "/1";
        if (format == "long") {  // the varying part at the left, the right-hand 8 alike
            c = c.substr(0, c.find('/'));
            c = c.substr(0, 4) + c.substr(c.size() - 2) + "ZZZZZZZZ";
        }
        if (format == "lower")
            for (char& ch : c) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        stations.push_back(c);
    }
    if (format == "ten") stations.resize(std::min<std::size_t>(10, stations.size()));
    std::vector<Contact> log(static_cast<std::size_t>(n));
    char line[160];
    for (long i = 0; i < n; ++i) {
        const std::string& call = stations[rng() % stations.size()];
        long minute = i * 2880 / (n > 0 ? n : 1);  // two days, in order
        std::snprintf(line, sizeof line,
                      "%-4d%-4ld%02ld%02ld %-15s599 %02dM       599 %02d%c         %-10s%d\n", 12,
                      20 + minute / 1440, minute / 60 % 24, minute % 60, call.c_str(), int(rng() % 47 + 1),
                      int(rng() % 47 + 1), "HMLP"[rng() % 4], bands[rng() % 10], points);
        if (format == "oneband") std::memcpy(line + 58, "7         ", 10);
        if (format == "wide") {  // the band to column 100 and the points to 110
            std::string l(line, 58);
            char band[16];
            std::sscanf(line + 58, "%15s", band);
            std::snprintf(line, sizeof line, "%-100s%-10s%d\n", l.c_str(), band, points);
        }
        log[std::size_t(i)] = {call, cabrillo ? cabrillo_line(line) : jarl ? jarl_line(line) : line};
    }
    if (order == "reverse-time") {
        std::reverse(log.begin(), log.end());
    } else if (order == "call" || order == "reverse-call") {
        std::stable_sort(log.begin(), log.end(),
                         [](const Contact& a, const Contact& b) { return a.call < b.call; });
        if (order == "reverse-call") std::reverse(log.begin(), log.end());
    } else if (order == "shuffled") {
        std::shuffle(log.begin(), log.end(), rng);
    } else if (order != "time") {
        std::fprintf(stderr, "make_log: no such order: %s\n", order.c_str());
        return 2;
    }
    if (cabrillo) std::fputs("START-OF-LOG: 3.0\nCONTEST: GENERATED\nCALLSIGN: JA1ZLO\n", stdout);
    if (jarl)
        std::fputs(
            "<SUMMARYSHEET VERSION=R2.1>\n<CALLSIGN>JA1ZLO</CALLSIGN>\n</SUMMARYSHEET>\n"
            "<LOGSHEET TYPE=make_log>\nDATE (JST) TIME BAND MODE CALLSIGN SENTNo RCVNo MULTI PTS\n",
            stdout);
    if (format == "wide")  // the first line tells the layout: "m" and at least 80 characters
        std::printf("m %-100s\n", "generated log in the wide layout");
    for (const Contact& c : log) std::fputs(c.line.c_str(), stdout);
    if (cabrillo) std::fputs("END-OF-LOG:\n", stdout);
    if (jarl) std::fputs("</LOGSHEET>\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
