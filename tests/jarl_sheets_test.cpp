// JARL electronic logs as Japanese loggers write them: each sheet layout must
// give, in every mode, from a file and from standard input, exactly the
// reports of the same contacts in fixed columns, both exchanges on the sorted
// log's lines and the points as the sheet gives them. A line that is no
// contact is named; none vanishes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

// A line of a space-aligned sheet: each text from its column on, as a logger that pads
// its columns writes it.
std::string row(const std::vector<std::pair<int, std::string>>& cells) {
    std::string line;
    for (const auto& [column, text] : cells) {
        if (line.size() < std::size_t(column)) line.resize(std::size_t(column), ' ');
        line += text;
    }
    return line + "\n";
}

std::string summary(const char* version, const char* type) {
    return std::string("<SUMMARYSHEET VERSION=") + version + ">\n<CONTESTNAME>ALL JA</CONTESTNAME>\n" +
           "<CALLSIGN>JA1ZLO</CALLSIGN>\n</SUMMARYSHEET>\n<LOGSHEET TYPE=" + type + ">\n";
}
const std::string SheetEnd = "</LOGSHEET>\n";

struct SheetCase {
    const char* what;
    std::string log, same_in_fixed_columns;
};

// The contacts most layouts hold: a new station, a second on another band, and a repeat
// that the logger marked worth 0 points (its multiplier column left blank).
const std::string Three = converted_line(4, 27, 901, "JA1AAA", "7", "CW 599 10M 599 13") +
                          converted_line(4, 27, 902, "JA2BBB", "14", "CW 599 10M 599 21P") +
                          converted_line(4, 27, 903, "JA1AAA", "7", "CW 599 10M 599 13", 0);

// zLog's ALL sheet: yyyy/mm/dd, the exchanges in four columns, two multiplier columns,
// the band after them, points as Pt, a remark last.
std::string zlog_all() {
    auto line = [](const char* time, const char* call, const char* rcvd, const char* mult, const char* band,
                   const char* pt, const char* memo) {
        return row({{0, "2025/04/27"},
                    {11, time},
                    {17, call},
                    {29, "599"},
                    {34, "10M"},
                    {40, "599"},
                    {45, rcvd},
                    {53, mult},
                    {65, band},
                    {70, "CW"},
                    {75, pt},
                    {78, memo}});
    };
    return summary("R2.0", "ZLOG.ALL") +
           row({{0, "Date"},
                {11, "Time"},
                {17, "Callsign"},
                {29, "RSTs"},
                {34, "ExSnt"},
                {40, "RSTr"},
                {45, "ExRcvd"},
                {53, "Mult"},
                {59, "Mult2"},
                {65, "MHz"},
                {70, "Mode"},
                {75, "Pt"},
                {78, "Memo"}}) +
           line("09:01", "JA1AAA", "13", "13", "7", "1", "") +
           line("09:02", "JA2BBB", "21P", "21P", "14", "1", "TX#1") +
           line("09:03", "JA1AAA", "13", "", "7", "0", "-DUPE- twice") + SheetEnd;
}

// zLog's R2.1 extended sheet: SENTNo and RCVNo hold two words each, Multi2 left blank,
// Points, then the transmitter; space-aligned, and the same with tabs.
std::string zlog_extended(bool tabs) {
    auto line = [tabs](const char* time, const char* band, const char* call, const char* rcvd,
                       const char* multi, const char* pts) {
        if (tabs)
            return std::string("2025-04-27\t") + time + "\t" + band + "\tCW\t" + call + "\t599 10M\t599 " +
                   rcvd + "\t" + multi + "\t\t" + pts + "\t1\n";
        return row({{0, "2025-04-27"},
                    {11, time},
                    {17, band},
                    {22, "CW"},
                    {27, call},
                    {39, "599 10M"},
                    {49, std::string("599 ") + rcvd},
                    {59, multi},
                    {73, pts},
                    {80, "1"}});
    };
    std::string head =
        tabs ? "DATE(JST)\tTIME\tBAND\tMODE\tCALLSIGN\tSENTNo\tRCVNo\tMulti1\tMulti2\tPoints\tTX#\n"
             : row({{0, "DATE(JST)"},
                    {11, "TIME"},
                    {17, "BAND"},
                    {22, "MODE"},
                    {27, "CALLSIGN"},
                    {39, "SENTNo"},
                    {49, "RCVNo"},
                    {59, "Multi1"},
                    {66, "Multi2"},
                    {73, "Points"},
                    {80, "TX#"}});
    return summary("R2.1", "ZLOG") + head + line("09:01", "7", "JA1AAA", "13", "13", "1") +
           line("09:02", "14", "JA2BBB", "21P", "21P", "1") + line("09:03", "7", "JA1AAA", "13", "", "0") +
           SheetEnd;
}

// CTESTWIN: "DATE (JST)" with its mark apart, or "DATE(JST)" and times marked J; a repeat
// with its multiplier column blank and 0 points.
std::string ctestwin(const char* version, bool joined) {
    auto line = [joined](const char* time, const char* band, const char* call, const char* rcvd,
                         const char* multi, const char* pts) {
        std::string t = joined ? std::string(time) + "J" : time;
        return row({{0, "2025-04-27"},
                    {11, t},
                    {18, band},
                    {23, "CW"},
                    {29, call},
                    {42, "599 10M"},
                    {54, std::string("599 ") + rcvd},
                    {62, multi},
                    {68, pts}});
    };
    std::string head = joined ? row({{0, "DATE(JST)"},
                                     {11, "TIME"},
                                     {18, "BAND"},
                                     {23, "MODE"},
                                     {29, "CALLSIGN"},
                                     {42, "SENTNo"},
                                     {54, "RCVNo"},
                                     {62, "Multi"},
                                     {68, "PTS"}})
                              : row({{0, "DATE"},
                                     {5, "(JST)"},
                                     {11, "TIME"},
                                     {18, "BAND"},
                                     {23, "MODE"},
                                     {29, "CALLSIGN"},
                                     {42, "SENTNo"},
                                     {54, "RCVNo"},
                                     {62, "MULTI"},
                                     {68, "PTS"}});
    return summary(version, "CTESTWIN") + head + line("09:01", "7", "JA1AAA", "13", "13", "1") +
           line("09:02", "14", "JA2BBB", "21P", "21P", "1") + line("09:03", "7", "JA1AAA", "13", "", "0") +
           SheetEnd;
}

// HLTST: PT, a rule of dashes under the heading, dates yyyy/m/d.
std::string hltst() {
    auto line = [](const char* time, const char* band, const char* call, const char* rcvd, const char* mult,
                   const char* pt) {
        return row({{0, "2025/4/27"},
                    {11, time},
                    {17, band},
                    {23, "CW"},
                    {29, call},
                    {41, "599 10M"},
                    {53, std::string("599 ") + rcvd},
                    {65, mult},
                    {71, pt}});
    };
    return summary("R1.0", "HLTST") +
           row({{0, "DATE"},
                {11, "TIME"},
                {17, "BAND"},
                {23, "MODE"},
                {29, "CALLSIGN"},
                {41, "SENT"},
                {53, "RCVD"},
                {65, "MULT"},
                {71, "PT"}}) +
           row({{0, "----------"},
                {11, "-----"},
                {17, "-----"},
                {23, "-----"},
                {29, "-----------"},
                {41, "-----------"},
                {53, "-----------"},
                {65, "-----"},
                {71, "--"}}) +
           line("09:01", "7", "JA1AAA", "13", "13", "1") + line("09:02", "14", "JA2BBB", "21P", "21P", "1") +
           line("09:03", "7", "JA1AAA", "13", "", "0") + SheetEnd;
}

const SheetCase SheetCases[] = {
    {"zLog ALL: yyyy/mm/dd, four exchange columns, Mult2 blank, Pt, a remark", zlog_all(), Three},
    {"zLog R2.1 extended, space-aligned", zlog_extended(false), Three},
    {"zLog R2.1 extended, tab-separated with a blank cell", zlog_extended(true), Three},
    {"CTESTWIN R1.0: DATE (JST), a blank multiplier", ctestwin("R1.0", false), Three},
    {"CTESTWIN R2.1: DATE(JST), times marked J", ctestwin("R2.1", true), Three},
    {"HLTST: PT, a dashed rule, yyyy/m/d", hltst(), Three},
    {"the JARL order: no multiplier and points, both, a transmitter number, a 0-point repeat",
     summary("R1.0", "OTHER") +
         "2025-04-27 09:01 7 CW JA1AAA 599 10M 599 13\n"
         "2025-04-27 09:02 14 CW JA2BBB 599 10M 599 21P 21P 1\n"
         "2025-04-27 09:03 7 CW JA1AAA 599 10M 599 13 - 0 1\n"
         "2025-04-27 09:04 21 CW JA3CCC 59 001 59 123\n"
         "2025-04-27 09:05 28 CW JA4DDD 59 13 59 13 13 2\n" +
         SheetEnd,
     Three + converted_line(4, 27, 904, "JA3CCC", "21", "CW 59 001 59 123") +
         converted_line(4, 27, 905, "JA4DDD", "28", "CW 59 13 59 13", 2)},
    {"comma and tab sheets, a heading, a blank multiplier",
     summary("R2.0", "CSV") + "DATE,TIME,BAND,MODE,CALLSIGN,SENT,RCVD,MULT,PTS\n" +
         "2025-04-27,09:01,7,CW,JA1AAA,599 10M,599 13,13,1\n"
         "2025-04-27, 09:02, 14, CW, JA2BBB, 599 10M, 599 21P, 21P, 1\n"
         "2025-04-27\t09:03\t7\tCW\tJA1AAA\t599 10M\t599 13\t\t0\n" +
         SheetEnd,
     Three},
    {"a sheet of Cabrillo QSO: lines, with their header",
     summary("R2.1", "CABRILLO") + "START-OF-LOG: 3.0\nCALLSIGN: JA1ZLO\nCONTEST: ALL JA\n" +
         "QSO:  7020 CW 2025-04-27 0901 JA1ZLO 599 10M JA1AAA 599 13\n"
         "QSO: 14020 CW 2025-04-27 0902 JA1ZLO 599 10M JA2BBB 599 21P\nEND-OF-LOG:\n" +
         SheetEnd,
     converted_line(4, 27, 901, "JA1AAA", "7", "CW 599 10M 599 13") +
         converted_line(4, 27, 902, "JA2BBB", "14", "CW 599 10M 599 21P")},
    {"a sheet whose first line is a contact; dates yy/mm/dd, times hhmm marked Z and UTC",
     "<LOGSHEET TYPE=X>\n25/04/27 0901Z 7 CW JA1AAA 599 10M 599 13\n"
     "25/04/27 0902UTC 14 CW JA2BBB 599 10M 599 21P\n" +
         SheetEnd,
     converted_line(4, 27, 901, "JA1AAA", "7", "CW 599 10M 599 13") +
         converted_line(4, 27, 902, "JA2BBB", "14", "CW 599 10M 599 21P")},
    {"a JARL log after a mail's text",
     "From: ja1zlo@example.jp\nSubject: ALL JA log\n\nPlease find my log below.\n" + summary("R2.1", "X") +
         "2025-04-27 09:01 7 CW JA1AAA 599 10M 599 13 13 1\n" + SheetEnd,
     converted_line(4, 27, 901, "JA1AAA", "7", "CW 599 10M 599 13")},
    {"a Cabrillo log after a mail's text",
     "Subject: CQ test\r\n\r\nQSO: in the mail, not the log\r\nSTART-OF-LOG: 3.0\r\nCALLSIGN: JA1ZLO\r\n"
     "SOAPBOX: " +
         std::string(300000, 's') +
         "\r\n"
         "QSO:  7020 CW 2025-04-27 0901 JA1ZLO 599 10M JA1AAA 599 13\r\nEND-OF-LOG:\r\n",
     converted_line(4, 27, 901, "JA1AAA", "7", "CW 599 10M 599 13")},
};

// The note of the text before a log, at the line where the log begins.
std::string before_log(const char* program, int line) {
    return "\n" + std::string(program) + ": " + std::to_string(line) +
           sjis("行目: ログの前の行を飛ばしました") + "\n";
}

TEST(JarlSheets, GiveTheReportsOfTheSameContactsInFixedColumns) {
    for (const SheetCase& c : SheetCases)
        for (const char* program : {"torvak", "meskar", "veb", "fenro"})
            for (bool from_stdin : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + ", " + program + (from_stdin ? ", stdin" : ", file"));
                std::string want = run_log(c.same_in_fixed_columns, program, from_stdin);
                std::string got = run_log(c.log, program, from_stdin);
                // A log after a mail's text says once where it begins; nothing else differs.
                for (int line : {5, 4}) {
                    std::string note = before_log(program, line);
                    if (std::size_t at = got.find(note); at != std::string::npos) got.erase(at, note.size());
                }
                EXPECT_EQ(got, want);
            }
}

TEST(JarlSheets, TheTextBeforeALogIsNamedOnce) {
    const SheetCase& jarl = SheetCases[std::size(SheetCases) - 2];
    const SheetCase& cbr = SheetCases[std::size(SheetCases) - 1];
    for (const SheetCase* c : {&jarl, &cbr}) {
        SCOPED_TRACE(c->what);
        std::string dir = make_work_dir();
        write_file(dir + "/log.txt", c->log);
        RunResult r = run_on_log(dir, "torvak", {"log"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "torvak (TORVAK ver 1.1)\n\nReading LOG.TXT\n" +
                             before_log("torvak", c == &jarl ? 5 : 4) +
                             "\nWriting LOG.40D ...   7 MHz:   1\n");
    }
}

// Lines of a sheet that are no contact (a logger's banner, a line that begins with no
// date, a QSO: line short of fields) are named with their line, never taken for a heading
// that names no column, nor dropped.
TEST(JarlSheets, ALineThatIsNoContactIsNamed) {
    std::string log =
        "<LOGSHEET TYPE=X>\nzLog for Windows 2.8\n2025-04-27 09:01 7 CW JA1AAA 599 10M 599 13\n"
        "JA2BBB 2025-04-27 09:02 14 CW 599 10M 599 21P\nQSO: 7020 CW 2025-04-27 0903 JA1ZLO\n" +
        SheetEnd;
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", log);
    RunResult r = run_on_log(dir, "torvak", {"log"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "torvak (TORVAK ver 1.1)\n\nReading LOG.TXT\n\ntorvak: 2" +
                         sjis("行目を飛ばします: 項目が足りません") + "\n\ntorvak: 4" +
                         sjis("行目を飛ばします: 日付が不当です") + "\n\ntorvak: 5" +
                         sjis("行目を飛ばします: 項目が足りません") +
                         "\n\ntorvak: " + sjis("飛ばした交信: ") + "3\nWriting LOG.40D ...   7 MHz:   1\n");
}

}  // namespace
