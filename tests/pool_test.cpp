#include "store/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dos/heap.h"
#include "index/index_state.h"
#include "run/run_state.h"
#include "store/store_state.h"
#include "store/text_store.h"

// Records are placed at pointer alignment (8 bytes here), so the sizes below are
// multiples of 8 wherever a placement is checked exactly.
struct PoolTest : testing::Test {
    void SetUp() override {
        run = RunState{};
        store = StoreState{};
        index_state = IndexState{};
        store.pool = PoolState{};
    }
};

TEST_F(PoolTest, FirstRequestTakesABlockAndRequestsLieBackToBack) {
    EXPECT_EQ(store.pool.left, 0);
    auto* a = static_cast<unsigned char*>(pool_alloc(1));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(store.pool.left, PoolBlock - 8);
    auto* key = static_cast<unsigned char*>(pool_alloc(6));  // a key copy, then a node behind it
    auto* node = static_cast<unsigned char*>(pool_alloc(16));
    EXPECT_EQ(key, a + 8);
    EXPECT_EQ(node, key + 8);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(node) % alignof(void*), 0u);
}

TEST_F(PoolTest, WholeBlockServedAndOversizeRefused) {
    EXPECT_NE(pool_alloc(PoolBlock), nullptr);
    EXPECT_EQ(store.pool.left, 0);
    unsigned char* next = store.pool.next;
    EXPECT_EQ(pool_alloc(PoolBlock + 1), nullptr);  // refused: the pool is as it was
    EXPECT_EQ(store.pool.next, next);
    EXPECT_EQ(store.pool.left, 0);
}

// A block of 4092 bytes always keeps 4 bytes past the last 8-byte record.
TEST_F(PoolTest, RequestThatFitsWhatIsLeftIsServedThenANewBlockIsTaken) {
    pool_alloc(PoolBlock - 100);
    ASSERT_EQ(store.pool.left, 100);
    unsigned char* here = store.pool.next;
    EXPECT_EQ(pool_alloc(96), here);
    EXPECT_EQ(store.pool.left, 4);
    unsigned char* fresh = static_cast<unsigned char*>(pool_alloc(1));
    EXPECT_NE(fresh, here + 96);  // even a 1-byte request takes a new block
    EXPECT_EQ(store.pool.left, PoolBlock - 8);
}

TEST_F(PoolTest, RoundingDecidesWhetherARequestFits) {
    pool_alloc(PoolBlock - 100);
    unsigned char* here = store.pool.next;
    EXPECT_NE(pool_alloc(100), here);  // rounds to 104: more than is left
    EXPECT_EQ(store.pool.left, PoolBlock - 104);
    store.pool = PoolState{};
    EXPECT_NE(pool_alloc(PoolBlock - 3), nullptr);  // rounds past the block: takes it whole
    EXPECT_EQ(store.pool.left, 0);
}

TEST_F(PoolTest, AbandonedTailIsNeverUsedAgain) {
    pool_alloc(PoolBlock - 12);
    ASSERT_EQ(store.pool.left, 12);
    unsigned char* tail = store.pool.next;
    auto* big = static_cast<unsigned char*>(pool_alloc(16));
    auto* small = static_cast<unsigned char*>(pool_alloc(8));
    EXPECT_NE(big, tail);
    EXPECT_EQ(small, big + 16);
}

TEST_F(PoolTest, StoredTextsComeBackWhole) {
    TextRef empty = store_text("");
    TextRef call = store_text("JA1ABC/1");
    EXPECT_STREQ(fetch_text(empty), "");
    EXPECT_STREQ(fetch_text(call), "JA1ABC/1");
    EXPECT_EQ(fetch_text(call), fetch_text(call));  // the pooled copy itself, not a new one
    std::string line(255, 'x');
    EXPECT_EQ(fetch_text(store_text(line.c_str())), line);
}

// A shown text of up to seven bytes lives in its reference, and takes no pool memory; a
// longer one is pooled. Every byte value comes back, the 8-bit ones and those that look
// like the reference's own bits included.
TEST_F(PoolTest, ShownTextsComeBackWholeFromTheirReferences) {
    const std::string texts[] = {"",
                                 "A",
                                 "JA1ABC",
                                 "JA1ABCD",
                                 "JA1ABCDE",
                                 "\xFF\x80\x01\x7F",
                                 "\x01\x01\x01\x01\x01\x01\x01",
                                 std::string(255, 'y')};
    for (const std::string& t : texts) {
        std::uint16_t left = store.pool.left;
        TextRef ref = store_shown_text(t.c_str(), t.size());
        EXPECT_EQ(text_in_ref(ref), t.size() <= 7) << t;
        EXPECT_EQ(store.pool.left == left, t.size() <= 7) << t;
        EXPECT_EQ(fetch_text(ref), t);
    }
    TextRef a = store_shown_text("JA1A", 4), b = store_shown_text("QB2XYZ", 6);
    EXPECT_EQ(std::string(fetch_text(a)), "JA1A");  // each fetch is the reference's own text
    EXPECT_EQ(std::string(fetch_text(b)), "QB2XYZ");
}

// Pool blocks are carved from large regions: many of them, past the end of one region,
// must still be whole, aligned and apart.
TEST(LastingBlocks, ManyBlocksAreAlignedAndApart) {
    constexpr int Count = 5000;  // some 20 MB: more than one region
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < Count; ++i) {
        auto* b = static_cast<unsigned char*>(dos_heap_block(PoolBlock));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
        std::memset(b, i & 0xFF, PoolBlock);
        blocks.push_back(b);
    }
    for (int i = 0; i < Count; ++i) {
        ASSERT_EQ(blocks[i][0], i & 0xFF);
        ASSERT_EQ(blocks[i][PoolBlock - 1], i & 0xFF);
    }
    std::sort(blocks.begin(), blocks.end());
    for (int i = 1; i < Count; ++i) ASSERT_GE(blocks[i] - blocks[i - 1], std::ptrdiff_t(PoolBlock));
}
