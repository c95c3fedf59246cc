#include "index/callsign_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/run_state.h"

struct RankCase {
    const char* call;
    int prefix, suffix;
};
const RankCase RankCases[] = {
    {"JA1AA", 0, 27},      {"JA1ABC", 0, 731},    {"JH1ABC", 7, 731},    {"QA1ABC", 90, 731},
    {"7K1ABC", 100, 731},  {"7K2ABC", 110, 731},  {"7J1ABC", 709, 731},  {"8J1ABC", 809, 731},
    {"JA2AB", 1000, 28},   {"JA2ABC", 1000, 731}, {"JA9ABC", 8000, 731}, {"JA0ABC", 9000, 731},
    {"JA1zzz", 0, -24762},  // the 16-bit rank wraps
    {"8J1A", 809, -38},     // short: positions past the end read as 0, so v() gives -64
    {"JA2ZZ", 1000, 702},  {"JA2AAA", 1000, 703},
};

TEST(CallsignRanks, MatchTheRankTable) {
    for (const RankCase& c : RankCases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(prefix_rank(c.call), c.prefix);
        EXPECT_EQ(suffix_rank(c.call), c.suffix);
    }
}

struct OrderCase {
    std::uint32_t flags;
    const char *a, *b;
    int want;
};
const OrderCase OrderCases[] = {
    {opt::NOASCII, "JA1ABC", "JH1ABC", -7},
    {opt::NOASCII, "JA2AB", "JA2ABC", -703},
    {opt::NOASCII, "JA0ABC", "JA2ABC", 8000},
    {opt::NOASCII, "JA1ABCD", "JA1ABC", 0},                   // nothing past position 5 is read
    {opt::NOASCII, "QA1ABC", "XA1ABC", 0},                    // position 0 only tested for J and 8
    {opt::NOASCII | opt::CALLRIGHT, "JA1ABC", "JH1ABC", -7},  // NOASCII decides
    {opt::NOASCII, "JA1zzz", "JA1AA", -24789},
    {opt::NOASCII, "JA1ZZZ", "JA1zzz", 32767},   // 18278 - -24762: after, though the difference wraps
    {opt::NOASCII, "JA1zzz", "JA1ZZZ", -32767},  // so the order has no cycle: zzz, AA, ZZZ
    {opt::CALLRIGHT, "JA1ABC", "JH1ABC", -1},
    {opt::CALLRIGHT, "JA2ABC", "JA1ABC", 1},
    {opt::CALLRIGHT, "JA2AB", "JA2ABC", -1},
    {opt::CALLRIGHT, "ABC", "JA1ABC", -1},
    {opt::CALLRIGHT, "JA1ABC", "ABC", 1},
    {0, "JA2AB", "JA2ABC", -1},
    {0, "JA2ABC", "JA2AB", 1},
    {0, "7J1ABC", "JA1ABC", -1},
    {0,
     "\x80"
     "A1ABC",
     "0A1ABC", -1},  // bytes 0x80-0xFF are negative
    {opt::CALLRIGHT, "JA1AB\xff", "JA1ABA", -1},
};

TEST(CompareCalls, GivesTheListedResults) {
    for (const OrderCase& c : OrderCases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        run.options = c.flags;
        EXPECT_EQ(compare_calls(c.a, c.b), c.want);
    }
}

TEST(CompareCalls, NullKeysComeFirstAndEqualCallsAreZeroInEveryOrder) {
    for (std::uint32_t flags : {0u, opt::CALLRIGHT, opt::NOASCII}) {
        run.options = flags;
        EXPECT_EQ(compare_calls(nullptr, nullptr), 0);
        EXPECT_EQ(compare_calls(nullptr, "JA1ABC"), -1);
        EXPECT_EQ(compare_calls("JA1ABC", nullptr), 1);
        EXPECT_EQ(compare_calls("JA1ABC", "JA1ABC"), 0);
    }
}

TEST(CompareCalls, SortsTheElevenCallsignsInEachOrder) {
    const std::vector<std::string> calls = {"JA1AA",  "JA1ABC", "JH1ABC", "QA1ABC", "7K1ABC", "7J1ABC",
                                            "8J1ABC", "JA2AB",  "JA2ABC", "JA9ABC", "JA0ABC"};
    struct Want {
        std::uint32_t flags;
        std::vector<std::string> order;
    };
    const Want wants[] = {
        {opt::NOASCII,
         {"JA1AA", "JA1ABC", "JH1ABC", "QA1ABC", "7K1ABC", "7J1ABC", "8J1ABC", "JA2AB", "JA2ABC", "JA9ABC",
          "JA0ABC"}},
        {opt::CALLRIGHT,
         {"JA1AA", "JA2AB", "JA0ABC", "JA1ABC", "QA1ABC", "JH1ABC", "7J1ABC", "8J1ABC", "7K1ABC", "JA2ABC",
          "JA9ABC"}},
        {0,
         {"7J1ABC", "7K1ABC", "8J1ABC", "JA0ABC", "JA1AA", "JA1ABC", "JA2AB", "JA2ABC", "JA9ABC", "JH1ABC",
          "QA1ABC"}},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.flags);
        run.options = w.flags;
        std::vector<std::string> got = calls;
        std::reverse(got.begin(), got.end());
        std::stable_sort(got.begin(), got.end(), [](const std::string& a, const std::string& b) {
            return compare_calls(a.c_str(), b.c_str()) < 0;
        });
        EXPECT_EQ(got, w.order);
    }
}

// A prefix stands for the whole callsign only where no other callsign can share it: a
// 0x80 byte packs like the end of the text, and eight characters may go on.
TEST(TextOrderPrefix, WholeOnlyWhenNoOtherCallsignSharesIt) {
    struct Case {
        const char* call;
        bool whole;
    };
    const Case cases[] = {{"JA1ABC", true},    {"", true},      {"JA1ABC/1", false},
                          {"JA1A\x80", false}, {"\x80", false}, {nullptr, false}};
    for (bool from_right : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.call == nullptr ? "null" : c.call);
            bool whole = !c.whole;
            text_order_prefix(c.call, from_right, &whole);
            EXPECT_EQ(whole, c.whole);
        }
    EXPECT_EQ(text_order_prefix("JA1A", false),
              text_order_prefix("JA1A\x80", false));  // why 0x80 is not whole
}
