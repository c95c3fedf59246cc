// Logs of today's loggers (Cabrillo, ADIF, JARL): each must give exactly the reports
// of the same contacts in fixed columns, in every mode, from a file and from
// standard input; what cannot be converted is named, never lost in silence.
// Also the encodings of the program's own texts and the GNU long options.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "messages/messages.h"

namespace {

// One contact set written twice. Both texts go through the same program and the reports are
// compared, so a case holds no expected report of its own.
struct FormatCase {
    // Shown in the trace when a comparison fails. It also lists the features the log was built to
    // cover, so keep it in step with the log text.
    const char* what;
    // The second text is assembled from converted_line calls, one for each contact that should
    // survive. A contact that the import should pass over, such as the X-QSO line, is simply left
    // out of it.
    std::string log, same_in_fixed_columns;
};

// Ends in a blank so that the worked callsign can be appended straight after it. It must stay
// above FormatCases, whose initializer reads it: objects in one source file are built in the order
// they are written.
const std::string JA1 = "JA1ZLO 599 10M ";   // the sent callsign and exchange of a QSO: line
// Mode, sent report and exchange, received report and exchange, in the order a converted line
// shows them. The two callsigns are not part of it, since the worked one has its own column and
// the logging one is dropped.
const std::string Vhf = "PH 59 10M 59 11H";  // what the VHF contacts show after the callsign

const FormatCase FormatCases[] = {
    {"Cabrillo 3.0, HF, CR LF, header lines of every kind, X-QSO passed over",
     crlf("START-OF-LOG: 3.0\nCONTEST: CQ-TEST\nCALLSIGN: JA1ZLO\nCATEGORY-OPERATOR: SINGLE-OP\n"
          "CLAIMED-SCORE: 4\nOPERATORS: JA1ZLO\nADDRESS: 1-2-3 Chiyoda\nSOAPBOX: QSO: not a contact\n"
          "QSO:  7020 CW 2026-12-20 2102 " +
          JA1 +
          "QA1ABC 599 28H\n"
          "X-QSO: 7021 CW 2026-12-20 2103 " +
          JA1 +
          "QA1XYZ 599 28H\n"
          "QSO: 14050 CW 2026-12-20 2104 " +
          JA1 +
          "QB2DEF/P 599 14H\n"
          "QSO:  3535 CW 2026-12-21 0010 " +
          JA1 +
          "QA1ABC 599 28H\n"
          "QSO:  7003 CW 2026-12-21 0011 " +
          JA1 +
          "QA1ABC 599 28H\n"
          "QSO:  1910 CW 2026-12-21 0012 " +
          JA1 + "QC3GHI 599 11L\nEND-OF-LOG:\n"),
     converted_line(12, 20, 2102, "QA1ABC", "7", "CW 599 10M 599 28H") +
         converted_line(12, 20, 2104, "QB2DEF/P", "14", "CW 599 10M 599 14H") +
         converted_line(12, 21, 10, "QA1ABC", "3.5", "CW 599 10M 599 28H") +
         converted_line(12, 21, 11, "QA1ABC", "7", "CW 599 10M 599 28H") +
         converted_line(12, 21, 12, "QC3GHI", "1.9", "CW 599 10M 599 11L")},
    {"Cabrillo 2.0, LF, with a transmitter id, exchanges of three fields",
     "START-OF-LOG: 2.0\nARRL-SECTION: DX\nCATEGORY: SINGLE-OP ALL HIGH\nNAME: Op\n"
     "QSO: 21042 CW 1997-11-01 2101 N5KO 1 B 74 SCV QA2VRR 1 A 74 VA 0\n"
     "QSO: 28042 PH 1997-11-01 2102 N5KO 1 B 74 SCV QA3VRS 1 A 74 VA 1\n"
     "QSO: 28042 PH 1997-11-02 0002 N5KO 1 B 74 SCV QA2VRR 1 A 74 VA 1\nEND-OF-LOG:\n",
     converted_line(11, 1, 2101, "QA2VRR", "21", "CW 1 B 74 SCV 1 A 74 VA") +
         converted_line(11, 1, 2102, "QA3VRS", "28", "PH 1 B 74 SCV 1 A 74 VA") +
         converted_line(11, 2, 2, "QA2VRR", "28", "PH 1 B 74 SCV 1 A 74 VA")},
    {"Cabrillo VHF: band words and frequencies in kHz",
     "START-OF-LOG: 3.0\nCATEGORY-BAND: VHF-3-BAND\n"
     "QSO: 50 PH 2026-06-20 0900 JA1ZLO 59 10M QD1AAA 59 11H\n"
     "QSO: 144 PH 2026-06-20 0901 JA1ZLO 59 10M QD1AAB 59 11H\n"
     "QSO: 432 PH 2026-06-20 0902 JA1ZLO 59 10M QD1AAC 59 11H\n"
     "QSO: 1.2G PH 2026-06-20 0903 JA1ZLO 59 10M QD1AAD 59 11H\n"
     "QSO: 2.3G PH 2026-06-20 0904 JA1ZLO 59 10M QD1AAE 59 11H\n"
     "QSO: 5.7G PH 2026-06-20 0905 JA1ZLO 59 10M QD1AAF 59 11H\n"
     "QSO: 145010 PH 2026-06-20 0906 JA1ZLO 59 10M QD1AAA 59 11H\n"
     "QSO: 50100 PH 2026-06-20 0907 JA1ZLO 59 10M QD1AAG 59 11H\n",
     converted_line(6, 20, 900, "QD1AAA", "50", Vhf) + converted_line(6, 20, 901, "QD1AAB", "144", Vhf) +
         converted_line(6, 20, 902, "QD1AAC", "430", Vhf) +
         converted_line(6, 20, 903, "QD1AAD", "1200", Vhf) +
         converted_line(6, 20, 904, "QD1AAE", "2400", Vhf) +
         converted_line(6, 20, 905, "QD1AAF", "5600", Vhf) +
         converted_line(6, 20, 906, "QD1AAA", "144", Vhf) + converted_line(6, 20, 907, "QD1AAG", "50", Vhf)},
    {"ADIF without a header, names in mixed case, fields in any order",
     "<call:6>QA1ABC<QSO_DATE:8:D>20261220<Time_On:4>2102<BAND:3>40M<EOR>\n"
     "<BAND:3>20m <time_on:4>2104 <qso_date:8>20261220 <MODE:2>CW <CALL:8>QB2DEF/P <eor>\n"
     "<Qso_Date:8>20261221<CALL:6>QA1ABC<TIME_ON:4>0010<band:3>80m<Eor>\n",
     converted_line(12, 20, 2102, "QA1ABC", "7") + converted_line(12, 20, 2104, "QB2DEF/P", "14", "CW") +
         converted_line(12, 21, 10, "QA1ABC", "3.5")},
    {"ADIF with a byte-order mark and a header, FREQ only, TIME_ON of 4 and 6 digits, CR LF",
     crlf("\xEF\xBB\xBF"
          "Exported by a logger <not a tag> <ADIF_VER:5>3.1.4\n<PROGRAMID:4>TEST\n<EOH>\n"
          "<CALL:6>QA1ABC <QSO_DATE:8>20261220 <TIME_ON:6>210259 <FREQ:5>7.020 <EOR>\n"
          "<CALL:6>QE4JKL <QSO_DATE:8>20261220 <TIME_ON:4>2103 <FREQ:6>28.400 <COMMENT:12>two\nlines <> "
          "<EOR>\n"
          "<CALL:6>QE4JKM <QSO_DATE:8>20261220 <TIME_ON:4>2104 <FREQ:7>432.100 <EOR>\n"
          "<CALL:6>QA1ABC <QSO_DATE:8>20261220 <TIME_ON:6>210500 <FREQ:4>7.03 <EOR>\n"),
     converted_line(12, 20, 2102, "QA1ABC", "7") + converted_line(12, 20, 2103, "QE4JKL", "28") +
         converted_line(12, 20, 2104, "QE4JKM", "430") + converted_line(12, 20, 2105, "QA1ABC", "7")},
    {"ADIF: the exchanges, a BAND that is no band with a good FREQ, 7.3 MHz exactly, lone CRs",
     "<EOH>\r<CALL:6>QA1ABC<QSO_DATE:8>20261220<TIME_ON:4>2102<BAND:2>20<FREQ:6>14.050<MODE:3>SSB"
     "<RST_SENT:2>59<STX:3>001<RST_RCVD:2>57<SRX_STRING:3>12H<SRX:1>9<EOR>\r"
     "<CALL:6>QA1ABD<QSO_DATE:8>20261220<TIME_ON:4>2103<FREQ:6>7.3000<EOR>\r",
     converted_line(12, 20, 2102, "QA1ABC", "14", "SSB 59 001 57 12H") +
         converted_line(12, 20, 2103, "QA1ABD", "7")},
    {"ADIF: a comment that quotes a tag, its count ending at a blank or a \"<\"",
     "<EOH>\n<COMMENT:20><CALL:5>K1ABC inside "
     "<CALL:6>JM2WQB<QSO_DATE:8>20261220<TIME_ON:4>2102<BAND:3>40M<EOR>\n"
     "<CALL:6>JM2WQC<COMMENT:13><CALL:5>K1ABC<QSO_DATE:8>20261220<TIME_ON:4>2103<BAND:3>40M<EOR>\n"
     "<NOTES:22>see <EOR> and <CALL:6>\n<CALL:6>JM2WQD<QSO_DATE:8>20261220<TIME_ON:4>2104<BAND:3>40M<EOR>\n",
     converted_line(12, 20, 2102, "JM2WQB", "7") + converted_line(12, 20, 2103, "JM2WQC", "7") +
         converted_line(12, 20, 2104, "JM2WQD", "7")},
    {"Cabrillo with lone CRs as line ends, a blank line first; 430 and 1200 as Japanese loggers write them",
     "\r\rSTART-OF-LOG: 3.0\rQSO: 430 FM 2026-06-20 0900 JA1ZLO 59 10M QD1AAA 59 11H\r"
     "QSO: 1200 FM 2026-06-20 0901 JA1ZLO 59 10M QD1AAB 59 11H\rEND-OF-LOG:\r",
     converted_line(6, 20, 900, "QD1AAA", "430", "FM 59 10M 59 11H") +
         converted_line(6, 20, 901, "QD1AAB", "1200", "FM 59 10M 59 11H")},
    {"JARL R2.1, Shift-JIS, a heading line, blanks, a transmitter number, points",
     "<SUMMARYSHEET VERSION=R2.1>\n<CONTESTNAME>ALL JA1\x83R\x83\x93\x83"
     "e\x83X\x83g</CONTESTNAME>\n"
     "<CALLSIGN>JA1ZLO</CALLSIGN>\n<NAME>\x93\x8c\x8b\x9e</NAME>\n</SUMMARYSHEET>\n"
     "<LOGSHEET TYPE=CTESTWIN>\nDATE (JST) TIME   BAND MODE  CALLSIGN     SENTNo      RCVNo   MULTI PTS\n"
     "2026-04-28 22:54 7 SSB JM1ABC 59 10L 59 13M 13M 1 1\n"
     "2026-04-28 22:55   3.5   CW   JM1ABD   599 10L  599 13M  -  2\n"
     "2026-04-29 00:01 1.9 CW JM1ABC 599 10L 599 13M - 1\n</LOGSHEET>\n",
     converted_line(4, 28, 2254, "JM1ABC", "7", "SSB 59 10L 59 13M") +
         converted_line(4, 28, 2255, "JM1ABD", "3.5", "CW 599 10L 599 13M", 2) +
         converted_line(4, 29, 1, "JM1ABC", "1.9", "CW 599 10L 599 13M")},
    {"JARL R1.0, UTF-8 with a byte-order mark, no heading: the JARL order, tabs and commas, CR LF",
     crlf("\xEF\xBB\xBF\n<SUMMARYSHEET VERSION=R1.0>\n<CONTESTNAME>東京コンテスト</CONTESTNAME>\n"
          "</SUMMARYSHEET>\n<LOGSHEET TYPE=HLTST>\n"
          "2026-04-28\t22:56\t430\tFM\tJM1ABE\t59\t10L\t59\t13M\t13M\t1\n"
          "2026-04-28, 22:57, 1200MHz, FM, JM1ABF, 59, 10L, 59, 13M, 13M, 1, 0\n"
          "2026-04-28 22:58 144 FM JM1ABG 5910L 5913M 13M 1\n</LOGSHEET>\n"),
     converted_line(4, 28, 2256, "JM1ABE", "430", "FM 59 10L 59 13M") +
         converted_line(4, 28, 2257, "JM1ABF", "1200", "FM 59 10L 59 13M") +
         converted_line(4, 28, 2258, "JM1ABG", "144", "FM 5910L 5913M")},
    {"JARL R2.0, two entries in one file, a heading with the band after the exchanges",
     "<SUMMARYSHEET VERSION=R2.0>\n<CALLSIGN>JA1ZLO</CALLSIGN>\n</SUMMARYSHEET>\n<LOGSHEET TYPE=ZLOG>\n"
     "Date       Time  Callsign    RSTs ExS RSTr ExR Mult Band Mode Pts Memo\n"
     "2026-04-28 21:00 JA1XYZ      599  13M 599  10L 10L  7    CW   1\n"
     "2026-04-28 21:01 JA1XYY      599  13M 599  11L 11L  14   CW   1  a remark\n</LOGSHEET>\n"
     "<SUMMARYSHEET VERSION=R2.0>\n<CALLSIGN>JA2ZLO</CALLSIGN>\n</SUMMARYSHEET>\n<LOGSHEET TYPE=X>\n"
     "2026-04-28 21:02 21 CW JA1XYZ 599 20M 599 10L 10L 1\n</LOGSHEET>\n",
     converted_line(4, 28, 2100, "JA1XYZ", "7", "CW 599 13M 599 10L") +
         converted_line(4, 28, 2101, "JA1XYY", "14", "CW 599 13M 599 11L") +
         converted_line(4, 28, 2102, "JA1XYZ", "21", "CW 599 20M 599 10L")},
};

// Both sides come from the same program and the same kind of input, so a difference can come from
// the import alone and not from a change in the report layout. A new report format therefore needs
// no edit here.
TEST(ImportedLogs, GiveTheReportsOfTheSameContactsInFixedColumns) {
    for (const FormatCase& c : FormatCases)
        for (const char* program : {"torvak", "meskar", "veb", "fenro"})
            for (bool from_stdin : {false, true}) {
                // The loops run every case eight times, four programs by two inputs. Without this
                // trace a failure would not tell which combination broke.
                SCOPED_TRACE(std::string(c.what) + ", " + program + (from_stdin ? ", stdin" : ", file"));
                // Made afresh for each program and input, since a run from standard input need not
                // leave the same text as a run from a file.
                std::string want = run_log(c.same_in_fixed_columns, program, from_stdin);
                EXPECT_EQ(run_log(c.log, program, from_stdin), want);
            }
}

// Options are applied after the import, so an imported log and its fixed-column twin must still
// agree when bands are ignored, the order is changed or repeats are counted.
TEST(ImportedLogs, OptionsWorkOnThemAsOnFixedColumns) {
    // The HF log suits this best: it has one callsign on two bands and again on the same band a
    // day later, so options about bands and repeats have something to act on.
    const FormatCase& c = FormatCases[0];
    // Each inner list is one command line. The last one mixes options with bare numbers, which
    // checks that arguments without a dash get through unchanged as well.
    const std::vector<std::string> option_sets[] = {
        {"-NOBAND"}, {"-CALLORDER", "-NOASCII"}, {"-MULTIQSO"}, {"-OLDINDEX", "-UTF8", "3", "12"}};
    for (const std::vector<std::string>& options : option_sets) {
        // The first option is enough to tell the sets apart, as no two sets begin with the same
        // one.
        SCOPED_TRACE(options[0]);
        EXPECT_EQ(run_log(c.log, "torvak", false, options),
                  run_log(c.same_in_fixed_columns, "torvak", false, options));
    }
}

// Guards the recognition of formats from being too eager. A fixed-column log may hold the words of
// the other formats in a remark or at the end of a contact line, and it must not be sent through
// the converter for that.
TEST(ImportedLogs, FixedColumnLogsThatMentionQsoOrATagAreReadAsBefore) {
    std::string data = narrow_line("QA1ABC", "7");
    // Inserted before the last character, the newline, so that the text trails the contact on the
    // same line instead of starting a line of its own.
    data.insert(data.size() - 1, "  QSO: <CALL:6>QZ9ZZZ <EOR>");
    // The three logs place the misleading words in a leading remark, in the first contact line,
    // and in a remark that names the Cabrillo start tag after other text. In the last case the tag
    // does not open the line, which is what keeps it from counting.
    const std::string logs[] = {
        "; QSO: 7020 CW 2026-12-20 2102 <CALL:6>\n" + narrow_line("QB1ABC", "7") + data,
        data + narrow_line("QB1ABC", "7"),
        "m START-OF-LOG: 3.0 <EOR>\n" + narrow_line("QB1ABC", "7") + data,
    };
    for (const std::string& log : logs) {
        // Twenty characters are enough to tell the three logs apart by their beginnings.
        SCOPED_TRACE(log.substr(0, 20));
        std::string dir = make_work_dir();
        write_file(dir + "/log.txt", log);
        // veb is used because its output prints the log lines themselves, so a line that was
        // altered or lost on the way shows up directly.
        RunResult r = run_on_log(dir, "veb", {"log"});
        EXPECT_EQ(r.status, 0) << r.err;
        // A contact line made by narrow_line starts with the digit 1 here, so another first
        // character means that the log opens with a remark. The remark is taken with its newline;
        // the second log has none and gives an empty string.
        std::string remark = log[0] != '1' ? log.substr(0, log.find('\n') + 1) : "";
        // The remark stays on top and QA1ABC comes before QB1ABC although two of the logs give
        // them the other way round. The trailing words must come through the sort unchanged.
        EXPECT_EQ(read_file(dir + "/LOG.ALD"), crlf(remark + data + narrow_line("QB1ABC", "7")));
    }
}

// The converter on standard input, its output and its diagnostics.
RunResult convert(const std::string& log, const std::vector<std::string>& args = {}) {
    // A new directory for each call keeps one conversion from finding the files of another.
    std::string dir = make_work_dir();
    write_file(dir + "/in", log);
    RunSpec job = spec_for(dir, "torvak-import", args);
    // Because the log arrives on standard input, the messages about lines carry no file name. The
    // helpers below rely on that; the test that merges files has to spell its warning out.
    job.stdin_path = dir + "/in";
    return run_program(job);
}

// The warning for a contact that is left out. Line numbers count from 1 and include header lines.
// The number joins the Japanese text with no blank between, and only the Japanese part needs
// converting to Shift-JIS: skipped(2, why) gives "torvak-import: 2" followed by the text.
std::string skipped(int line, const char* why) {
    return "torvak-import: " + std::to_string(line) + sjis(std::string("行目を飛ばします: ") + why) + "\n";
}
// The total that closes the messages. It counts contacts left out, not warnings, so a contact that
// was merely noted does not raise it. Cases that leave nothing out expect no such line at all, not
// a count of 0.
std::string skip_count(int n) {
    return "torvak-import: " + sjis("飛ばした交信: ") + std::to_string(n) + "\n";
}
// The milder message: something in the contact was repaired or ignored, but the contact is still
// converted. The wording differs from skipped just in the middle, so take care which of the two a
// new case expects.
std::string noted(int line, const char* what) {
    return "torvak-import: " + std::to_string(line) + sjis(std::string("行目: ") + what) + "\n";
}
// Names its source, unlike the line warnings for the same input. It comes after the line warnings
// and before the count, and it does not make the run fail.
std::string no_contacts(const std::string& name = "stdin") {
    return "torvak-import: " + name + ": " + sjis("交信がありません") + "\n";
}
// Kept in UTF-8 like the rest of the texts here; callers pass it through sjis before comparing.
const char* const NoneOfThree = "Cabrillo、ADIF、JARLのどれでもありません";
// Goes with noted, not skipped: the value is cut at the next tag and the record lives on.
const char* const Overrun = "長さが次のタグを越えていたので、そこで切りました";
// Mentions the option because the usual cause is a line whose two exchanges differ in length,
// where the wrong field is taken for the callsign.
const char* const NotACall = "コールサインに数字か英字がありません (--call-field N)";
// Holds its own newline and is UTF-8. Error cases compare it through sjis, while the help test,
// run in a UTF-8 locale, compares it as it stands.
const std::string ImportUsage = "使い方: torvak-import [--call-field N] [--station] [FILE...]\n";

// One damaged log with everything the converter should say about it. Both streams are compared
// whole, so a warning too many fails just as one too few does.
struct BadCase {
    const char* what;
    std::string log;
    // out is written with plain newlines and turned to CR LF at the comparison. err is already in
    // the bytes expected, since the helpers convert their Japanese parts, and must list the
    // warnings in the order they are given.
    std::string out, err;
};

const std::string CbrStart = "START-OF-LOG: 3.0\n";
// The fields of a QSO: line, 64 bytes after the tag (as many as one look at the bytes takes).
const std::string Line64 = " 7020 CW 2026-12-20 2102 JA1ZLO 599 10M QA1ABC 599 HHHHHHHHHHHHH\n";
// One complete record on one line, put before a damaged one to show that the good contact is kept.
// The test with huge fields cuts its last 6 characters, "<EOR>" and the newline, so the record
// must go on ending that way.
const std::string Adif1 = "<CALL:6>QA1ABC<QSO_DATE:8>20261220<TIME_ON:4>2102<BAND:3>40m<EOR>\n";

TEST(Import, NamesEveryContactItPassesOverAndGoesOn) {
    const BadCase cases[] = {
        {"Cabrillo: bands the reports have no place for, and no frequency at all",
         CbrStart + "QSO: 10100 CW 2026-12-20 2102 " + JA1 + "QA1ABC 599 1\n" +
             "QSO: 5357 CW 2026-12-20 2103 " + JA1 + "QA1ABC 599 1\n" + "QSO: 222 CW 2026-12-20 2103 " + JA1 +
             "QA1ABC 599 1\n" + "QSO: 7.0.1 CW 2026-12-20 2104 " + JA1 + "QA1ABC 599 1\n" +
             "QSO: 7020 CW 2026-12-20 2105 " + JA1 + "QA1ABC 599 1\n" + "QSO: 3.4G CW 2026-12-20 2106 " +
             JA1 + "QA1ABC 599 1\n" + "QSO: 47G CW 2026-12-20 2106 " + JA1 + "QA1ABC 599 1\n" +
             "QSO: LIGHT CW 2026-12-20 2106 " + JA1 + "QA1ABC 599 1\n" +
             "QSO: 7300.0001 CW 2026-12-20 2106 " + JA1 + "QA1ABC 599 1\n" +
             "QSO: 7300.000 CW 2026-12-20 2107 " + JA1 + "QA1ABC 599 1\n",
         converted_line(12, 20, 2105, "QA1ABC", "7", "CW 599 10M 599 1") +
             converted_line(12, 20, 2107, "QA1ABC", "7", "CW 599 10M 599 1"),
         skipped(2, "帳票にないバンドです") + skipped(3, "帳票にないバンドです") +
             skipped(4, "帳票にないバンドです") + skipped(5, "周波数が読めません") +
             skipped(7, "帳票にないバンドです") + skipped(8, "帳票にないバンドです") +
             skipped(9, "帳票にないバンドです") + skipped(10, "帳票にないバンドです") + skip_count(8)},
        {"Cabrillo: bad dates and times, too few fields, a callsign too long",
         CbrStart + "QSO: 7020 CW 2026-13-20 2102 " + JA1 + "QA1ABC 599 1\n" + "QSO: 7020 CW 20261220 2102 " +
             JA1 + "QA1ABC 599 1\n" + "QSO: 7020 CW 2026-12-20 2460 " + JA1 + "QA1ABC 599 1\n" +
             "QSO: 7020 CW 2026-12-20 21:02 " + JA1 + "QA1ABC 599 1\n" +
             "QSO: 7020 CW 2026-12-20 2102 JA1ZLO\n" + "QSO: 7020 CW 2026-12-20 2102 JA1ZLO " +
             std::string(45, 'Q') + "\n",
         "",
         skipped(2, "日付が不当です") + skipped(3, "日付が不当です") + skipped(4, "時刻が不当です") +
             skipped(5, "時刻が不当です") + skipped(6, "項目が足りません") +
             skipped(7, "コールサインが不当です") + no_contacts() + skip_count(6)},
        {"Cabrillo: a NUL or a control byte in a QSO: line; exchanges unlike each other",
         CbrStart + std::string("QSO: 7020 CW 2026-12-20 2102 JA1ZLO 599 10M\0 QA1ABC 599 28H\n", 60) +
             "QSO: 7020 CW 2026-12-20 2103 JA1ZLO 599 10M\x01QA1ABC 599 28H\n" +
             "QSO: 21042 CW 2026-12-20 2104 N5KO 1 B 74 SCV QA9ZO A 69 IL\n" +
             "QSO: 21042 CW 2026-12-20 2105 N5KO 1 B 74 SCV QA9ZO 1 B 69 IL\n",
         converted_line(12, 20, 2105, "QA9ZO", "21", "CW 1 B 74 SCV 1 B 69 IL"),
         skipped(2, "制御文字があります") + skipped(3, "制御文字があります") + skipped(4, NotACall) +
             skip_count(3)},
        {"Cabrillo: a line of 64 bytes after its tag, the last field running to its end",
         CbrStart + "QSO:" + Line64,
         converted_line(12, 20, 2102, "QA1ABC", "7", "CW 599 10M 599 " + Line64.substr(51, 13)), ""},
        {"JARL: too few fields, bad dates and times, frequencies in MHz, bands off the reports, a long line",
         "<LOGSHEET TYPE=X>\n2026-04-28 22:54 7\n2026-13-28 22:54 7 CW JM1ABC 599 10L 599 13M - 1\n"
         "2026-04-28 2254 7.025 CW JM1ABC 599 10L 599 13M - 1\n"
         "2026-04-28 22.54 7 CW JM1ABC 599 10L 599 13M - 1\n2026-04-28 22:60 7 CW JM1ABC 599 10L 599 13M - "
         "1\n"
         "2026-04-28 22:55 7x CW JM1ABC 599 10L 599 13M - 1\n2026-04-28 22:56 10G CW JM1ABC 599 10L 599 13M "
         "- 1\n"
         "2026-04-28 22:57 10.1 CW JM1ABC 599 10L 599 13M - 1\n" +
             std::string(300000, '2') + "\n</LOGSHEET>\n" + std::string(300000, 'x') + "\n",
         converted_line(4, 28, 2254, "JM1ABC", "7", "CW 599 10L 599 13M"),
         skipped(2, "項目が足りません") + skipped(3, "日付が不当です") + skipped(5, "時刻が不当です") +
             skipped(6, "時刻が不当です") + skipped(7, "周波数が読めません") +
             skipped(8, "帳票にないバンドです") + skipped(9, "帳票にないバンドです") +
             skipped(10, "行が長すぎます") + skip_count(8)},
        {"Cabrillo: a log with no contact at all", CbrStart + "CALLSIGN: JA1ZLO\nEND-OF-LOG:\n", "",
         no_contacts()},
        {"Cabrillo: more fields than a QSO: line can have; a Ctrl-Z ends the log",
         CbrStart + "QSO: 7020 CW 2026-12-20 2102 " +
             [] {
                 // Builds the excess fields in place, so that the case stays a single expression
                 // inside the table.
                 std::string f;
                 // At two bytes a field this adds just 260 bytes, far less than the 300000 of the
                 // next case. The refusal is therefore about the number of fields, though the
                 // message is the same one as for a line that is too long.
                 for (int i = 0; i < 130; ++i) f += "F ";
                 return f;
             }() +
             "\n" + "QSO: 7020 CW 2026-12-20 2105 " + JA1 + "QA1ABC 599 1\x1a\n" +
             "QSO: 7020 CW 2026-12-20 2106 " + JA1 + "QA1ABD 599 1\n",
         converted_line(12, 20, 2105, "QA1ABC", "7", "CW 599 10M 599 1"),
         skipped(2, "行が長すぎます") + skip_count(1)},
        {"Cabrillo: lines longer than the reader's buffer, a header's passed over, a contact's named",
         CbrStart + "SOAPBOX: " + std::string(300000, 'x') + "\n" + "QSO: 7020 CW 2026-12-20 2105 " + JA1 +
             "QA1ABC 599 1\n" + "QSO: 7020 CW 2026-12-20 2106 " + JA1 + std::string(300000, 'Q') + "\n",
         converted_line(12, 20, 2105, "QA1ABC", "7", "CW 599 10M 599 1"),
         skipped(4, "行が長すぎます") + skip_count(1)},
        {"ADIF: bands out of the table, by name and by frequency",
         Adif1 + "<CALL:6>QA1ABD<QSO_DATE:8>20261220<TIME_ON:4>2103<BAND:3>60m<EOR>\n" +
             "<CALL:6>QA1ABE<QSO_DATE:8>20261220<TIME_ON:4>2104<FREQ:6>10.120<EOR>\n" +
             "<CALL:6>QA1ABF<QSO_DATE:8>20261220<TIME_ON:4>2105<FREQ:3>7,1<EOR>\n" +
             "<CALL:6>QA1ABG<QSO_DATE:8>20261220<TIME_ON:4>2106<EOR>\n",
         converted_line(12, 20, 2102, "QA1ABC", "7"),
         skipped(2, "帳票にないバンドです") + skipped(3, "帳票にないバンドです") +
             skipped(4, "周波数が読めません") + skipped(5, "周波数が読めません") + skip_count(4)},
        {"ADIF: no call, an empty call, a call with a blank or a NUL, bad date and time",
         "<EOH>\n<QSO_DATE:8>20261220<TIME_ON:4>2102<BAND:3>40m<EOR>\n"
         "<CALL:0><QSO_DATE:8>20261220<TIME_ON:4>2102<BAND:3>40m<EOR>\n"
         "<CALL:7>QA1 ABC<QSO_DATE:8>20261220<TIME_ON:4>2102<BAND:3>40m<EOR>\n" +
             std::string("<CALL:6>QA1\0BC<QSO_DATE:8>20261220<TIME_ON:4>2102<BAND:3>40m<EOR>\n", 66) +
             "<CALL:6>QA1ABC<QSO_DATE:8>20261320<TIME_ON:4>2102<BAND:3>40m<EOR>\n"
             "<CALL:6>QA1ABC<QSO_DATE:8>20261220<TIME_ON:5>21020<BAND:3>40m<EOR>\n"
             "<EOR><EOR>\n",
         "",
         skipped(2, "コールサインがありません") + skipped(3, "コールサインがありません") +
             skipped(4, "コールサインが不当です") + skipped(5, "コールサインが不当です") +
             skipped(6, "日付が不当です") + skipped(7, "時刻が不当です") + no_contacts() + skip_count(6)},
        {"ADIF: line ends converted after the file was written: each value runs into the next tag",
         "<EOH>\n<CALL:6>QA1ABC<NOTES:15>two\nlines\nend<EOR>\n"
         "<CALL:6>QA1ABD<QSO_DATE:8>20261220<TIME_ON:4>2103<NOTES:40>one\nline<BAND:3>40m<EOR>\n"
         "<CALL:6>QA1ABE<QSO_DATE:8>20261220<TIME_ON:4>2104<BAND:3>40m<NOTES:12>a\nb\nc<EOR>\n"
         "<CALL:6>QA1ABF<QSO_DATE:8>20261220<TIME_ON:4>2105<BAND:3>40m<COMMENT:9><b>bold</b><EOR>\n",
         converted_line(12, 20, 2103, "QA1ABD", "7") + converted_line(12, 20, 2104, "QA1ABE", "7") +
             converted_line(12, 20, 2105, "QA1ABF", "7"),
         skipped(2, "日付が不当です") + noted(5, Overrun) + noted(7, Overrun) + skip_count(1)},
        {"ADIF: a field twice in one record, a control byte in a value the line shows, lone CRs",
         "<EOH>\r<CALL:6>QA1ABC<QSO_DATE:8>20261220<TIME_ON:4>2102<BAND:3>40m\r<CALL:6>QA1ABD<EOR>\r"
         "<CALL:6>QA1ABE<QSO_DATE:8>20261220<TIME_ON:4>2103<BAND:3>40m<MODE:3>C\rW<EOR>\r"
         "<CALL:1>1<QSO_DATE:8>20261220<TIME_ON:4>2103<BAND:3>40m<EOR>\r",
         converted_line(12, 20, 2102, "QA1ABC", "7") + converted_line(12, 20, 2103, "QA1ABE", "7", "C W"),
         noted(2, "項目が重複しています。最初の値を使います") + noted(4, "制御文字があります") +
             skipped(6, NotACall) + skip_count(1)},
        {"ADIF: a length that runs past the end of the file",
         Adif1 + "<CALL:6>QA1ABD<QSO_DATE:8>20261220<COMMENT:99999999999999999999999>short\n",
         converted_line(12, 20, 2102, "QA1ABC", "7"),
         skipped(2, "長さがファイルの終わりを越えています") + skip_count(1)},
        {"ADIF: a value cut by the end of the file", Adif1 + "<CALL:6>QA1",
         converted_line(12, 20, 2102, "QA1ABC", "7"),
         skipped(2, "長さがファイルの終わりを越えています") + skip_count(1)},
        {"ADIF: <EOR> missing at the end",
         Adif1 + "\n<CALL:6>QA1ABD<QSO_DATE:8>20261220<TIME_ON:4>2102<BAND:3>40m\n",
         converted_line(12, 20, 2102, "QA1ABC", "7"),
         skipped(3, "<EOR>がないまま終わっています") + skip_count(1)},
        {"ADIF: binary bytes and broken tags between fields are text; a Ctrl-Z ends the file",
         Adif1 + std::string("\x00\xff<\x80<CALL:x>\n<:3><CALL:6", 24) + Adif1 + "<CALL:6>QA1ABD\x1a<EOR>" +
             Adif1,
         converted_line(12, 20, 2102, "QA1ABC", "7") + converted_line(12, 20, 2102, "QA1ABC", "7"),
         skipped(4, "<EOR>がないまま終わっています") + skip_count(1)},
    };
    // Every log goes through the converter alone, with no report program, so what is tested is its
    // exact output and wording.
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = convert(c.log);
        // Passing contacts over is not a failure: the status is 0 even for the logs in which
        // nothing at all could be converted.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, crlf(c.out));
        // An exact comparison, not a search, so the order of the warnings, the place of the count
        // after them and the absence of anything else are all checked.
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(Import, CallFieldNamesTheWorkedCallsignWhenTheExchangesDiffer) {
    // Five fields follow the time, where two exchanges of equal length would make six. The sent
    // side has a report and a number, the received side just a report.
    std::string log = CbrStart + "QSO: 7020 CW 2026-12-20 2102 JA1ZLO 599 10M QA1ABC 599\n";
    // By the count the worked callsign is field 3.
    EXPECT_EQ(convert(log).out, crlf(converted_line(12, 20, 2102, "10M", "7", "CW 599 QA1ABC")));
    // Counting starts with the logging station as field 1: JA1ZLO, 599, 10M, QA1ABC. With the
    // position given, everything after the callsign belongs to the received exchange, so the final
    // 599 stays.
    const std::string by_field_4 = converted_line(12, 20, 2102, "QA1ABC", "7", "CW 599 10M 599");
    EXPECT_EQ(convert(log, {"--call-field", "4"}).out, crlf(by_field_4));
    EXPECT_EQ(convert(log, {"--call-field=4"}).out, crlf(by_field_4));
    // 9 is a valid position but lies past the five fields of this line. That is a fault of the
    // contact, reported with its line, and not a usage error.
    RunResult r = convert(log, {"--call-field", "9"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, skipped(2, "コールサインがありません") + no_contacts() + skip_count(1));
    // Zero is refused because fields count from 1, "x" because it is no number, and 1000 because
    // it is out of the range accepted. All three are caught before the log is looked at.
    for (const char* bad : {"0", "x", "1000"}) {
        r = convert(log, {"--call-field", bad});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, sjis(ImportUsage));
    }
    // The modes take it too.
    for (const char* program : {"torvak", "meskar", "veb", "fenro"}) {
        SCOPED_TRACE(program);
        // The expected side needs no option: by_field_4 is already in fixed columns, so it shows
        // what the reports are once the callsign has been picked correctly.
        EXPECT_EQ(run_log(log, program, false, {"--call-field", "4"}), run_log(by_field_4, program, false));
        // The other spelling, with an equals sign, is used here together with standard input, so
        // both spellings are tried on the report programs.
        EXPECT_EQ(run_log(log, program, true, {"--call-field=4"}), run_log(by_field_4, program, true));
    }
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", log);
    // The option follows the log name here, and its value is bad. A report program answers with
    // its own usage text and not with that of torvak-import.
    r = run_on_log(dir, "meskar", {"log", "--call-field", "x"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, usage_text("meskar"));
}

// Several entrants' logs in one: each file's contacts in its order, each line naming the
// station that logged it; warnings name the file.
TEST(Import, MergesLogsNamingTheLoggingStation) {
    // The three files share one directory because the converter is given their bare names, and
    // those names appear in its messages.
    std::string dir = make_work_dir();
    // Two entries in one file. The second has no CALLSIGN line, so QA3YYY can come just from its
    // QSO: line; a station remembered from the first entry would be wrong.
    write_file(dir + "/a.cbr",
               "START-OF-LOG: 3.0\nCALLSIGN: QA1ZZZ\n"
               "QSO: 7020 CW 2026-12-20 2102 QA1ZZZ 599 10M QA2ABC 599 20M\n"
               "QSO: 7020 CW 2026-12-20 2103 QA1ZZZ 599 10M QA2ABD 599 20M\nEND-OF-LOG:\n"
               "START-OF-LOG: 3.0\n"
               "QSO: 7020 CW 2026-12-20 2104 QA3YYY 599 30M QA2ABC 599 20M\nEND-OF-LOG:\n");
    write_file(dir + "/b.adi",
               "<EOH>\n<STATION_CALLSIGN:6>QA2ABC<OPERATOR:6>QA2OPR<CALL:6>QA1ZZZ"
               "<QSO_DATE:8>20261220<TIME_ON:4>2102<BAND:3>40m<MODE:2>CW<EOR>\n"
               "<OPERATOR:6>QA2OPR<CALL:6>QA3YYY<QSO_DATE:8>20261220<TIME_ON:4>2103"
               "<BAND:3>40m<EOR>\n<CALL:6>QA3YYY<QSO_DATE:8>20261320<EOR>\n");
    // Contact lines in this format do not say who logged them, so QA4XXX has to be carried down
    // from the summary sheet.
    write_file(dir + "/c.txt",
               "<SUMMARYSHEET VERSION=R2.1>\n<CALLSIGN>QA4XXX</CALLSIGN>\n</SUMMARYSHEET>\n"
               "<LOGSHEET TYPE=X>\n2026-12-20 21:05 7 CW QA1ZZZ 599 40M 599 10M - 1\n"
               "</LOGSHEET>\n");
    RunResult r = run_on_log(dir, "torvak-import", {"--station", "a.cbr", "b.adi", "c.txt"});
    EXPECT_EQ(r.status, 0);
    // Contacts are listed file by file and not by time: 2102 of b.adi follows 2104 of a.cbr. The
    // station goes in front of the mode, and where a record has no mode, as the second of b.adi,
    // it stands alone.
    EXPECT_EQ(r.out, crlf(converted_line(12, 20, 2102, "QA2ABC", "7", "QA1ZZZ CW 599 10M 599 20M") +
                          converted_line(12, 20, 2103, "QA2ABD", "7", "QA1ZZZ CW 599 10M 599 20M") +
                          converted_line(12, 20, 2104, "QA2ABC", "7", "QA3YYY CW 599 30M 599 20M") +
                          converted_line(12, 20, 2102, "QA1ZZZ", "7", "QA2ABC CW") +
                          converted_line(12, 20, 2103, "QA3YYY", "7", "QA2OPR") +
                          converted_line(12, 20, 2105, "QA1ZZZ", "7", "QA4XXX CW 599 40M 599 10M")));
    // With named files the warning gives the file before the line number, and the number starts
    // again in each file. The count at the end is one for the whole run.
    EXPECT_EQ(r.err,
              "torvak-import: b.adi: 4" + sjis("行目を飛ばします: 日付が不当です") + "\n" + skip_count(1));
    // Without --station the same lines name no station; a log that is not one of the three
    // stops the run before anything is written.
    r = run_on_log(dir, "torvak-import", {"c.txt"});
    // The same contact as above, with the remark now starting at the mode.
    EXPECT_EQ(r.out, crlf(converted_line(12, 20, 2105, "QA1ZZZ", "7", "CW 599 40M 599 10M")));
    // A log already in fixed columns, which the converter does not take.
    write_file(dir + "/d.txt", narrow_line("QA1ABC", "7"));
    // The good file is named first on purpose. Empty output shows that all inputs are examined
    // before the first contact is written, so a failed merge never leaves half a log behind.
    r = run_on_log(dir, "torvak-import", {"a.cbr", "d.txt"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "torvak-import: d.txt: " + sjis(NoneOfThree) + "\n");
    // A lone dash is not accepted as a name for standard input; it is treated as a mistaken
    // argument.
    r = run_on_log(dir, "torvak-import", {"a.cbr", "-"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, sjis(ImportUsage));
}

// A worked call whose base ends in no letter (a special-event call, a masked one) could
// not be filed: it is passed over with its line and call named, and every report is written.
TEST(Import, ACallWhoseBaseEndsInNoLetterIsPassedOverNamed) {
    // The one contact that survives. All three logs below hold it in their own format and must
    // convert it to this very line, which lets one expected set of reports serve for all of them.
    const std::string good = converted_line(4, 27, 1, "QA1ABC", "7", "CW 599 10M 599 20M");
    struct Case {
        const char* what;
        std::string log;
        int line;
        // Repeated in the warning exactly as logged, so that it can be found again in the log.
        const char* call;
    };
    // The three calls end in a digit, in asterisks, and in a digit after a slash. The last shows
    // that a slash does not help when no part with a final letter can be taken as the base.
    const Case cases[] = {
        {"Cabrillo",
         CbrStart + "QSO: 7020 CW 2025-04-27 0001 " + JA1 + "QA1ABC 599 20M\n" +
             "QSO: 7020 CW 2025-04-27 0002 " + JA1 + "BV400 599 20M\n",
         3, "BV400"},
        {"ADIF, the record's first line",
         "<EOH>\n<CALL:6>QA1ABC<QSO_DATE:8>20250427<TIME_ON:4>0001<BAND:3>40m<MODE:2>CW<RST_SENT:3>599"
         "<STX_STRING:3>10M<RST_RCVD:3>599<SRX_STRING:3>20M<EOR>\n\n<CALL:6>JH1P**\n<QSO_DATE:8>20250427"
         "<TIME_ON:4>0002<BAND:3>40m<EOR>\n",
         4, "JH1P**"},
        {"JARL",
         "<LOGSHEET TYPE=X>\r\n2025-04-27 00:01 7 CW QA1ABC 599 10M 599 20M\r\n"
         "2025-04-27 00:02 7 CW KH6/7 599 10M 599 20M\r\n</LOGSHEET>\r\n",
         3, "KH6/7"},
    };
    for (const Case& c : cases)
        for (const char* program : {"torvak", "meskar", "veb", "fenro"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + program);
            std::string dir = make_work_dir();
            write_file(dir + "/log.txt", c.log);
            RunResult r = run_on_log(dir, program, {"log"});
            EXPECT_EQ(r.status, 0) << r.err;
            // A report program gives the warning under its own name and starts it on a new line.
            // The text is otherwise the one torvak-import gives.
            std::string warning = "\n" + std::string(program) + ": " + std::to_string(c.line) +
                                  sjis("行目を飛ばします: コールサインが英字で終わりません: ") + c.call +
                                  "\n";
            // Searched for and not compared whole, because the programs also write their title and
            // progress to standard error.
            EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
            // Every report, as the log without that contact gives it.
            std::string alone = make_work_dir();
            write_file(alone + "/log.txt", good);
            EXPECT_EQ(run_on_log(alone, program, {"log"}).status, 0);
            // Going through every extension, and not just those a program is known to write, also
            // catches a report that appears where none should.
            for (const std::string& ext : report_extensions()) {
                SCOPED_TRACE(ext);
                // Both runs must agree on whether the report exists. The check stops the test on
                // failure, so that the read below is not tried on a file that is present on one
                // side alone.
                ASSERT_EQ(file_exists(dir + "/LOG" + ext), file_exists(alone + "/LOG" + ext));
                if (file_exists(alone + "/LOG" + ext)) {
                    EXPECT_EQ(read_file(dir + "/LOG" + ext), read_file(alone + "/LOG" + ext));
                }
            }
        }
    // The Cabrillo log once more, now through the converter by itself, where the complete output
    // and messages can be compared.
    RunResult r = convert(cases[0].log);
    EXPECT_EQ(r.out, crlf(good));
    EXPECT_EQ(r.err, skipped(3, "コールサインが英字で終わりません: BV400") + skip_count(1));
}

// A prefix names no station: KH6/OH2BH is OH2BH, in every mode, fixed columns too.
TEST(Prefixes, FileUnderTheBaseCallAndRepeatIt) {
    // Each station is worked twice on one band, once with a prefix and once without. The second
    // QB2XYZ also has a suffix, so both ends of the word must be removed to find the base.
    std::string with_prefix = narrow_line("QA1ABC", "7") + narrow_line("QH6/QA1ABC", "7") +
                              narrow_line("QD1/QB2XYZ/P", "14") + narrow_line("QB2XYZ", "14");
    // The same four contacts with the bare callsigns. If the prefix is ignored as it should be,
    // both logs have the same repeats.
    std::string base_only = narrow_line("QA1ABC", "7") + narrow_line("QA1ABC", "7") +
                            narrow_line("QB2XYZ", "14") + narrow_line("QB2XYZ", "14");
    for (const char* program : {"torvak", "fenro"}) {
        SCOPED_TRACE(program);
        // The outputs must be identical, so these two programs neither file by the prefix nor
        // print it.
        EXPECT_EQ(run_log(with_prefix, program, false), run_log(base_only, program, false));
    }
    std::string meskar = run_log(with_prefix, "meskar", false);
    // Each repeat is reported under the base callsign, even though one of the two contacts was
    // logged in a longer form.
    for (const char* call : {"QA1ABC", "QB2XYZ"})
        EXPECT_NE(meskar.find(sjis("重複コールサイン: ") + call + "\n"), std::string::npos) << meskar;
    EXPECT_NE(meskar.find("QH6/QA1ABC"), std::string::npos) << meskar;  // PORTABLE: the word as logged
    // Sorting on the word as logged would put QD1/QB2XYZ/P ahead of QH6/QA1ABC, since D comes
    // before H. The opposite order proves that the base is the sort key.
    std::string veb = run_log(with_prefix, "veb", false);
    EXPECT_LT(veb.find("QH6/QA1ABC"), veb.find("QD1/QB2XYZ/P")) << veb;  // sorted under QA1ABC, QB2XYZ
}

TEST(Import, FiftyMegabyteFieldsArePassedOverNotHeld) {
    // 50 << 20 is 52428800 bytes, well above the memory limit set below, so a converter that kept
    // even one such field could not finish.
    std::string huge(50 << 20, 'x');
    std::string log = "<COMMENT:" + std::to_string(huge.size()) + ">" + huge +
                      Adif1.substr(0, Adif1.size() - 6) + "<EOR><CALL:" + std::to_string(huge.size()) + ">" +
                      huge + "<EOR>\n";
    std::string dir = make_work_dir();
    write_file(dir + "/log.adi", log);
    huge.clear();
    log.clear();
    RunSpec job = spec_for(dir, "torvak-import", {"log.adi"});
#ifndef TORVAK_SANITIZED  // the sanitizers reserve more address space than the limit allows
    job.memory_mb = 32;   // the field is counted, never kept
#endif
    // Success has two sides here: the run ends normally within the limit, and the fields after the
    // long comment are still found, which needs its length to be counted exactly.
    RunResult r = run_program(job);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf(converted_line(12, 20, 2102, "QA1ABC", "7")));
    EXPECT_EQ(r.err, skipped(1, "コールサインが不当です") + skip_count(1));
}

// These failures stop the run with status 255 and one message, unlike a bad contact, which is
// passed over with status 0.
TEST(Import, RefusesWhatItCannotConvert) {
    std::string dir = make_work_dir();
    write_file(dir + "/log.txt", narrow_line("QA1ABC", "7"));
    // A fixed-column log is refused here though the report programs read it, because there is
    // nothing in it to convert.
    RunResult r = run_on_log(dir, "torvak-import", {"log.txt"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "torvak-import: log.txt: " + sjis(NoneOfThree) + "\n");
    r = run_on_log(dir, "torvak-import", {"nothing.adi"});
    EXPECT_EQ(r.status, 255);
    // The reason is the system's own text for the error, taken from strerror so that the test does
    // not fix its wording.
    EXPECT_EQ(r.err, "torvak-import: nothing.adi: " + std::string(std::strerror(ENOENT)) + "\n");
    // A directory needs its own check: it exists, so it must not be called missing, and it must
    // not pass for a log without contacts.
    mkdir((dir + "/folder").c_str(), 0777);
    r = run_on_log(dir, "torvak-import", {"folder"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "torvak-import: folder: " + std::string(std::strerror(EISDIR)) + "\n");
    // An unknown short option, an option that lacks its value, and an unknown long option. All of
    // them get the usage text and nothing else.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-x"}, {"--call-field"}, {"--NOLAST"}}) {
        r = run_on_log(dir, "torvak-import", args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, sjis(ImportUsage));
    }
    // A tag that is no ADIF field's does not make a log ADIF.
    for (const char* first : {"<b>CQ contest log</b>\n", "<html>\n", "; exported <eoh>\n"}) {
        SCOPED_TRACE(first);
        // The header's end tag stands in the closing remark as well, so finding <EOH> somewhere in
        // the file is not enough to take the log for ADIF.
        write_file(dir + "/tag.txt", first + narrow_line("QA1ABC", "7") + "; the end <EOH>\n");
        r = run_on_log(dir, "torvak-import", {"tag.txt"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, "torvak-import: tag.txt: " + sjis(NoneOfThree) + "\n");
    }
}

/* ==== the sample logs ==== */

TEST(Examples, CabrilloAdifAndJarlGiveTheReportsOfTheFixedColumnSample) {
    // The samples are read from the source tree, whose path is given at build time. The four files
    // describe the same contacts, so an edit to one of them has to be made in all.
    std::string fixed_log = read_file(std::string(TORVAK_SOURCE_DIR) + "/examples/cq2026.txt");
    std::string cbr = read_file(std::string(TORVAK_SOURCE_DIR) + "/examples/cq2026.cbr");
    std::string adi = read_file(std::string(TORVAK_SOURCE_DIR) + "/examples/cq2026.adi");
    std::string jarl = read_file(std::string(TORVAK_SOURCE_DIR) + "/examples/cq2026.jarl");
    // Converted through standard input; the Cabrillo result then serves as the reference for the
    // other two.
    RunResult from_cbr = convert(cbr), from_adi = convert(adi), from_jarl = convert(jarl);
    ASSERT_EQ(from_cbr.status, 0);
    EXPECT_EQ(from_cbr.err, "");
    // Byte for byte equality means that the samples must also agree in modes, exchanges and
    // points, not just in callsigns and bands.
    EXPECT_EQ(from_adi.out, from_cbr.out);
    EXPECT_EQ(from_adi.err, "");
    EXPECT_EQ(from_jarl.out, from_cbr.out);
    EXPECT_EQ(from_jarl.err, "");
    for (const char* program : {"torvak", "meskar", "veb", "fenro"}) {
        SCOPED_TRACE(program);
        // Cabrillo, ADIF and JARL count every contact: the fixed-column sample with its
        // 0-point repeats kept; the sorted log prints the converted lines.
        std::string want = std::strcmp(program, "veb") == 0
                               ? run_log(from_cbr.out, program, false)
                               : run_log(fixed_log, program, false, {"-ZEROPOINT"});
        // The raw sample is given to the report program here, so this also shows that importing on
        // the fly equals converting first.
        EXPECT_EQ(run_log(cbr, program, false), want);
        EXPECT_EQ(run_log(adi, program, false), want);
        EXPECT_EQ(run_log(jarl, program, false), want);
    }
}

/* ==== the program's own texts ==== */

TEST(OwnTexts, EachReadsTheSameInBothEncodings) {
    // Count closes the enumeration, so a text added before it is checked without a change here.
    // The number in the trace is the position in that enumeration.
    for (int id = 0; id < int(Text::Count); ++id) {
        SCOPED_TRACE(id);
        // The second argument chooses the encoding, false for Shift-JIS and true for UTF-8.
        // Decoding the first must give the second, which catches a translation changed in one
        // table alone.
        EXPECT_EQ(utf8_of_sjis(own_text(Text(id), false)), own_text(Text(id), true));
    }
    // Room for the longest form, three bytes in UTF-8. The function's result is the number of
    // bytes, and the strings below are built with that length and do not look for an end mark.
    char letter[3];
    // Letters count from 1, so 1 is A and 26 is Z. The assertion stops the test if the length is
    // wrong, before the bytes are compared.
    ASSERT_EQ(fullwidth_letter(letter, 1, false), 2u);
    EXPECT_EQ(std::string(letter, 2), sjis("Ａ"));
    ASSERT_EQ(fullwidth_letter(letter, 26, true), 3u);
    EXPECT_EQ(std::string(letter, 3), "Ｚ");
}

// A log with a repeat, for the warnings; its sheet has the letter index under -OLDINDEX.
std::string repeat_log() { return narrow_line("QA1ABC", "7") + narrow_line("QA1ABC", "7"); }

TEST(OwnTexts, StandardErrorFollowsTheLocaleAndUtf8TheReportsToo) {
    struct Case {
        const char* locale;
        std::vector<std::string> options;
        // Kept apart because the two can differ: a UTF-8 locale alone changes the messages but
        // leaves the reports in Shift-JIS.
        bool utf8_err, utf8_report;
    };
    // The option overrides the locale for messages and is the one thing that changes the reports.
    // It is given once as -UTF8 and once as /utf8, so the slash and lower case are covered too.
    const Case cases[] = {{"C", {}, false, false},
                          {"C.UTF-8", {}, true, false},
                          {"C", {"-UTF8"}, true, true},
                          {"C.UTF-8", {"/utf8"}, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + (c.options.empty() ? "" : " -UTF8"));
        // Expected messages are written in UTF-8 and converted just for the cases that want
        // Shift-JIS. ASCII is the same in both, so the progress lines need no call.
        auto err_text = [&](const std::string& utf8) { return c.utf8_err ? utf8 : sjis(utf8); };
        std::string dir = make_work_dir();
        write_file(dir + "/log.txt", repeat_log());
        std::vector<std::string> args = {"log"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // Built by hand and not with the usual one-call helper because the locale has to be set
        // before the run.
        RunSpec job = spec_for(dir, "meskar", args);
        job.locale = c.locale;
        RunResult r = run_program(job);
        EXPECT_EQ(r.status, 0);
        // The whole of standard error, with the repeat named between the reading and the writing
        // line.
        EXPECT_EQ(r.err, "meskar (TORVAK ver 1.1)\n\nReading LOG.TXT\n" +
                             err_text("\nmeskar: 重複コールサイン: QA1ABC\n") +
                             "\nWriting LOG.40D ...   7 MHz:   2\n");
        std::string sheet = read_file(dir + "/LOG.40D");
        // The heading is a full-width C, the last letter of QA1ABC. In Shift-JIS it takes two
        // bytes and in UTF-8 three, so a report in the wrong encoding cannot match.
        std::string letter = c.utf8_report ? "Ｃ: " : sjis("Ｃ: ");
        EXPECT_NE(sheet.find("\r\n" + letter + "QA1ABC    QA1ABC\r\n"), std::string::npos) << sheet;
        // The band column holds "7MHz", which makes the line invalid and brings up another
        // Japanese message, this time one that ends the run.
        write_file(dir + "/bad.txt", narrow_line("QA1ABC", "7MHz"));
        // Replaces the log name alone, so the options of the case stay in force.
        args[0] = "bad";
        job = spec_for(dir, "meskar", args);
        job.locale = c.locale;
        r = run_program(job);
        EXPECT_EQ(r.status, 255);
        // The offending line is echoed as it stands in the log, after the translated message. Only
        // the end is compared, since the title and progress lines come first.
        EXPECT_TRUE(r.err.ends_with(err_text("\nmeskar: 不当な行です。\n") + narrow_line("QA1ABC", "7MHz")))
            << r.err;
        // An unknown option is added to the same list. The usage text must come in the encoding
        // asked for, even though the command line as a whole is refused.
        args.push_back("-FOO");
        job = spec_for(dir, "meskar", args);
        job.locale = c.locale;
        r = run_program(job);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, "meskar (TORVAK ver 1.1)\n\n" + err_text(usage_utf8("meskar")));
    }
}

TEST(LongOptions, HelpAndVersionGoToStandardOutputAndSucceed) {
    std::string dir = make_work_dir();
    for (const char* program : {"torvak", "fenro", "torvak-import"}) {
        SCOPED_TRACE(program);
        // The converter has its own usage text and its own explanations, so the expectations for
        // --help differ from those of the report programs.
        bool import = std::strcmp(program, "torvak-import") == 0;
        RunResult r = run_on_log(dir, program, {"--version"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string(program) + " (TORVAK) 1.1\n");
        EXPECT_EQ(r.err, "");
        RunSpec job = spec_for(dir, program, {"--help"});
        // Help contains Japanese, and in a UTF-8 locale it can be compared with the UTF-8
        // constants directly. The version line above is plain ASCII and needs no locale.
        job.locale = "C.UTF-8";
        r = run_program(job);
        EXPECT_EQ(r.status, 0);
        std::string usage = import ? ImportUsage : usage_utf8(program);
        // The usage line comes first, then an empty line, then the explanations, of which one
        // known phrase is looked for below.
        EXPECT_TRUE(r.out.starts_with(usage + "\n")) << r.out;
        EXPECT_NE(r.out.find(import ? "--call-field N" : "-UTF8       the program's own texts"),
                  std::string::npos);
        EXPECT_EQ(r.err, "");
    }
    // A longer word that merely begins with --help is an unknown option: status 255, usage on
    // standard error, and nothing on standard output.
    RunResult r = run_on_log(dir, "torvak", {"--helpme"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, usage_text("torvak"));
    EXPECT_EQ(r.out, "");
}

}  // namespace
