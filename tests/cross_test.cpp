// torvak-cross on small contests of two or three logs: every class and option,
// the untidy logs real entrants send, the logs that cannot be read, and the
// rule that every contact of every log is in the table and in its entrant's
// report under exactly one class.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using Logs = std::map<std::string, std::string>;  // file name -> its text

// A Cabrillo QSO: line of the 6th of June 2026.
std::string qso(int khz, const char* mode, const char* hhmm, const char* mine, const char* sent,
                const char* call, const char* rcvd) {
    return std::string("QSO: ") + std::to_string(khz) + " " + mode + " 2026-06-06 " + hhmm + " " + mine +
           " " + sent + " " + call + " " + rcvd + "\n";
}

// A Cabrillo log: its two header lines, so that its first contact is line 3.
std::string cabrillo(const std::string& call, const std::vector<std::string>& qsos,
                     const char* version = "3.0") {
    std::string log = std::string("START-OF-LOG: ") + version + "\nCALLSIGN: " + call + "\n";
    for (const std::string& q : qsos) log += q;
    return log + "END-OF-LOG:\n";
}

// One line of CHECKED.TSV, its fields in the order of the table's columns. line stays text, and
// match_entrant and match_line name the contact it was paired with.
struct Row {
    std::string entrant, file, line, band, mode, time, call, cls, right, match_entrant, match_line;
};

struct CrossRun {
    RunResult result;
    std::string out;  // the reports' folder
    std::vector<Row> rows;
};

// Starts with one empty field, so an empty line gives one field and two separators in a row give
// an empty one between them. Empty columns must survive, or the fields behind them would shift.
std::vector<std::string> split(const std::string& line, char by) {
    std::vector<std::string> f(1);
    for (char c : line)
        if (c == by)
            f.emplace_back();
        else
            f.back() += c;
    return f;
}

// torvak-cross on the logs in dir/logs, its reports into dir/out; the table read back.
CrossRun run_cross_in(const std::string& dir, std::vector<std::string> args = {}) {
    // The folder out is not made here; the callers make it beforehand. A test's own options go
    // between --out and logs, so it passes nothing else.
    args.insert(args.begin(), {"--out", "out"});
    args.push_back("logs");
    CrossRun run{run_program(spec_for(dir, "torvak-cross", args)), dir + "/out", {}};
    // A run that failed may leave no table; rows is then empty and the test fails on its own
    // checks instead of in here.
    std::istringstream table(file_exists(run.out + "/CHECKED.TSV") ? read_file(run.out + "/CHECKED.TSV")
                                                                   : "");
    std::string line;
    std::getline(table, line);  // the heading row
    while (std::getline(table, line)) {
        std::vector<std::string> f = split(line, '\t');
        f.resize(11);
        run.rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]});
    }
    return run;
}

// Makes a fresh folder for each call, so two runs in one test cannot see each other's logs or
// reports.
CrossRun run_cross(const Logs& logs, std::vector<std::string> args = {}) {
    std::string dir = make_work_dir();
    mkdir((dir + "/logs").c_str(), 0777);
    mkdir((dir + "/out").c_str(), 0777);
    for (const auto& [name, text] : logs) write_file(dir + "/logs/" + name, text);
    return run_cross_in(dir, args);
}

const Row* row_of(const CrossRun& run, const std::string& entrant, int line) {
    for (const Row& r : run.rows)
        if (r.entrant == entrant && r.line == std::to_string(line)) return &r;
    return nullptr;
}

// The class of an entrant's contact, with the right call after a BUST's ("BUST JA2XYZ").
std::string class_of(const CrossRun& run, const std::string& entrant, int line) {
    const Row* r = row_of(run, entrant, line);
    // A line without a row gets a text of its own, so that a case can expect it: the line with no
    // frequency in the untidy log is listed as (no row).
    if (r == nullptr) return "(no row)";
    return r->cls == "BUST" ? r->cls + " " + r->right : r->cls;
}

// Every entrant's report counts each class; the counts add up to its contacts, which are
// its rows in the table, class by class.
void expect_counts_add_up(const CrossRun& run) {
    std::map<std::pair<std::string, std::string>, std::map<std::string, int>>
        in_table;  // by entrant and file
    // Keyed by file as well as entrant, since two logs of one call share one report but are
    // counted apart.
    for (const Row& r : run.rows) ++in_table[{r.entrant, r.file}][r.cls];
    for (const auto& [log, classes] : in_table) {
        const std::string& entrant = log.first;
        std::string name = entrant;
        for (char& c : name)
            if (c == '/') c = '_';
        std::string path = run.out + "/" + name + ".UBN";
        ASSERT_TRUE(file_exists(path)) << path;
        std::string text = read_file(path);
        // The report gives its counts for the log named after File:. Another log of that entrant
        // must be named there as set aside, with all its rows UNCHECKED.
        if (text.find("File:         " + log.second + " (") == std::string::npos) {
            ASSERT_NE(text.find("Set aside for this log: " + log.second), std::string::npos) << text;
            for (const auto& [cls, n] : classes) EXPECT_EQ(cls, "UNCHECKED") << log.second << " " << n;
            continue;  // a log set aside for a later one of its call: checked against nothing
        }
        std::istringstream report(text);
        std::string line;
        // contacts starts at -1 so that a report without a Contacts: line cannot pass as one of no
        // contacts.
        int contacts = -1, sum = 0, rows = 0;
        std::map<std::string, int> counted;
        while (std::getline(report, line)) {
            // A carriage return left behind the number would keep eof() false below, and no count
            // would be taken.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::istringstream words(line);
            std::string word;
            long n;
            words >> word;
            if (word == "Contacts:") words >> contacts;
            // A count is a line of exactly a class and a number, like OK 12. The heading BUST over
            // a list of contacts has no number, and a line with more behind the number fails
            // eof(), so neither is added.
            for (const char* cls :
                 {"OK", "DUPE", "BUST", "NIL", "XCH", "BAND", "TIME", "UNIQUE", "UNCHECKED"})
                if (word == cls && (words >> n) && words.eof()) {
                    counted[cls] = int(n);
                    sum += int(n);
                }
        }
        // The table's rows must match the report class by class. A class that the report counts
        // but the table lacks is not visited here; it shows up afterwards because sum then exceeds
        // contacts while rows does not.
        for (const auto& [cls, n] : classes) {
            EXPECT_EQ(counted[cls], n) << entrant << " " << cls;
            rows += n;
        }
        EXPECT_EQ(sum, contacts) << entrant;
        EXPECT_EQ(rows, contacts) << entrant;
    }
}

struct Expect {
    std::string entrant;
    int line;
    std::string cls;  // with the right call after BUST
};

// expect names just the lines of interest; expect_counts_add_up goes over the rest. name also
// becomes the name of the test, so it must be unique.
struct CrossCase {
    const char* name;
    Logs logs;
    std::vector<std::string> args;
    std::vector<Expect> expect;
};

// In the exchanges A sends 13 and B sends 25. C is for the most part a station without a log,
// worked to give an entrant a contact nobody can confirm; one test further down adds a log for it.
const char* const A = "JA1ABC";
const char* const B = "JA2XYZ";
const char* const C = "JA3QQQ";

// A's log and B's, each a contact with the other at the times given, on 14 MHz CW.
Logs two_logs(const char* a_time, const char* b_time, const char* a_rcvd = "599 25",
              const char* b_sent = "599 25") {
    // By default both sides copied right; a case passes another a_rcvd to make A's copy wrong, or
    // both texts when B must send something else.
    return {{"ja1abc.log", cabrillo(A, {qso(14025, "CW", a_time, A, "599 13", B, a_rcvd)})},
            {"ja2xyz.log", cabrillo(B, {qso(14025, "CW", b_time, B, b_sent, A, "599 13")})}};
}

// B's log of six contacts with stations, its clock `ahead` minutes on A's, and A's log of
// the same six: each pair in the window only once the clock is corrected.
Logs clock_logs(int ahead) {
    // A and B do not log each other here. How far B's clock is off can be told only through its
    // six partners, whose own logs carry the right time.
    std::vector<std::string> a, b, c;
    const char* others[] = {"JA4AAA", "JA5BBB", "JA6CCC", "JA7DDD", "JA8EEE", "JA9FFF"};
    for (int i = 0; i < 6; ++i) {
        char at[8], late[8];
        std::snprintf(at, sizeof at, "12%02d", i * 5);
        // The minutes are printed as they come, so i*5 + ahead has to stay below 60: with i up to
        // 5, ahead can be 34 at most.
        std::snprintf(late, sizeof late, "12%02d", i * 5 + ahead);
        a.push_back(qso(14025 + i, "CW", at, A, "599 13", others[i], "599 25"));
        b.push_back(qso(14025 + i, "CW", late, B, "599 25", others[i], "599 07"));
    }
    Logs logs{{"ja1abc.log", cabrillo(A, a)}, {"ja2xyz.log", cabrillo(B, b)}};
    // each of the six logged both: one log a station, its clock right
    for (int i = 0; i < 6; ++i) {
        char at[8];
        std::snprintf(at, sizeof at, "12%02d", i * 5);
        std::string name = others[i];
        for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        logs[name + ".log"] =
            cabrillo(others[i], {qso(14025 + i, "CW", at, others[i], "599 25", A, "599 13"),
                                 qso(14025 + i, "CW", at, others[i], "599 07", B, "599 25")});
    }
    return logs;
}

std::vector<CrossCase> cases() {
    // The cases go from the window and the clock over busted calls, exchanges, bands and dupes to
    // file formats. Where a case passes no option the defaults are at work, and together the cases
    // show them: a window of three minutes, one edit, and no compare of signal reports.
    std::vector<CrossCase> all;
    all.push_back(
        {"the same contact in both logs", two_logs("1200", "1200"), {}, {{A, 3, "OK"}, {B, 3, "OK"}}});
    all.push_back({"three minutes apart: the window's edge",
                   two_logs("1200", "1203"),
                   {"--no-clock"},
                   {{A, 3, "OK"}, {B, 3, "OK"}}});
    // One minute past the edge. With a single contact in each log there is no neighbour to tell
    // which time is wrong, so both sides carry TIME.
    all.push_back({"four minutes apart: a time mismatch, neither side out of sequence",
                   two_logs("1200", "1204"),
                   {"--no-clock"},
                   {{A, 3, "TIME"}, {B, 3, "TIME"}}});
    all.push_back({"four minutes apart in a window of five",
                   two_logs("1200", "1204"),
                   {"--no-clock", "--window", "5"},
                   {{A, 3, "OK"}, {B, 3, "OK"}}});
    // 45 minutes is past the default --late, while the 20 minutes of a later case still give TIME.
    // Both calls are entrants with logs, hence NIL and not UNIQUE.
    all.push_back({"beyond --late: not in the log",
                   two_logs("1200", "1245"),
                   {"--no-clock"},
                   {{A, 3, "NIL"}, {B, 3, "NIL"}}});
    all.push_back({"a clock 5 minutes ahead, corrected",
                   clock_logs(5),
                   {},
                   {{A, 3, "OK"}, {A, 8, "OK"}, {B, 5, "OK"}}});
    all.push_back({"a clock 5 minutes ahead, not corrected",
                   clock_logs(5),
                   {"--no-clock"},
                   {{A, 3, "OK"}, {B, 3, "TIME"}, {"JA4AAA", 4, "TIME"}}});
    all.push_back({"a busted call one edit from the entrant who logged us",
                   {{"ja1abc.log", cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", "JA2XYA", "599 25")})},
                    {"ja2xyz.log", cabrillo(B, {qso(14025, "CW", "1200", B, "599 25", A, "599 13")})}},
                   {},
                   {{A, 3, "BUST JA2XYZ"}, {B, 3, "OK"}}});
    // Letter by letter XZY differs from XYZ in two places, which would exceed the default limit of
    // one edit, so a swap of neighbours has to count as one.
    all.push_back({"two letters turned round are one edit",
                   {{"ja1abc.log", cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", "JA2XZY", "599 25")})},
                    {"ja2xyz.log", cabrillo(B, {qso(14025, "CW", "1200", B, "599 25", A, "599 13")})}},
                   {},
                   {{A, 3, "BUST JA2XYZ"}}});
    // JA2XYY sent a log, but without a contact with A, while B's log has one at that very minute.
    // A call that belongs to an entrant can therefore still be a bust. JA2XYY's own contact is
    // with C, named in no other log.
    all.push_back(
        {"a bust that is another entrant's call",
         {{"ja1abc.log", cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", "JA2XYY", "599 25")})},
          {"ja2xyz.log", cabrillo(B, {qso(14025, "CW", "1200", B, "599 25", A, "599 13")})},
          {"ja2xyy.log", cabrillo("JA2XYY", {qso(7025, "CW", "1300", "JA2XYY", "599 25", C, "599 01")})}},
         {},
         {{A, 3, "BUST JA2XYZ"}, {B, 3, "OK"}, {"JA2XYY", 3, "UNIQUE"}}});
    // JA2XAA is two letters off JA2XYZ. Left unpaired, A's contact names a call found in one log
    // alone, UNIQUE, and B's contact with A is NIL.
    all.push_back({"two edits are no bust under --edits 1",
                   {{"ja1abc.log", cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", "JA2XAA", "599 25")})},
                    {"ja2xyz.log", cabrillo(B, {qso(14025, "CW", "1200", B, "599 25", A, "599 13")})}},
                   {},
                   {{A, 3, "UNIQUE"}, {B, 3, "NIL"}}});
    all.push_back({"... but are under --edits 2",
                   {{"ja1abc.log", cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", "JA2XAA", "599 25")})},
                    {"ja2xyz.log", cabrillo(B, {qso(14025, "CW", "1200", B, "599 25", A, "599 13")})}},
                   {"--edits", "2"},
                   {{A, 3, "BUST JA2XYZ"}, {B, 3, "OK"}}});
    // B is an entrant, so its silence about A counts as NIL; C sent no log and no second log names
    // it, so B's contact with C is UNIQUE.
    all.push_back({"not in the other's log",
                   {{"ja1abc.log", cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", B, "599 25")})},
                    {"ja2xyz.log", cabrillo(B, {qso(7025, "CW", "1300", B, "599 25", C, "599 01")})}},
                   {},
                   {{A, 3, "NIL"}, {B, 3, "UNIQUE"}}});
    // The class falls on the side that copied: B sent 25, A wrote 26, and B stays OK.
    all.push_back(
        {"a wrong exchange received", two_logs("1200", "1200", "599 26"), {}, {{A, 3, "XCH"}, {B, 3, "OK"}}});
    all.push_back({"a serial one off, within --serial 1",
                   two_logs("1200", "1200", "599 26"),
                   {"--serial", "1"},
                   {{A, 3, "OK"}}});
    all.push_back({"a number's leading zeros are no part of it",
                   two_logs("1200", "1200", "599 025"),
                   {},
                   {{A, 3, "OK"}}});
    all.push_back({"small letters are the same exchange",
                   two_logs("1200", "1200", "599 ab", "599 AB"),
                   {},
                   {{A, 3, "OK"}}});
    all.push_back(
        {"... but other letters are not", two_logs("1200", "1200", "599 ac", "599 AB"), {}, {{A, 3, "XCH"}}});
    all.push_back({"a signal report is compared only under --rst",
                   two_logs("1200", "1200", "579 25"),
                   {},
                   {{A, 3, "OK"}}});
    all.push_back({"... and then it counts", two_logs("1200", "1200", "579 25"), {"--rst"}, {{A, 3, "XCH"}}});
    // As plain text 59 would differ from B's 599 once --rst is on, so the two-digit report has to
    // be read as its three-digit form on a CW line.
    all.push_back(
        {"a CW line's 59 is its 599", two_logs("1200", "1200", "59 25"), {"--rst"}, {{A, 3, "OK"}}});
    // The 1 stands last on A's line, where Cabrillo has its transmitter number; kept in, 25 1
    // would differ from the 25 that B sent.
    all.push_back({"a trailing transmitter number is no part of the exchange",
                   two_logs("1200", "1200", "599 25 1"),
                   {},
                   {{A, 3, "OK"}}});
    all.push_back({"a band mismatch: the side on a band its neighbours are not on is flagged",
                   {{"ja1abc.log", cabrillo(A, {qso(14025, "CW", "1158", A, "599 13", "JA4AAA", "599 25"),
                                                qso(7025, "CW", "1200", A, "599 13", B, "599 25"),
                                                qso(14025, "CW", "1202", A, "599 13", "JA5BBB", "599 25")})},
                    {"ja2xyz.log", cabrillo(B, {qso(14025, "CW", "1157", B, "599 25", "JA6CCC", "599 07"),
                                                qso(14025, "CW", "1200", B, "599 25", A, "599 13"),
                                                qso(14025, "CW", "1203", B, "599 25", "JA7DDD", "599 07")})}},
                   {},
                   {{A, 4, "BAND"}, {B, 4, "OK"}}});
    all.push_back({"a time mismatch: the side out of order in its own log is flagged",
                   {{"ja1abc.log", cabrillo(A, {qso(14025, "CW", "1150", A, "599 13", "JA4AAA", "599 25"),
                                                qso(14025, "CW", "1220", A, "599 13", B, "599 25"),
                                                qso(14025, "CW", "1202", A, "599 13", "JA5BBB", "599 25")})},
                    {"ja2xyz.log", cabrillo(B, {qso(14025, "CW", "1157", B, "599 25", "JA6CCC", "599 07"),
                                                qso(14025, "CW", "1200", B, "599 25", A, "599 13"),
                                                qso(14025, "CW", "1203", B, "599 25", "JA7DDD", "599 07")})}},
                   {"--no-clock"},
                   {{A, 4, "TIME"}, {B, 4, "OK"}}});
    // The contacts are 70 minutes apart, more than one 60-minute period can hold, so the same logs
    // serve for the dupe and for --period.
    Logs twice{{"ja1abc.log", cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", B, "599 25"),
                                           qso(14025, "CW", "1310", A, "599 13", B, "599 25")})},
               {"ja2xyz.log", cabrillo(B, {qso(14025, "CW", "1200", B, "599 25", A, "599 13"),
                                           qso(14025, "CW", "1310", B, "599 25", A, "599 13")})}};
    all.push_back({"worked again on the band: a dupe each side",
                   twice,
                   {},
                   {{A, 3, "OK"}, {A, 4, "DUPE"}, {B, 4, "DUPE"}}});
    all.push_back({"... but not in another period of --period 60",
                   twice,
                   {"--period", "60"},
                   {{A, 3, "OK"}, {A, 4, "OK"}, {B, 4, "OK"}}});
    all.push_back({"a dupe the other side did not log is still a dupe",
                   {{"ja1abc.log", cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", B, "599 25"),
                                                qso(14025, "CW", "1210", A, "599 13", B, "599 25")})},
                    {"ja2xyz.log", cabrillo(B, {qso(14025, "CW", "1200", B, "599 25", A, "599 13")})}},
                   {},
                   {{A, 3, "OK"}, {A, 4, "DUPE"}, {B, 3, "OK"}}});
    all.push_back({"CW and phone on one band are two contacts",
                   {{"ja1abc.log", cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", B, "599 25"),
                                                qso(14250, "PH", "1210", A, "59 13", B, "59 25")})},
                    {"ja2xyz.log", cabrillo(B, {qso(14025, "CW", "1200", B, "599 25", A, "599 13"),
                                                qso(14250, "PH", "1210", B, "59 25", A, "59 13")})}},
                   {},
                   {{A, 3, "OK"}, {A, 4, "OK"}, {B, 4, "OK"}}});
    // Being named in a second log is what lifts JA9NOL out of UNIQUE. Neither entrant can be held
    // to a log that was not sent, so it is no NIL either.
    all.push_back({"a call in two logs that sent none of its own is unchecked, in one log unique",
                   {{"ja1abc.log", cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", "JA9NOL", "599 25"),
                                                qso(14030, "CW", "1205", A, "599 13", "JA9ONE", "599 25")})},
                    {"ja2xyz.log", cabrillo(B, {qso(14025, "CW", "1201", B, "599 25", "JA9NOL", "599 25")})}},
                   {},
                   {{A, 3, "UNCHECKED"}, {B, 3, "UNCHECKED"}, {A, 4, "UNIQUE"}}});
    all.push_back({"calls the sheets pass over are kept and classed",
                   {{"ja1abc.log", cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", "TEST", "599 25"),
                                                qso(14030, "CW", "1201", A, "599 13", "BV400", "599 25"),
                                                qso(14035, "CW", "1202", A, "599 13", B, "599 25")})},
                    {"ja2xyz.log", cabrillo(B, {qso(14035, "CW", "1202", B, "599 25", A, "599 13")})}},
                   {},
                   {{A, 3, "UNIQUE"}, {A, 4, "UNIQUE"}, {A, 5, "OK"}}});
    all.push_back({"a portable call from the header and from a file name",
                   {{"hb9_yt0k.log",
                     cabrillo("HB9/YT0K", {qso(14025, "CW", "1200", "HB9/YT0K", "599 14", A, "599 13")})},
                    {"s58y_p.adi",
                     "no station named\n<EOH>\n<CALL:6>JA1ABC <QSO_DATE:8>20260606 "
                     "<TIME_ON:4>1300 <BAND:3>40M <MODE:2>CW <EOR>\n"},
                    {"ja1abc.log", cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", "HB9/YT0K", "599 14"),
                                                qso(7025, "CW", "1300", A, "599 13", "S58Y/P", "599 15")})}},
                   {},
                   {{"HB9/YT0K", 3, "OK"}, {A, 3, "OK"}, {A, 4, "OK"}}});
    all.push_back({"the same contact from an ADIF log and a JARL log in Japan's time",
                   {{"ja1abc.adi",
                     "made by hand\n<EOH>\n<CALL:6>JA2XYZ <QSO_DATE:8>20260606 <TIME_ON:4>0300 "
                     "<BAND:3>20M <MODE:2>CW <RST_SENT:3>599 <STX_STRING:2>13 <RST_RCVD:3>599 "
                     "<SRX_STRING:2>25 <STATION_CALLSIGN:6>JA1ABC <EOR>\n"},
                    {"ja2xyz.txt",
                     "<SUMMARYSHEET VERSION=R2.0>\n<CALLSIGN>JA2XYZ</CALLSIGN>\n</SUMMARYSHEET>\n"
                     "<LOGSHEET TYPE=ZLOG>\n2026-06-06 12:01 14 CW JA1ABC 599 25 599 13\n</LOGSHEET>\n"}},
                   {},
                   {{A, 3, "OK"}, {B, 5, "OK"}}});
    all.push_back({"the log whose CALLSIGN: it names counts, whatever its file's name",
                   {{"mylog.log", cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", B, "599 25")})},
                    {"ja2xyz.log", cabrillo(B, {qso(14025, "CW", "1200", B, "599 25", A, "599 13")})}},
                   {},
                   {{A, 3, "OK"}, {B, 3, "OK"}}});
    all.push_back(
        {"untidy lines: Cabrillo 2.0, a placeholder frequency, a yymmdd line with no frequency, small "
         "letters",
         {{"ja1abc.log", cabrillo(A,
                                  {qso(7000, "CW", "1200", A, "599 13", B, "599 25"),
                                   "QSO: CW 260606 1205 JA1ABC 599 13 JA3QQQ 599 01\n",
                                   qso(14025, "CW", "1210", A, "599 13", "ja2xyz", "599 25"),
                                   qso(21025, "CW", "2359", A, "599 13", B, "599 25")},
                                  "2.0")},
          {"ja2xyz.log", cabrillo(B, {qso(7025, "CW", "1200", B, "599 25", A, "599 13"),
                                      qso(14025, "CW", "1210", B, "599 25", A, "599 13")})}},
         {},
         {{A, 3, "OK"}, {A, 4, "(no row)"}, {A, 5, "OK"}, {A, 6, "NIL"}, {B, 4, "OK"}}});
    return all;
}

// GoogleTest finds this by the argument's type and prints the name when a case fails, in place of
// the bytes of the struct; it has to stay in CrossCase's namespace.
void PrintTo(const CrossCase& c, std::ostream* os) { *os << c.name; }

class Classes : public ::testing::TestWithParam<CrossCase> {};

TEST_P(Classes, EachContactGetsItsOneClass) {
    const CrossCase& c = GetParam();
    CrossRun run = run_cross(c.logs, c.args);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    for (const Expect& e : c.expect)
        EXPECT_EQ(class_of(run, e.entrant, e.line), e.cls) << e.entrant << " line " << e.line;
    expect_counts_add_up(run);
}

// GoogleTest takes letters, digits and underscores here, and no name twice; two cases whose names
// differ in punctuation alone would clash.
INSTANTIATE_TEST_SUITE_P(Cross, Classes, ::testing::ValuesIn(cases()), [](const auto& param) {
    std::string name;
    for (const char* p = param.param.name; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// A contest of the bench's generator: every contact of every log in the table once, in
// the order of the truth beside the logs, and in its entrant's report.
TEST(Cross, EveryContactOfAGeneratedContestIsInTheTableAndItsReportOnce) {
    std::string dir = make_work_dir();
    // The quotes keep a folder name with a space in one piece. Standard output is dropped, so a
    // failure shows by the exit status.
    std::string made = std::string(MAKE_CONTEST_BIN) + " '" + dir + "' 60 80 5 >/dev/null";
    ASSERT_EQ(std::system(made.c_str()), 0);
    mkdir((dir + "/out").c_str(), 0777);
    CrossRun run = run_cross_in(dir);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    std::istringstream truth(read_file(dir + "/truth.tsv"));
    std::string line;
    std::size_t k = 0;
    for (; std::getline(truth, line); ++k) {
        std::vector<std::string> t = split(line, '\t');
        // Stops before run.rows[k] can go past the end when the table is short; the check behind
        // the loop catches a table with rows too many.
        ASSERT_LT(k, run.rows.size());
        EXPECT_EQ(run.rows[k].file, "logs/" + t[0]);
        EXPECT_EQ(run.rows[k].line, t[1]);
    }
    EXPECT_EQ(k, run.rows.size());
    expect_counts_add_up(run);
}

TEST(Cross, TheReportsSayWhatTheTableSays) {
    Logs logs = two_logs("1200", "1200", "599 26");
    logs["ja3qqq.log"] = cabrillo(C, {qso(14030, "CW", "1203", C, "599 01", "JA1ABD", "599 13")});
    logs["ja1abc.log"] = cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", B, "599 26"),
                                      qso(14030, "CW", "1203", A, "599 13", C, "599 01")});
    CrossRun run = run_cross(logs);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    std::string ubn = read_file(run.out + "/JA3QQQ.UBN");
    EXPECT_NE(ubn.find("Log check of JA3QQQ\r\n"), std::string::npos) << ubn;
    EXPECT_NE(
        ubn.find(
            "\r\nBUST\r\n  line 3      2026-06-06 1203 14   CW JA1ABD  599 01 / 599 13  right call JA1ABC\r\n"
            "      JA1ABC: line 4      2026-06-06 1203 14   CW JA3QQQ  599 13 / 599 01\r\n"),
        std::string::npos)
        << ubn;
    std::string summary = read_file(run.out + "/SUMMARY.TXT");
    EXPECT_NE(summary.find("\r\nJA1ABC                2        1      1      0      0      0      1"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("\r\nTotal "), std::string::npos);
    std::string table = read_file(run.out + "/CHECKED.TSV");
    EXPECT_EQ(table.find('\r'), std::string::npos);  // the table's lines end in LF alone
    // The same contact in the table: JA1ABC stands twice, first as the right call, then as the
    // entrant whose log holds the other side, followed by the line there, 4.
    EXPECT_NE(
        table.find("JA3QQQ\tlogs/ja3qqq.log\t3\t14\tCW\t2026-06-06 1203\tJA1ABD\tBUST\tJA1ABC\tJA1ABC\t4\n"),
        std::string::npos)
        << table;
}

TEST(Cross, TwoLogsOfOneCallTheLaterCounts) {
    Logs logs = two_logs("1200", "1200");
    logs["ja1abc_2.log"] = cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", B, "599 25"),
                                        qso(7025, "CW", "1300", A, "599 13", C, "599 01")});
    CrossRun run = run_cross(logs);
    EXPECT_EQ(run.result.status, 0);
    EXPECT_NE(run.result.err.find("logs/ja1abc.log and logs/ja1abc_2.log are both logs of JA1ABC"),
              std::string::npos)
        << run.result.err;
    int unchecked = 0, counted = 0;
    for (const Row& r : run.rows)
        if (r.entrant == A)
            (r.file == "logs/ja1abc.log" ? unchecked : counted) += r.cls == "UNCHECKED" ? 1 : 0;
    EXPECT_EQ(unchecked, 1);  // the earlier log's contact: in the table, checked against nothing
    EXPECT_EQ(row_of(run, B, 3)->match_line, "3");
    EXPECT_NE(read_file(run.out + "/SUMMARY.TXT").find("logs/ja1abc.log: set aside"), std::string::npos);
    expect_counts_add_up(run);
}

TEST(Cross, AnEmptyOrUnreadableLogIsNamedAndTheCheckGoesOn) {
    Logs logs = two_logs("1200", "1200");
    logs["empty.log"] = "";
    std::string dir = make_work_dir();
    mkdir((dir + "/logs").c_str(), 0777);
    for (const auto& [name, text] : logs) write_file(dir + "/logs/" + name, text);
    // Without --out the reports go to the working folder, where the checks below look. missing.log
    // is named on the command line, while empty.log is met in the folder.
    RunResult r = run_program(spec_for(dir, "torvak-cross", {"logs", "missing.log"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("logs/empty.log"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("missing.log: No such file or directory"), std::string::npos) << r.err;
    std::string summary = read_file(dir + "/SUMMARY.TXT");
    EXPECT_NE(summary.find("logs/empty.log: holds no contact"), std::string::npos) << summary;
    EXPECT_NE(summary.find("missing.log: cannot be read"), std::string::npos) << summary;
    EXPECT_TRUE(file_exists(dir + "/JA1ABC.UBN"));
}

TEST(Cross, UsageErrorsEndTheRunWithStatus255) {
    std::string dir = make_work_dir();
    // --late 2 is a proper number but lies below the default window of three minutes. The others
    // lack a log or a value, give a bad value, or use a word that is no option.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"--window"},
                                               {"--window", "x", "a.log"},
                                               {"--window", "-1", "a.log"},
                                               {"--late", "2", "a.log"},
                                               {"--frob", "a.log"},
                                               {"-"}}) {
        RunResult r = run_program(spec_for(dir, "torvak-cross", args));
        EXPECT_EQ(r.status, 255) << args.size();
        EXPECT_NE(r.err.find("Usage: torvak-cross"), std::string::npos) << r.err;
    }
}

TEST(Cross, AReportThatCannotBeWrittenLeavesTheEarlierOnesWholeAndNoNewFile) {
    Logs logs = two_logs("1200", "1200");
    std::string dir = make_work_dir();
    mkdir((dir + "/logs").c_str(), 0777);
    mkdir((dir + "/out").c_str(), 0777);
    for (const auto& [name, text] : logs) write_file(dir + "/logs/" + name, text);
    write_file(dir + "/out/JA2XYZ.UBN", "the earlier report\n");
    // A file cannot replace a folder of that name, so the summary fails even where the test runs
    // with full rights and a read-only file would not stop it.
    mkdir((dir + "/out/SUMMARY.TXT").c_str(), 0777);  // a folder where the summary goes
    RunResult r = run_program(spec_for(dir, "torvak-cross", {"--out", "out", "logs"}));
    EXPECT_NE(r.status, 0);
    std::set<std::string> left = names_in(dir + "/out");
    for (const std::string& name : left) EXPECT_EQ(name.find(".new"), std::string::npos) << name;
    EXPECT_NE(read_file(dir + "/out/JA1ABC.UBN").find("Log check of JA1ABC"), std::string::npos);
    EXPECT_NE(read_file(dir + "/out/JA2XYZ.UBN"), "the earlier report\n");  // replaced whole
    EXPECT_FALSE(file_exists(dir + "/out/CHECKED.TSV"));
}

TEST(Cross, PagesInsteadOfTextWithHtml) {
    // The exchange A received holds a tag on purpose: it must reach the page with its angle
    // brackets escaped and not as bold type.
    Logs logs = two_logs("1200", "1200", "599 <b>");
    CrossRun run = run_cross(logs, {"--html"});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_FALSE(file_exists(run.out + "/JA1ABC.UBN"));
    EXPECT_FALSE(file_exists(run.out + "/SUMMARY.TXT"));
    std::string index = read_file(run.out + "/INDEX.HTM"), page = read_file(run.out + "/JA1ABC.HTM");
    EXPECT_NE(index.find("<a href=\"JA1ABC.HTM\">JA1ABC</a>"), std::string::npos) << index;
    EXPECT_NE(page.find("599 &lt;b&gt;"), std::string::npos) << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_TRUE(file_exists(run.out + "/CHECKED.TSV"));
}

// MODES in the four modes: a repeat only on the same band and mode class; a log with no
// mode words gives what it gives without it.
TEST(Modes, ARepeatCountsOnlyWithinItsModeClass) {
    std::string moded = converted_line(6, 1, 1200, "JA1ABC", "7", "CW 599 13") +
                        converted_line(6, 1, 1201, "JA1ABC", "7", "SSB 59 13") +
                        converted_line(6, 1, 1202, "JA1ABC", "7", "CW 599 13") +
                        converted_line(6, 1, 1203, "JA2XYZ", "7", "RTTY 599 1") +
                        converted_line(6, 1, 1204, "JA2XYZ", "7", "FT8 -10");
    // JA1ABC comes twice, with 599 and then with 59. A signal report alone must not be taken for a
    // mode, or -MODES would split the pair and change the output.
    std::string plain = converted_line(6, 1, 1200, "JA1ABC", "7", "599 13") +
                        converted_line(6, 1, 1201, "JA1ABC", "7", "59 13") +
                        converted_line(6, 1, 1202, "JA3QQQ", "7", "59 13");
    for (const char* mode : {"torvak", "meskar", "veb", "fenro"}) {
        for (const std::vector<std::string>& more : std::vector<std::vector<std::string>>{{}, {"-HTML"}}) {
            std::vector<std::string> with = more;
            with.push_back("-MODES");
            EXPECT_EQ(run_log(plain, mode, false, with), run_log(plain, mode, false, more)) << mode;
            std::string said = run_log(moded, mode, false, with), before = run_log(moded, mode, false, more);
            std::string repeat = sjis("重複コールサイン: ");
            auto count = [&](const std::string& s) {
                int n = 0;
                for (std::size_t at = s.find(repeat); at != std::string::npos; at = s.find(repeat, at + 1))
                    ++n;
                return n;
            };
            if (std::string(mode) == "meskar") {
                // The numbers fit one line for each earlier contact that is repeated: three of
                // JA1ABC give 1 + 2 and two of JA2XYZ give 1, which makes 4.
                EXPECT_EQ(count(before), 4) << before;  // JA1ABC twice, then thrice; JA2XYZ twice
                EXPECT_EQ(count(said), 2) << said;      // the two CW of JA1ABC; RTTY and FT8 are both data
                // many stations, each on CW and phone twice: the counts hold as the table grows
                std::string many;
                // Sixty different calls, from the digit i % 10 and a letter A to F. Without -MODES
                // the four contacts of a station give 1 + 2 + 3 = 6 lines, 360 in all; with it the
                // CW pair and the phone pair give 1 + 1, so 120.
                for (int i = 0; i < 60; ++i)
                    for (const char* m : {"CW 599", "SSB 59", "CW 599", "SSB 59"})
                        many +=
                            converted_line(6, 1, 1200 + i % 60,
                                           "JA" + std::to_string(i % 10) + char('A' + i / 10) + "AA", "7", m);
                EXPECT_EQ(count(run_log(many, mode, false, with)), 120);
                EXPECT_EQ(count(run_log(many, mode, false, more)), 360);
            } else {
                EXPECT_EQ(said, before) << mode;  // a mode that counts no repeats: nothing changes
            }
        }
    }
}

}  // namespace

namespace {

TEST(Cross, ALineThatIsNoContactIsNamedInItsEntrantsReport) {
    Logs logs = two_logs("1200", "1200");
    logs["ja1abc.log"] = cabrillo(A, {"QSO: CW 260606 1205 JA1ABC 599 13 JA3QQQ 599 01\n",
                                      qso(14025, "CW", "1200", A, "599 13", B, "599 25")});
    CrossRun run = run_cross(logs);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.err, "");  // said in the report, not on standard error
    std::string ubn = read_file(run.out + "/JA1ABC.UBN");
    EXPECT_NE(ubn.find("\r\nLINES\r\n  line 3      not read: "), std::string::npos) << ubn;
    EXPECT_EQ(class_of(run, A, 4), "OK");  // its neighbour is read as it stands
    // a log after a mail's text: read, with a note of what was passed over
    logs["ja1abc.log"] = "Dear log checker,\nhere is my log.\n\n" +
                         cabrillo(A, {qso(14025, "CW", "1200", A, "599 13", B, "599 25")});
    run = run_cross(logs);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(class_of(run, A, 6), "OK");
    EXPECT_NE(read_file(run.out + "/JA1ABC.UBN").find("\r\nLINES\r\n  line 4      read, mended: "),
              std::string::npos)
        << read_file(run.out + "/JA1ABC.UBN");
}

}  // namespace
