#include "index/station_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "index/index_internal.h"
#include "index/index_order.h"
#include "index/index_state.h"
#include "messages/messages.h"
#include "reference_index.h"
#include "run/run.h"
#include "run/run_state.h"
#include "store/pool.h"
#include "store/store_state.h"
#include "store/text_store.h"

struct IndexTest : testing::Test {
    void SetUp() override {
        run = RunState{};
        store = StoreState{};
        index_state = IndexState{};
        std::strcpy(message_state.program_name, "TORVAK");
        store.pool = PoolState{};
        clear_index();
    }
    void TearDown() override { index_limits = DefaultIndexLimits; }
};

// Limits so small that a log of a few thousand lines takes every path: trees larger than a
// batch, crowded buckets, chains sorted by insertion, short repeat slots turning long.
constexpr IndexLimits SmallLimits = {64, 16, 2, 3, 16, 2};

// A key as the reader makes it: a callsign of up to 7 characters held in the key itself.
static std::uintptr_t call_key(const char* call) { return store_key_text(call, std::strlen(call)); }

static void collect(const IndexNode* node, void* context) {
    static_cast<std::vector<std::uintptr_t>*>(context)->push_back(node->value);
}

static std::vector<std::uintptr_t> walk(IndexNode* root) {
    std::vector<std::uintptr_t> values;
    reference_walk(root, collect, &values);
    return values;
}

// The tree of `band` and `slot` as the reports see it.
static std::vector<std::uintptr_t> walk_ordered(int band, int slot) {
    order_index();
    std::vector<std::uintptr_t> values;
    walk_tree(band, slot, collect, &values);
    return values;
}

// Files (band, call) pairs in a child and returns what it wrote to standard error.
static std::string warnings_for(std::uint32_t flags, const std::vector<std::pair<int, const char*>>& lines) {
    return run_in_child([&] {
               run.options = flags;
               hand_out_settings();
               for (auto [band, call] : lines) insert_entry(band, 1, call_key(call), 0);
           })
        .err;
}

TEST_F(IndexTest, WarnsOnceForEachEarlierEqualCallOnTheBand) {
    const std::string warn =
        "\nTORVAK: \x8f"
        "d\x95\xa1\x83R\x81[\x83\x8b\x83T\x83"
        "C\x83\x93: QA1ABC\n";
    std::uint32_t call = opt::CALLORDER;
    EXPECT_EQ(warnings_for(call, {{3, "QA1ABC"}}), "");
    EXPECT_EQ(warnings_for(call, {{3, "QA1ABC"}, {3, "QA1ABC"}}), warn);
    EXPECT_EQ(warnings_for(call, {{3, "QA1ABC"}, {3, "QA1ABC"}, {3, "QA1ABC"}}), warn + warn + warn);
    EXPECT_EQ(warnings_for(call, {{3, "QA1ABC"}, {4, "QA1ABC"}}), "");  // another band
    EXPECT_EQ(warnings_for(call | opt::NOBAND | opt::NOLAST, {{0, "QA1ABC"}, {0, "QA1ABC"}}), warn);
    EXPECT_EQ(warnings_for(call | opt::NOWARN, {{3, "QA1ABC"}, {3, "QA1ABC"}}), "");
    EXPECT_EQ(warnings_for(call | opt::MULTIQSO | opt::NOLAST, {{0, "QA1ABC"}, {0, "QA1ABC"}}), "");
}

TEST_F(IndexTest, RemarkLinesNeverWarnAndComeFirst) {
    run.options = opt::CALLORDER | opt::NOLAST;
    hand_out_settings();
    std::string err = run_in_child([] {
                          insert_entry(0, 0, call_key("QA1ABC"), 1);
                          insert_entry(0, 0, 0, 2);
                          insert_entry(0, 0, 0, 3);
                      }).err;
    EXPECT_EQ(err, "");
    insert_entry(0, 0, call_key("QA1ABC"), 1);
    insert_entry(0, 0, 0, 2);
    insert_entry(0, 0, 0, 3);
    EXPECT_EQ(walk_ordered(0, 0), (std::vector<std::uintptr_t>{2, 3, 1}));
}

TEST_F(IndexTest, TimeKeysOrderAsUnsignedWithEqualKeysInLogOrder) {
    run.options = opt::NOLAST;
    hand_out_settings();
    insert_entry(3, 0, 5, 1);
    insert_entry(3, 0, 5, 2);
    insert_entry(3, 0, 4, 3);            // smaller, later in the log: written first
    insert_entry(3, 0, 0xFFFFFFF0u, 4);  // a negative first number: a large unsigned key
    insert_entry(3, 0, 0, 5);            // unkeyed: before every key above 0
    EXPECT_EQ(walk_ordered(3, 0), (std::vector<std::uintptr_t>{5, 3, 1, 2, 4}));
}

TEST_F(IndexTest, LetterGroupingMarksSlotZeroOfTheBandOnly) {
    run.options = opt::CALLORDER;
    hand_out_settings();
    insert_entry(3, 11, call_key("QA1ABK"), 1);
    EXPECT_EQ(index_state.roots[3][0], &BandMarker);
    EXPECT_NE(index_state.roots[3][11], nullptr);
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (slot != 11 && slot != 0) {
            EXPECT_EQ(index_state.roots[3][slot], nullptr);
        }
        EXPECT_EQ(index_state.roots[4][slot], nullptr);
    }
}

TEST_F(IndexTest, WalksAMillionLinkChainWithoutStack) {
    const int n = 1000000;
    std::vector<IndexNode> chain(n);
    for (int i = 0; i < n; ++i) {  // a descending log: each node the left child of the one before
        chain[i] = IndexNode{std::uintptr_t(n - i), std::uintptr_t(n - i),
                             i + 1 < n ? &chain[i + 1] : nullptr, nullptr};
    }
    std::vector<std::uintptr_t> values = walk(&chain[0]);
    ASSERT_EQ(values.size(), std::size_t(n));
    for (int i = 0; i < n; ++i) ASSERT_EQ(values[i], std::uintptr_t(i + 1));
    for (int i = 0; i < n; ++i) ASSERT_EQ(chain[i].right, nullptr);  // the tree is as it was
}

/* ==== the index against the reference search trees ==== */

namespace {

struct Entry {
    int band, slot;
    std::string call;  // empty with `remark`: a null key
    std::uint32_t time;
    bool remark;
};

// Logs of every shape that makes a search tree degenerate or an order misbehave.
// "repeats sorted" and the like: the calls of the first word, in the order of the second.
std::vector<Entry> shaped_log(const std::string& shape_name, std::uint32_t flags, std::size_t n,
                              unsigned seed) {
    std::string calls = shape_name.substr(0, shape_name.find(' '));
    std::string shape =
        shape_name.substr(shape_name.find(' ') == std::string::npos ? 0 : shape_name.find(' ') + 1);
    std::mt19937 rng(seed);
    auto pick = [&](const char* alphabet) { return alphabet[rng() % std::strlen(alphabet)]; };
    std::vector<Entry> log;
    for (std::size_t i = 0; i < n; ++i) {
        Entry e{int(rng() % 3) + 1, int(rng() % 3) + 1, "", std::uint32_t(rng()), false};
        std::string call;
        if (calls == "repeats") {
            call = std::string("JA1A") + pick("ABC") + pick("AB");
            e.time = rng() % 4;
        } else if (calls == "mixed") {
            call = std::string(1, pick("J7QX")) + pick("AaHJj") + pick("0123456789") + pick("ABCxyz") +
                   pick("ABz") + (rng() % 2 ? std::string(1, pick("Zz")) : "");
        } else if (calls == "8-bit") {
            call = std::string(1, pick("J8\x82")) + char(rng() % 256) + pick("19") + char(rng() % 256) +
                   char(0x80 + rng() % 128) + (rng() % 2 ? std::string(1, char(rng() % 255 + 1)) : "");
            call.erase(std::find(call.begin(), call.end(), '\0'), call.end());
        } else if (calls == "0x80") {  // 0x80 packs like the end of a callsign
            call =
                std::string(1, pick("JQ")) + "A1A" + std::string(rng() % 3, '\x80') + (rng() % 2 ? "B" : "");
        } else if (calls == "areas") {  // one call area and a few of another: a wide span of ranks
            call = std::string(rng() % 20 ? "JA1" : "JA0") + pick("ABC") +
                   pick("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + pick("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        } else if (calls == "long") {  // 7 to 9 characters, many alike in their first 8
            call = std::string("JA1AB") + pick("CD") + (rng() % 4 ? "/" : "") + pick("12") +
                   (rng() % 2 ? std::string(1, pick("0P")) : "");
        } else if (calls == "wide") {  // 7 to 17 characters alike in their first 8
            call = std::string("JA1AB") + pick("CD") + (rng() % 2 ? "/" : "") + pick("12") +
                   std::string(rng() % 10, pick("PZ"));
        } else if (calls == "short") {
            call = std::string(rng() % 5, 'A');
            for (char& c : call)
                c = pick(
                    "AJ8z\x90"
                    "1");
        } else {
            call = std::string("J") + pick("AHR") + pick("0123456789") + pick("ABCDEFGHIJKLMNOPQRSTUVWXYZ") +
                   pick("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + (rng() % 3 ? std::string(1, pick("ABCXYZ")) : "");
        }
        e.call = call;
        e.remark = rng() % 50 == 0;
        log.push_back(e);
    }
    auto before = [&](const Entry& a, const Entry& b) {
        if (!(flags & opt::CALLORDER)) return a.time < b.time;
        return a.call < b.call;  // a sorted log, as a text sort gives it
    };
    if (shape == "sorted" || shape == "reverse" || shape == "runs")
        std::stable_sort(log.begin(), log.end(), before);
    if (shape == "reverse") std::reverse(log.begin(), log.end());
    if (shape == "runs") {  // four sorted logs interleaved, as merged logs arrive
        std::vector<Entry> merged;
        std::size_t q = n / 4;
        for (std::size_t i = 0; i < q; ++i)
            for (std::size_t r = 0; r < 4; ++r) merged.push_back(log[r * q + i]);
        log = merged;
    }
    if (shape == "turn") {  // sorted, then the first few again: the keys turn back late
        std::stable_sort(log.begin(), log.end(), before);
        for (std::size_t i = 0; i < n / 10; ++i) log.push_back(log[i * 7 % n]);
    }
    return log;
}

struct Outcome {
    std::vector<std::vector<std::uintptr_t>> walks;  // every tree's values, in walk order
    std::string warnings;
};

// Files the log and walks every tree as the reports do (walk_tree), or the reference's.
Outcome file_all(const std::vector<Entry>& log, bool reference) {
    clear_index();
    testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < log.size(); ++i) {
        const Entry& e = log[i];
        std::uintptr_t key = e.remark ? 0 : has_option(opt::CALLORDER) ? call_key(e.call.c_str()) : e.time;
        if (reference)
            reference_insert_entry(e.band, e.slot, key, i);
        else
            insert_entry(e.band, e.slot, key, i);
    }
    if (!reference) order_index();
    Outcome o;
    o.warnings = testing::internal::GetCapturedStderr();
    for (int band = 0; band < BandCount; ++band)
        for (int slot = 0; slot < SlotCount; ++slot) {
            if (index_state.roots[band][slot] == nullptr || index_state.roots[band][slot] == &BandMarker)
                continue;
            if (reference) {
                o.walks.push_back(walk(index_state.roots[band][slot]));
            } else {
                std::vector<std::uintptr_t> values;
                walk_tree(band, slot, collect, &values);
                o.walks.push_back(values);
            }
        }
    return o;
}

TEST_F(IndexTest, FilesExactlyAsTheReferenceSearchTrees) {
    const char* shapes[] = {"shuffled",      "sorted",   "reverse",        "runs",
                            "turn",          "repeats",  "repeats sorted", "repeats reverse",
                            "repeats turn",  "mixed",    "mixed sorted",   "8-bit",
                            "8-bit reverse", "0x80",     "short",          "short sorted",
                            "repeats runs",  "long",     "areas",          "wide",
                            "wide sorted",   "wide turn"};
    const std::uint32_t orders[] = {0, opt::CALLORDER, opt::CALLORDER | opt::CALLRIGHT,
                                    opt::CALLORDER | opt::NOASCII};
    for (const IndexLimits& limits : {DefaultIndexLimits, SmallLimits})  // outermost: few reallocations
        for (const char* shape : shapes)
            for (std::uint32_t order : orders)
                for (std::uint32_t grouping : {0u, opt::NOLAST}) {
                    SCOPED_TRACE(std::string(shape) + " order " + std::to_string(order) + " grouping " +
                                 std::to_string(grouping) + " batch " + std::to_string(limits.batch_entries));
                    index_limits = limits;
                    run.options = order | grouping;
                    hand_out_settings();
                    std::vector<Entry> log =
                        shaped_log(shape, run.options, limits.batch_entries < 1000 ? 600 : 2000, 11);
                    Outcome want = file_all(log, true);
                    Outcome got = file_all(log, false);
                    EXPECT_EQ(got.walks, want.walks);
                    EXPECT_EQ(got.warnings, want.warnings);
                }
}

// Hundreds of entries of one callsign in a shuffled tree: a count past what a held slot
// holds moves on to a long one, for callsigns of a narrow slot and of a wide one alike.
TEST_F(IndexTest, CountsClassesOfHundredsOfEntries) {
    for (std::uint32_t order : {opt::CALLORDER, opt::CALLORDER | opt::NOASCII})
        for (const char* tail : {"", "/QRP", "/QRPQRPQRP"}) {
            SCOPED_TRACE(std::to_string(order) + tail);
            run.options = order;
            hand_out_settings();
            std::vector<Entry> log = shaped_log("repeats", run.options, 2000, 3);
            for (Entry& e : log) {
                e.band = e.slot = 1;
                if (!e.remark) e.call += tail;
            }
            Outcome want = file_all(log, true);
            Outcome got = file_all(log, false);
            EXPECT_EQ(got.warnings, want.warnings);
            EXPECT_EQ(got.walks, want.walks);
        }
}

// A tree larger than a batch is sorted by another path, and a bucket of more equal keys
// than its group's room by yet another.
TEST_F(IndexTest, LargeTreesFileExactlyAsTheReferenceToo) {
    for (std::uint32_t order : {0u, opt::CALLORDER | opt::NOASCII})
        for (bool crowded : {false, true}) {
            SCOPED_TRACE(std::to_string(order) + (crowded ? " crowded" : ""));
            run.options = order | opt::NOLAST | opt::NOWARN;  // 6000 equal calls: 18 million warnings
            hand_out_settings();
            std::vector<Entry> log = shaped_log("shuffled", run.options, 140000, 5);
            for (std::size_t i = 0; i < log.size(); i += 5) log[i].time = log[i / 2].time;  // equal keys too
            if (crowded)
                for (std::size_t i = 0; i < log.size(); i += 23) {  // some 6000 entries of one key
                    log[i].time = 77;
                    log[i].call = "JA1ZZZ";
                    log[i].remark = false;
                }
            for (Entry& e : log) e.band = 1;
            Outcome want = file_all(log, true);
            EXPECT_EQ(file_all(log, false).walks, want.walks);
        }
}

}  // namespace
