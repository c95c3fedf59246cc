/*
 * Pins down how callsigns are ranked and ordered, first with worked numbers for the two ranks and
 * for compare_calls, then by holding the faster encodings against compare_calls as the reference.
 * The order in force follows from run.options, a global; the tests set it and then call
 * hand_out_settings() before comparing, so a new case has to do both in that sequence. CALLRIGHT,
 * NOASCII and no flag give the three orders. The last test also fills the global store, and resets
 * run and store before and after itself.
 */
#include "index/callsign_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "index/index_internal.h"
#include "run/run.h"
#include "run/run_state.h"
#include "store/store_state.h"
#include "store/text_store.h"

struct RankCase {
    const char* call;
    int prefix, suffix;
};
// Suffix letters count from A = 1 in base 26, so ABC is (1*26 + 2)*26 + 3 = 731 and AA is 27; zzz
// gives 58*703 = 40774, which less 65536 is -24762. In the prefix the call area weighs a thousand,
// from 1 at 0 up to 9 at 8000 and then 0 at 9000, while 7K2 stays among the low ranks at 110.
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

// want is the exact return value, not just its sign: a rank difference under NOASCII, and -1, 0 or
// 1 in the two text orders.
struct OrderCase {
    std::uint32_t flags;
    const char *a, *b;
    int want;
};
// Under NOASCII the prefix ranks decide and the suffix ranks break a tie: JA2AB against JA2ABC is
// 28 - 731 = -703. CALLRIGHT compares from the last character back, so JH1ABC follows JA1ABC at
// the H. The 0x80 literal is split in two because the hex escape would otherwise swallow the A1ABC
// behind it.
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
        hand_out_settings();
        EXPECT_EQ(compare_calls(c.a, c.b), c.want);
    }
}

// Null handling must not depend on the flags: -1 and 1 hold even under NOASCII, where two
// callsigns give a rank difference.
TEST(CompareCalls, NullKeysComeFirstAndEqualCallsAreZeroInEveryOrder) {
    for (std::uint32_t flags : {0u, opt::CALLRIGHT, opt::NOASCII}) {
        run.options = flags;
        hand_out_settings();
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
        hand_out_settings();
        std::vector<std::string> got = calls;
        // The list above already stands in NOASCII order; reversed, it makes the sort do real work
        // in that case too.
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
            // Starts as the opposite of the expected answer, so a call that leaves whole unwritten
            // fails.
            bool whole = !c.whole;
            text_order_prefix(c.call, from_right, &whole);
            EXPECT_EQ(whole, c.whole);
        }
    EXPECT_EQ(text_order_prefix("JA1A", false),
              text_order_prefix("JA1A\x80", false));  // why 0x80 is not whole
}

// The callsign orders are kept in several encodings for speed: the texts with their
// lengths, the packed prefixes of the text orders, the keys that hold their callsigns
// (their prefixes, their ranks, their equality), the NOASCII classes and integer keys.
// Each must agree with the plain comparison on every pair of look-alike callsigns.
TEST(CallsignOrders, EveryEncodingAgreesWithThePlainCompare) {
    // Chosen to collide: QABCDEFGH and QABCDEFGI share their first eight characters, ZBCDEFGH and
    // ZZBCDEFGH their last eight, XA1ABC ties with JA1ABC under NOASCII, and bytes from 0x80 up
    // sort low when signed but high under strcmp.
    const std::vector<std::string> calls = {
        "J",         "JA1",       "JA1A",       "JA1AA",     "JA1AB",     "JA1ABC",   "JA1ABCD",
        "JA1ABCDE",  "JA1ABCDEF", "JA1ABCDEFG", "ja1abc",    "JA1ABC/1",  "JA1ABC/P", "XA1ABC",
        "JA1ABD",    "\x80",      "JA1A\x80",   "JA1\xff",   "7K1ABC",    "8J1A",     "JA1zzz",
        "QABCDEFGH", "QABCDEFGI", "ZBCDEFGH",   "ZZBCDEFGH", "ABCDEFGHQ", "BCDEFGHQ", "A\x7f"};
    run = RunState{};
    store = StoreState{};
    std::vector<TextRef> keys;
    for (const std::string& c : calls) keys.push_back(store_key_text(c.data(), c.size()));
    // Brings differences, classes and unsigned prefixes to -1, 0 or 1 by comparing, since
    // subtracting unsigned values could not go negative.
    auto sign = [](auto a, auto b) { return a < b ? -1 : a > b ? 1 : 0; };
    for (std::uint32_t flags : {0u, opt::CALLRIGHT, opt::NOASCII}) {
        run.options = opt::CALLORDER | flags;
        hand_out_settings();
        bool right = flags == opt::CALLRIGHT, noascii = flags == opt::NOASCII;
        for (std::size_t i = 0; i < calls.size(); ++i)
            for (std::size_t j = 0; j < calls.size(); ++j) {
                const std::string &a = calls[i], &b = calls[j];
                SCOPED_TRACE(a + " " + b + " flags " + std::to_string(flags));
                int plain = sign(compare_calls(a.c_str(), b.c_str()), 0);
                // NOASCII ties different texts, JA1ABC and JA1ABCD for instance, so the text
                // prefixes and the equality below would not hold; the round ends after its own two
                // encodings.
                if (noascii) {
                    EXPECT_EQ(sign(noascii_class(a.c_str()), noascii_class(b.c_str())), plain);
                    EXPECT_EQ(sign(integer_key(keys[i]), integer_key(keys[j])), plain);
                    continue;
                }
                EXPECT_EQ(sign(compare_texts(a.data(), a.size(), b.data(), b.size(), right), 0), plain);
                bool whole_a = false, whole_b = false;
                std::uint64_t pa = text_order_prefix(a.c_str(), right, &whole_a);
                std::uint64_t pb = text_order_prefix(b.c_str(), right, &whole_b);
                // Different prefixes must settle the order by themselves. Equal ones prove
                // equality only if both are whole; otherwise nothing is claimed here, since the
                // full compare has to decide.
                if (pa != pb) {
                    EXPECT_EQ(sign(pa, pb), plain);
                } else if (whole_a && whole_b) {
                    EXPECT_EQ(plain, 0);
                }
                EXPECT_EQ(key_order_prefix(keys[i], right), pa);
                EXPECT_EQ(same_key_text(keys[i], keys[j]), plain == 0);
                if (text_in_ref(keys[i]) && text_in_ref(keys[j])) {  // ranked as strcmp ranks the bytes
                    EXPECT_EQ(sign(held_key_rank(keys[i]), held_key_rank(keys[j])),
                              sign(std::strcmp(a.c_str(), b.c_str()), 0));
                }
            }
    }
    // The globals outlive this test, so its flags and stored keys are not left behind for the next
    // one.
    run = RunState{};
    store = StoreState{};
}
