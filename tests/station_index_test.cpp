#include "log/station_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "run/run_state.h"
#include "store/pool.h"

struct IndexTest : testing::Test {
    void SetUp() override {
        run = RunState{};
        std::strcpy(run.program_name, "TORVAK");
        pool_reset();
        clear_index();
    }
};

static std::uintptr_t call_key(const char* call) {
    return reinterpret_cast<std::uintptr_t>(pool_strdup(call));
}

static void collect(const IndexNode* node, void* context) {
    static_cast<std::vector<std::uintptr_t>*>(context)->push_back(node->value);
}

static std::vector<std::uintptr_t> walk(IndexNode* root) {
    std::vector<std::uintptr_t> values;
    walk_in_order(root, collect, &values);
    return values;
}

// Files (band, call) pairs in a child and returns what it wrote to standard error.
static std::string warnings_for(std::uint32_t flags, const std::vector<std::pair<int, const char*>>& lines) {
    return run_in_child([&] {
               run.options = flags;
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
    std::string err = run_in_child([] {
                          insert_entry(0, 0, call_key("QA1ABC"), 1);
                          insert_entry(0, 0, 0, 2);
                          insert_entry(0, 0, 0, 3);
                      }).err;
    EXPECT_EQ(err, "");
    insert_entry(0, 0, call_key("QA1ABC"), 1);
    insert_entry(0, 0, 0, 2);
    insert_entry(0, 0, 0, 3);
    EXPECT_EQ(walk(run.index[0][0]), (std::vector<std::uintptr_t>{2, 3, 1}));
}

TEST_F(IndexTest, TimeKeysOrderAsUnsignedWithEqualKeysInLogOrder) {
    run.options = opt::NOLAST;
    insert_entry(3, 0, 5, 1);
    insert_entry(3, 0, 5, 2);
    insert_entry(3, 0, 4, 3);            // smaller, later in the log: written first
    insert_entry(3, 0, 0xFFFFFFF0u, 4);  // a negative first number: a large unsigned key
    insert_entry(3, 0, 0, 5);            // unkeyed: before every key above 0
    EXPECT_EQ(walk(run.index[3][0]), (std::vector<std::uintptr_t>{5, 3, 1, 2, 4}));
}

TEST_F(IndexTest, LetterGroupingMarksSlotZeroOfTheBandOnly) {
    run.options = opt::CALLORDER;
    insert_entry(3, 11, call_key("QA1ABK"), 1);
    EXPECT_EQ(run.index[3][0], &BandMarker);
    EXPECT_NE(run.index[3][11], nullptr);
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (slot != 11 && slot != 0) {
            EXPECT_EQ(run.index[3][slot], nullptr);
        }
        EXPECT_EQ(run.index[4][slot], nullptr);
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
