// The log reader in-process: what it files for each kind of line, with the
// band, letter slot, key and value that the reports will see.
#include "log/log_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "index/index_state.h"
#include "index/station_index.h"
#include "log/formats/band_word.h"
#include "messages/messages.h"
#include "run/run.h"
#include "run/run_state.h"
#include "store/pool.h"
#include "store/store_state.h"
#include "store/text_store.h"

namespace {

// One entry as the tests compare it, with key and value already turned into text. Equality is
// member by member, so comparing two vectors of these also checks the order in which the trees are
// walked.
struct Filed {
    int band, slot;
    std::string key, value;
    bool operator==(const Filed&) const = default;
};

// GoogleTest picks this up when an EXPECT_EQ on entries fails; without it a mismatch would be
// shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const Filed& f) {
    return os << "{" << f.band << ", " << f.slot << ", " << f.key << ", " << f.value << "}";
}

// Carries the position of the tree being walked into the plain callback, since a node is passed
// without its band and slot. The vector belongs to the caller and must outlive the walk.
struct Walk {
    int band, slot;
    std::vector<Filed>* out;
};

// Callback for walk_tree that turns one node into a Filed. How the node's two numbers are read
// depends on run.options, so the options must still be those the log was read under.
void note(const IndexNode* node, void* context) {
    auto* w = static_cast<Walk*>(context);
    KeyRoom room;
    // In callsign order a key of 0 marks a remark, while an empty callsign has a nonzero key and
    // shows as "". In time order the key is the number itself, such as 12200830. The text is
    // copied into the string before room goes out of scope.
    std::string key = has_option(opt::CALLORDER) ? (node->key ? key_text(node->key, &room) : "<remark>")
                                                 : std::to_string(node->key);
    // Under MULTIQSO the value is a band index, except on an entry with key 0, whose value is
    // still a reference to stored text.
    std::string value = has_option(opt::MULTIQSO) && node->key != 0 ? std::to_string(node->value)
                                                                    : std::string(fetch_text(node->value));
    w->out->push_back({w->band, w->slot, key, value});
}

// Puts the global state back to its defaults before each read, so one test's entries and options
// cannot leak into the next. The options and file names are set after the reset, which would wipe
// them, and before hand_out_settings, which comes last.
void start_run(std::uint32_t flags, const std::string& log, const std::string& dir) {
    run = RunState{};
    store = StoreState{};
    index_state = IndexState{};
    store.pool = PoolState{};
    // The expected error text in invalid_line begins with this name, so the two must change
    // together.
    std::strcpy(message_state.program_name, "TORVAK");
    run.options = flags;
    write_file(dir + "/LOG.TXT", log);
    std::strcpy(run.base_name, (dir + "/LOG").c_str());
    std::strcpy(run.input_name, (dir + "/LOG.TXT").c_str());
    hand_out_settings();
}

// Reads `log` under `flags` and lists every filed entry, band by band, slot by slot.
std::vector<Filed> read_entries(std::uint32_t flags, const std::string& log) {
    // Made on the first call and reused; each later call overwrites LOG.TXT in it.
    static std::string dir = make_work_dir();
    start_run(flags, log, dir);
    // Keeps the progress output of read_log out of the test's own output. A log with an invalid
    // line must not come through here, because read_log would end the whole test process;
    // read_in_child is for those.
    testing::internal::CaptureStderr();
    read_log();
    testing::internal::GetCapturedStderr();
    std::vector<Filed> filed;
    // Under NOLAST the entries belong in slot 0, otherwise in the letter slots from 1 up (A is 1,
    // C is 3, X is 24). An empty root is passed over before the NOLAST break, so under NOLAST an
    // entry wrongly filed in a letter slot would still turn up in the list.
    for (int band = 0; band < BandCount; ++band)
        for (int slot = has_option(opt::NOLAST) ? 0 : 1; slot < SlotCount; ++slot) {
            if (index_state.roots[band][slot] == nullptr) continue;
            Walk w{band, slot, &filed};
            walk_tree(band, slot, note, &w);
            if (has_option(opt::NOLAST)) break;
        }
    return filed;
}

// Reads `log` in a child and returns its status and standard error.
RunResult read_in_child(std::uint32_t flags, const std::string& log) {
    static std::string dir = make_work_dir();
    // The state is set up in the parent and the child works on what it inherits, which is why the
    // lambda captures nothing. It also leaves run.input_name set in the parent, where the tests
    // use it to build the expected "Reading" line.
    start_run(flags, log, dir);
    return run_in_child([] { read_log(); });
}

// Only the message goes through sjis; the line is appended byte for byte, so a case with a lone
// byte such as 0x82 is compared unchanged.
std::string invalid_line(const std::string& line) { return sjis("\nTORVAK: 不当な行です。\n") + line + "\n"; }

// Drops the last byte without looking at it, so the argument must not be empty and should end in a
// newline.
std::string chomp(std::string line) {
    line.pop_back();
    return line;
}

constexpr std::uint32_t CALL = opt::CALLORDER;
// The time key is first * 1000000 + second * 10000 + third: 12, 20 and 830 give 12200830. The
// tests cut this line by column: the three numbers start at 0, 4 and 8, the callsign at 13, the
// band word at 58 and the points at 68.
const std::string Line = narrow_line("QA1ABC", "7");  // time numbers 12, 20, 830

TEST(LogReader, FilesWhatTheOptionsAsk) {
    struct Case {
        const char* what;
        std::uint32_t flags;
        std::string log;
        std::vector<Filed> want;
    };
    // Some results need working out. 65636 - 65536 is 100, hence the key 12200100. In
    // "Q9/QA1AB/QB2XY/P" two parts of five bytes end in a letter and the first wins, giving slot
    // 2. A remark goes to the slot of the data line before it: "m memo" follows QA1ABK and lands
    // in slot 11, while "; header", with no call before it, lands in slot 1. The zero-point line
    // with band "7MHz" shows that points are checked before the band.
    const Case cases[] = {
        {"time key and base callsign", 0, Line, {{3, 3, "12200830", "QA1ABC"}}},
        {"callsign key", CALL, Line, {{3, 3, "QA1ABC", "QA1ABC"}}},
        {"portable text, base key",
         CALL | opt::PORTABLE,
         narrow_line("QA1ABC/1", "7"),
         {{3, 3, "QA1ABC", "QA1ABC/1"}}},
        {"letter before the first slash", CALL, narrow_line("QA1ABC/1/P", "7"), {{3, 3, "QA1ABC", "QA1ABC"}}},
        {"whole line under BODYLINE", opt::BODYLINE, Line, {{3, 3, "12200830", chomp(Line)}}},
        {"band index under MULTIQSO",
         CALL | opt::MULTIQSO | opt::NOLAST,
         narrow_line("QA1ABC", "3.5"),
         {{0, 0, "QA1ABC", "2"}}},
        {"band words",
         opt::NOLAST,
         narrow_line("QA1AB", "1.9") + narrow_line("QA1AC", "5600") + narrow_line("QA1AD", "144"),
         {{1, 0, "12200830", "QA1AB"}, {8, 0, "12200830", "QA1AD"}, {12, 0, "12200830", "QA1AC"}}},
        {"any band word under NOBAND",
         opt::NOBAND | opt::NOLAST,
         narrow_line("QA1ABC", "7MHz"),
         {{0, 0, "12200830", "QA1ABC"}}},
        {"0 points skipped, negative kept",
         CALL,
         narrow_line("QA1AB", "7", 0) + narrow_line("QA1AC", "7", -3),
         {{3, 3, "QA1AC", "QA1AC"}}},
        {"0 points with a bad band skipped silently", CALL, narrow_line("QA1AB", "7MHz", 0), {}},
        {"0 points kept under ZEROPOINT",
         CALL | opt::ZEROPOINT,
         narrow_line("QA1AB", "7", 0),
         {{3, 2, "QA1AB", "QA1AB"}}},
        {"lower-case letter filed under its capital",
         CALL,
         narrow_line("qa1abc", "7"),
         {{3, 3, "qa1abc", "qa1abc"}}},
        {"any letter under NOLAST",
         CALL | opt::NOLAST,
         narrow_line("QA1AB1/7", "7"),
         {{3, 0, "QA1AB1", "QA1AB1"}}},
        {"a prefix: the base call is the station",
         CALL,
         narrow_line("QH6/QA1ABC", "7"),
         {{3, 3, "QA1ABC", "QA1ABC"}}},
        {"a prefix under NOLAST too",
         CALL | opt::NOLAST,
         narrow_line("QH6/QA1ABC", "7"),
         {{3, 0, "QA1ABC", "QA1ABC"}}},
        {"a prefix, the whole word shown under PORTABLE",
         CALL | opt::PORTABLE,
         narrow_line("QD1/QA1ABC/P", "7"),
         {{3, 3, "QA1ABC", "QD1/QA1ABC/P"}}},
        {"the longest part that ends in a letter, the first of equal length",
         CALL,
         narrow_line("Q9/QA1AB/QB2XY/P", "7") + narrow_line("Q9/7/QC3X", "7"),
         {{3, 2, "QA1AB", "QA1AB"}, {3, 24, "QC3X", "QC3X"}}},
        {"a prefix in time order", 0, narrow_line("QH6/QA1ABC", "7"), {{3, 3, "12200830", "QA1ABC"}}},
        {"time key modulo 2^32",
         0,
         "-1  -1  -1   " + Line.substr(13),
         {{3, 3, std::to_string(std::uint32_t(0u - 1000000u - 10000u - 1u)), "QA1ABC"}}},
        {"numbers kept modulo 2^16", 0, "12  20  65636" + Line.substr(13), {{3, 3, "12200100", "QA1ABC"}}},
        {"remark lines skipped", CALL, "; header\n" + Line + "m memo\n", {{3, 3, "QA1ABC", "QA1ABC"}}},
        {"remark lines kept under BODYLINE, REMARK and NOBAND",
         CALL | opt::BODYLINE | opt::REMARK | opt::NOBAND,
         "; header\n" + narrow_line("QA1ABK", "7") + "m memo\n" + narrow_line("QB1ABC", "7"),
         {{0, 1, "<remark>", "; header"},
          {0, 3, "QB1ABC", chomp(narrow_line("QB1ABC", "7"))},
          {0, 11, "<remark>", "m memo"},
          {0, 11, "QA1ABK", chomp(narrow_line("QA1ABK", "7"))}}},
        {"a line beginning with M is a data line",
         CALL | opt::NOLAST | opt::NOBAND,
         "M" + narrow_line("QA1ABC", "7").substr(1),
         {{0, 0, "QA1ABC", "QA1ABC"}}},
        {"empty lines skipped", CALL, "\n\n" + Line + "\n", {{3, 3, "QA1ABC", "QA1ABC"}}},
    };
    // A failed expectation does not stop the loop, and read_entries resets the state, so each case
    // stands alone whatever the one before it did.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_entries(c.flags, c.log), c.want);
    }
}

TEST(LogReader, FieldsAreTakenFromTheirColumnOnward) {
    std::string line = Line;
    // The replacement keeps the line's length, so the points column stays at 68 while the 7 moves
    // to column 60.
    line.replace(58, 3, "  7");  // the band word two columns to the right
    line.replace(68, 1, " ");
    EXPECT_EQ(read_entries(CALL, line.substr(0, 68) + "  2\n"),
              (std::vector<Filed>{{3, 3, "QA1ABC", "QA1ABC"}}));
    // The same line with only the points changed to 0 is skipped, which proves that the digit at
    // column 70 is what is read as the points.
    EXPECT_EQ(read_entries(CALL, line.substr(0, 68) + "  0\n"), std::vector<Filed>{});
    // Short lines: fields past the end read as 0 or the empty word.
    EXPECT_EQ(read_entries(CALL | opt::ZEROPOINT | opt::NOBAND | opt::NOLAST, "x\n"),
              (std::vector<Filed>{{0, 0, "x", "x"}}));
    // The line has 19 characters, too few for a callsign at 13, so the word at 0 is both the
    // callsign, "1", and the first number of the key: 1 * 1000000 + 2 * 10000 + 3 = 1020003.
    EXPECT_EQ(read_entries(0 | opt::ZEROPOINT | opt::NOBAND | opt::NOLAST, "1   2   3    QA1ABC\n"),
              (std::vector<Filed>{{0, 0, "1020003", "1"}}));  // a short first line: the callsign at 0
    // At 50 characters the line is long enough for the callsign at 13 but ends before the band and
    // points. It is dropped for its 0 points before the absent band word could make it invalid.
    EXPECT_EQ(read_entries(CALL, Line.substr(0, 50) + "\n"), std::vector<Filed>{});  // no points: 0
}

// The callsign word ends at the first space (a blank, a tab, CR, LF, VT or FF) or at the
// line's end, however long it is and whatever its other bytes: a control character or a
// Shift-JIS byte is part of the word.
TEST(LogReader, TheCallsignWordEndsAtTheFirstSpaceOnly) {
    // Some literals are split after a hex escape because the escape takes in every hex digit that
    // follows: "\x01BCDEF" written in one piece would be a single oversized escape.
    struct Case {
        std::string line, word;
    } cases[] = {
        {"QA1ABC x", "QA1ABC"},
        {"QA1ABCD", "QA1ABCD"},    // at the line's end, seven bytes
        {"QA1ABCDE", "QA1ABCDE"},  // eight
        {"QA1ABCDEF", "QA1ABCDEF"},
        {"QA1ABCDEFGHIJKLM\tx", "QA1ABCDEFGHIJKLM"},
        {"QA1ABCDEFGHIJKLMNOPQ", "QA1ABCDEFGHIJKLMNOPQ"},
        {"QA1\x01"
         "BCDEFGH x",
         "QA1\x01"
         "BCDEFGH"},
        {"QA1AB\x1f"
         "C",
         "QA1AB\x1f"
         "C"},
        {"\x88\x9f"
         "QA1ABCD x",
         "\x88\x9f"
         "QA1ABCD"},
        {"QA1AB\x0b"
         "CDEFG",
         "QA1AB"},
        {"QA1ABCDE\x0c"
         "FG",
         "QA1ABCDE"},
        {"Q x", "Q"},
    };
    // These lines have no band, no points and often no final letter, so NOBAND, ZEROPOINT and
    // NOLAST are all needed for them to be filed.
    for (const Case& c : cases)
        EXPECT_EQ(read_entries(CALL | opt::ZEROPOINT | opt::NOBAND | opt::NOLAST, c.line + "\n"),
                  (std::vector<Filed>{{0, 0, c.word, c.word}}))
            << c.line;
}

TEST(LogReader, LayoutAndCallsignColumnAreDecidedOnce) {
    // Exactly 80 characters without the newline, the shortest m line in these cases that selects
    // the wide layout; the case with 78 dashes is one short of it.
    std::string wide_head = "m" + std::string(79, '-') + "\n";
    std::string wide_line = Line.substr(0, 58);
    wide_line.resize(100, ' ');
    wide_line += "21        1\n";              // band at 100, points at 110
    std::string short_line = "QB1XYZ    7\n";  // 11 characters: callsign at 0 once decided
    struct Case {
        const char* what;
        std::string log;
        std::vector<Filed> want;
    };
    const Case cases[] = {
        {"80-character m line: wide", wide_head + wide_line, {{5, 3, "QA1ABC", "QA1ABC"}}},
        {"79 characters: narrow", "m" + std::string(78, '-') + "\n" + Line, {{3, 3, "QA1ABC", "QA1ABC"}}},
        {"long ; line: narrow", ";" + std::string(99, '-') + "\n" + Line, {{3, 3, "QA1ABC", "QA1ABC"}}},
        {"empty first line: narrow", "\n" + Line, {{3, 3, "QA1ABC", "QA1ABC"}}},
        {"later m line changes nothing",
         Line + wide_head + Line,
         {{3, 3, "QA1ABC", "QA1ABC"}, {3, 3, "QA1ABC", "QA1ABC"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_entries(CALL, c.log), c.want);
    }
    // A first data line of 41 characters puts the callsign at 13, one of 40 at 0, even when it
    // is skipped for its points.
    std::uint32_t zero = CALL | opt::ZEROPOINT | opt::NOBAND | opt::NOLAST;
    // 19 characters and 22 blanks make 41, the shortest first line here that fixes the callsign at
    // 13. The 11-character line after it then has nothing at that column, so its callsign is the
    // empty word, which sorts first.
    std::string at13 = "12  20  0830 QA1ABC" + std::string(22, ' ') + "\n";
    // 8 characters and 32 blanks make 40, one below the limit, so the callsign is read at 0 from
    // then on.
    std::string at0 = "QA1ABC  " + std::string(32, ' ') + "\n";
    EXPECT_EQ(read_entries(zero, at13 + short_line),
              (std::vector<Filed>{{0, 0, "", ""}, {0, 0, "QA1ABC", "QA1ABC"}}));
    EXPECT_EQ(read_entries(zero, at0 + short_line),
              (std::vector<Filed>{{0, 0, "QA1ABC", "QA1ABC"}, {0, 0, "QB1XYZ", "QB1XYZ"}}));
    // The first line has no points and is skipped, yet it has settled the column. The second is
    // long enough to have chosen 13 by itself (6 + 62 puts its points at 68), and its callsign is
    // still found at 0.
    EXPECT_EQ(read_entries(CALL | opt::NOBAND | opt::NOLAST, at0 + "QB1XYZ" + std::string(62, ' ') + "1\n"),
              (std::vector<Filed>{{0, 0, "QB1XYZ", "QB1XYZ"}}));
}

TEST(LogReader, InvalidLinesEndTheRunWithTheLine) {
    struct Case {
        const char* what;
        std::uint32_t flags;
        std::string log, shown;
    };
    // The "3,5" case has a good line first, and only the bad one is shown. Line cut to 57
    // characters stops just short of the band column. NOBAND alone accepts any band word, but with
    // MULTIQSO the band index is the stored value, so the word must name a band. "QH6/7" fails
    // because neither part ends in a letter.
    const Case cases[] = {
        {"ALL is no band of a log", CALL, narrow_line("QA1ABC", "ALL"), narrow_line("QA1ABC", "ALL")},
        {"7MHz", CALL, narrow_line("QA1ABC", "7MHz"), narrow_line("QA1ABC", "7MHz")},
        {"3,5", CALL, Line + narrow_line("QA1ABD", "3,5"), narrow_line("QA1ABD", "3,5")},
        {"no band word", CALL | opt::ZEROPOINT, Line.substr(0, 57) + "\n", Line.substr(0, 57) + "\n"},
        {"bad band still fatal under NOBAND with MULTIQSO", CALL | opt::NOBAND | opt::MULTIQSO | opt::NOLAST,
         narrow_line("QA1ABC", "7MHz"), narrow_line("QA1ABC", "7MHz")},
        {"a digit as the letter", CALL, narrow_line("QA1AB1", "7"), narrow_line("QA1AB1", "7")},
        {"a prefix with no base call", CALL, narrow_line("QH6/7", "7"), narrow_line("QH6/7", "7")},
        {"a call beginning with a slash", CALL, narrow_line("/QA1ABC", "7"), narrow_line("/QA1ABC", "7")},
        {"an 8-bit letter", CALL, narrow_line("QA1AB\x82", "7"), narrow_line("QA1AB\x82", "7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The child must run before the expected text is built, since start_run inside it is what
        // sets run.input_name.
        RunResult r = read_in_child(c.flags, c.log);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, "Reading " + std::string(run.input_name) + "\n" + invalid_line(chomp(c.shown)));
    }
}

TEST(LogReader, ProgressMarksCountFiledLinesOnly) {
    std::string log;
    // The last argument runs from 0 to 44, so the time keys are distinct, 12200000 to 12200044.
    // The final letter wraps round after Z, which keeps every callsign valid without NOLAST.
    for (int i = 0; i < 45; ++i)
        log += narrow_line("QA1AB" + std::string(1, char('A' + i % 26)), "7", 1, 12, 20, i);
    log += narrow_line("QZ1ZZZ", "7", 0);  // skipped: not counted
    RunResult r = read_in_child(0, log);
    EXPECT_EQ(r.status, 0);
    // 45 filed lines give two marks, and a newline closes the row.
    EXPECT_EQ(r.err, "Reading " + std::string(run.input_name) + "\noo\n");
}

TEST(LogReader, LastLineWithoutNewlineAndNulBytes) {
    std::uint32_t body = opt::BODYLINE | opt::NOBAND | opt::NOLAST | opt::ZEROPOINT | CALL;
    std::string last = chomp(narrow_line("QA1ABC", "7"));
    EXPECT_EQ(read_entries(body, last), (std::vector<Filed>{{0, 0, "QA1ABC", last}}));  // filed whole
    // The explicit length of 5 is needed: built from the literal alone, the string would stop at
    // the NUL and add nothing. The expected entry ends where the NUL stood, without "junk".
    std::string with_nul = last + std::string("\0junk", 5) + "\n";
    EXPECT_EQ(read_entries(body, with_nul), (std::vector<Filed>{{0, 0, "QA1ABC", last}}));
}

}  // namespace

// Every band's word names it, byte for byte; no other word names one: not "ALL", nor a
// beginning or an extension of a band's word, nor one with a NUL after it.
TEST(LogReader, BandWordsNameTheirBandsOnly) {
    // Starts at 1 because band_from_word returns 0 for a word that names no band.
    for (int b = 1; b < BandCount; ++b) {
        std::string name = BandTable[b].name;
        SCOPED_TRACE(name);
        EXPECT_EQ(band_from_word(name.data(), name.size()), b);
        // The temporary string lives until the call has returned, so its data pointer is valid
        // throughout.
        EXPECT_EQ(band_from_word((name + "0").data(), name.size() + 1), 0);
        EXPECT_NE(band_from_word(name.data(), name.size() - 1), b);  // "14" is a band of its own
        // The length is passed explicitly, so the NUL counts as a byte of the word instead of
        // ending it.
        EXPECT_EQ(band_from_word((name + '\0').data(), name.size() + 1), 0);
    }
    for (std::string word : {"ALL", "", "1.8", "2", "70", "00007", "3,5", "5600 ", "m"})
        EXPECT_EQ(band_from_word(word.data(), word.size()), 0) << word;
    // Every word of up to three bytes from the bands' own characters: as many hits as bands
    // of that length, each the right one.
    const std::string chars = "0123456789.";
    int found = 0, short_bands = 0;
    for (int b = 1; b < BandCount; ++b) short_bands += std::strlen(BandTable[b].name) <= 3;
    for (std::size_t n = 1; n <= 3; ++n) {
        // The number of words of n bytes, 11 to the power n: 11, 121 and 1331.
        std::size_t count = 1;
        for (std::size_t i = 0; i < n; ++i) count *= chars.size();
        for (std::size_t c = 0; c < count; ++c) {
            std::string w;
            // Writes c in base 11, lowest digit first, so each c gives a different word. With n =
            // 2 and c = 13, 13 % 11 picks '2' and 13 / 11 = 1 picks '1', giving "21".
            for (std::size_t i = 0, x = c; i < n; ++i, x /= chars.size()) w += chars[x % chars.size()];
            int b = band_from_word(w.data(), n);
            if (b != 0) {
                EXPECT_EQ(w, BandTable[b].name);
                ++found;
            }
        }
    }
    // No word is tried twice and each hit was compared with its band's name, so equal counts mean
    // that every short band was found once and nothing else was accepted. A short band name with a
    // character outside chars would make this fail.
    EXPECT_EQ(found, short_bands);
}
