#include "store/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dos/dos_state.h"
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

// Repeat tables double as their trees grow: every block comes back cleared and apart from
// every other live one, whatever the order of the requests and returns, and the room of
// the tables given back serves the larger ones that follow (a region's blocks join again),
// so that hundreds of tables doubling side by side stay within a few times their own size.
TEST(TableBlocks, ClearedApartAndTheirRoomServesLargerTables) {
    dos_reset();  // a fresh run: the regions laid out afresh, whatever earlier tests left
    struct Live {
        unsigned char* at;
        std::size_t size;
        unsigned char mark;
    };
    auto take = [](std::size_t size, unsigned char mark) {
        auto* at = static_cast<unsigned char*>(dos_heap_table(size));
        EXPECT_NE(at, nullptr);
        EXPECT_TRUE(std::all_of(at, at + size, [](unsigned char c) { return c == 0; })) << size;
        std::memset(at, mark, size);
        return Live{at, size, mark};
    };
    auto whole = [](const Live& l) {
        return std::all_of(l.at, l.at + l.size, [&](unsigned char c) { return c == l.mark; });
    };
    // 300 tables doubling in turn from 128 bytes to 64 KB, each given back once the next
    // holds its slots; one larger than a region beside them.
    std::vector<Live> tables;
    for (int i = 0; i < 300; ++i) tables.push_back(take(MinTableBlock, static_cast<unsigned char>(i + 1)));
    Live large = take(std::size_t(16) << 20, 0xEE);
    std::vector<std::uintptr_t> pages;  // the 2 MB pages any of them ever lay in
    for (std::size_t size = 2 * MinTableBlock; size <= (std::size_t(64) << 10); size *= 2)
        for (Live& t : tables) {
            Live bigger = take(size, t.mark);
            ASSERT_TRUE(whole(t));
            dos_heap_table_free(t.at, t.size);
            t = bigger;
            pages.push_back(reinterpret_cast<std::uintptr_t>(t.at) >> 21);
        }
    for (const Live& t : tables) ASSERT_TRUE(whole(t));
    EXPECT_TRUE(whole(large));
    std::vector<Live> sorted = tables;
    std::sort(sorted.begin(), sorted.end(), [](const Live& a, const Live& b) { return a.at < b.at; });
    for (std::size_t i = 1; i < sorted.size(); ++i)
        ASSERT_GE(sorted[i].at, sorted[i - 1].at + sorted[i - 1].size);
    std::sort(pages.begin(), pages.end());
    auto distinct = std::size_t(std::unique(pages.begin(), pages.end()) - pages.begin());
#if !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
    // 300 tables of 64 KB are 19 MB, ten pages: all that was ever handed out lies in 12 of
    // them (each size given back and never joined again would take 19).
    EXPECT_LE(distinct, 12u);
#endif
    for (const Live& t : tables) dos_heap_table_free(t.at, t.size);
    dos_heap_table_free(large.at, large.size);
    // Every region is whole again: the next tables take the same room.
    Live again = take(std::size_t(8) << 20, 0x11);
#if !defined(__SANITIZE_ADDRESS__) && !defined(_WIN32)
    EXPECT_TRUE(std::binary_search(pages.begin(), pages.begin() + distinct,
                                   reinterpret_cast<std::uintptr_t>(again.at) >> 21));
#endif
    dos_heap_table_free(again.at, again.size);
}
