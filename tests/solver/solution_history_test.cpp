// The solution history: counting, choosing the most frequent solution,
// replacing the weakest slot and decaying the counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "solver/SolutionHistory.h"

namespace {

using Solution = std::array<int, 81>;

// A distinct, recognisable solution per tag.
Solution Make(int tag) {
    Solution s;
    for (int i = 0; i < 81; ++i) s[i] = 1 + (i + tag) % 9;
    s[0] = tag;
    return s;
}

// Adds a solution and returns what the caller's array holds afterwards.
Solution Add(CSolutionHistory& history, const Solution& solution) {
    Solution io = solution;
    history.AddAndChoose(io.data());
    return io;
}

CSolutionHistory Cleared() {
    CSolutionHistory history;
    std::memset(static_cast<void*>(&history), 0x77, sizeof history);
    history.Clear();
    return history;
}

TEST(SolutionHistory, ClearEmptiesEverySlot) {
    const CSolutionHistory history = Cleared();
    for (const auto& slot : history.slots) {
        EXPECT_EQ(slot.count, 0u);
        EXPECT_TRUE(std::all_of(slot.values, slot.values + 81, [](int v) { return v == 0; }));
    }
    EXPECT_EQ(history.addCount, 0);
}

TEST(SolutionHistory, ANewHistoryStartsCleared) {
    // Made in memory that held something else, as a session's history is.
    alignas(CSolutionHistory) unsigned char storage[sizeof(CSolutionHistory)];
    std::memset(storage, 0xA5, sizeof storage);
    const CSolutionHistory* history = new (storage) CSolutionHistory;
    for (const auto& slot : history->slots) {
        EXPECT_EQ(slot.count, 0u);
        EXPECT_TRUE(std::all_of(slot.values, slot.values + 81, [](int v) { return v == 0; }));
    }
    EXPECT_EQ(history->addCount, 0);
}

TEST(SolutionHistory, FirstSolutionGoesToSlotZeroAndComesBack) {
    CSolutionHistory history = Cleared();
    const Solution s = Make(3);
    EXPECT_EQ(Add(history, s), s);
    EXPECT_EQ(history.slots[0].count, 1u);
    EXPECT_TRUE(std::equal(s.begin(), s.end(), history.slots[0].values));
    EXPECT_EQ(history.addCount, 1);
}

// S five times, then T: at 5 against 5 the earlier slot still wins; from the
// sixth T on, T does.
TEST(SolutionHistory, NewSolutionTakesOverOnceItIsCountedMore) {
    CSolutionHistory history = Cleared();
    const Solution s = Make(1), t = Make(2);
    for (int i = 0; i < 5; ++i) Add(history, s);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(Add(history, t), s) << i;
    EXPECT_EQ(Add(history, t), t);
    EXPECT_EQ(history.slots[0].count, 5u);
    EXPECT_EQ(history.slots[1].count, 6u);
}

TEST(SolutionHistory, EqualCountsLowerSlotWins) {
    CSolutionHistory history = Cleared();
    history.slots[4].count = 7;
    std::copy_n(Make(4).begin(), 81, history.slots[4].values);
    history.slots[9].count = 7;
    std::copy_n(Make(9).begin(), 81, history.slots[9].values);
    // A new solution lands in slot 0 (count 0 is the smallest, first).
    EXPECT_EQ(Add(history, Make(20)), Make(4));
    EXPECT_EQ(history.slots[0].count, 1u);
}

// At the 41st addition after a decay the counts are divided by 4 first:
// 5 and 3 become 1 and 0, then the added solution is counted.
TEST(SolutionHistory, EveryFortyFirstAdditionDecaysFirst) {
    struct Case {
        const char* name;
        int added;                    // tag of the solution added
        unsigned countS, countT, countU;  // afterwards
        int chosen;
    } cases[] = {
        {"S again", 1, 2, 0, 0, 1},
        {"T again: 1 against 1, S's slot first", 2, 1, 1, 0, 1},
        {"a new one replaces T, whose count fell to 0", 3, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        CSolutionHistory history = Cleared();
        for (int i = 0; i < 5; ++i) Add(history, Make(1));
        for (int i = 0; i < 3; ++i) Add(history, Make(2));
        history.addCount = 40;
        EXPECT_EQ(Add(history, Make(c.added)), Make(c.chosen)) << c.name;
        EXPECT_EQ(history.addCount, 0) << c.name;
        EXPECT_EQ(history.slots[0].count, c.countS) << c.name;
        const bool replaced = c.added == 3;
        EXPECT_EQ(history.slots[1].count, replaced ? c.countU : c.countT) << c.name;
        EXPECT_EQ(history.slots[1].values[0], replaced ? 3 : 2) << c.name;
    }
    // Forty additions do not decay; the forty-first does.
    CSolutionHistory history = Cleared();
    for (int i = 0; i < 40; ++i) Add(history, Make(1));
    EXPECT_EQ(history.slots[0].count, 40u);
    EXPECT_EQ(history.addCount, 40);
    Add(history, Make(1));
    EXPECT_EQ(history.slots[0].count, 11u);  // 40 / 4 + 1
    EXPECT_EQ(history.addCount, 0);
}

TEST(SolutionHistory, ThirteenthSolutionReplacesTheWeakestSlot) {
    // All counts equal: slot 0 goes.
    CSolutionHistory history = Cleared();
    for (int tag = 1; tag <= 12; ++tag) Add(history, Make(tag));
    Add(history, Make(13));
    EXPECT_EQ(history.slots[0].values[0], 13);
    EXPECT_EQ(history.slots[0].count, 1u);
    for (int k = 1; k < 12; ++k) EXPECT_EQ(history.slots[k].values[0], k + 1);

    // Otherwise the first slot with the smallest count.
    history = Cleared();
    for (int tag = 1; tag <= 12; ++tag) {
        Add(history, Make(tag));
        if (tag != 6 && tag != 9) Add(history, Make(tag));
    }
    Add(history, Make(13));
    EXPECT_EQ(history.slots[5].values[0], 13);
    EXPECT_EQ(history.slots[8].values[0], 9);
}

// A rejected frame divides every count by 4 and restarts addCount; values
// stay, and a slot at count 0 still matches its solution.
TEST(SolutionHistory, DecayKeepsValuesAndMatches) {
    CSolutionHistory history = Cleared();
    for (int i = 0; i < 7; ++i) Add(history, Make(1));
    for (int i = 0; i < 3; ++i) Add(history, Make(2));
    history.Decay();
    EXPECT_EQ(history.addCount, 0);
    EXPECT_EQ(history.slots[0].count, 1u);
    EXPECT_EQ(history.slots[1].count, 0u);
    EXPECT_EQ(history.slots[1].values[0], 2);
    EXPECT_EQ(Add(history, Make(2)), Make(1));  // 1 against 1
    EXPECT_EQ(history.slots[1].count, 1u);
    EXPECT_EQ(history.slots[2].count, 0u);
}

// Counts are unsigned: a count at its top is still the largest.
TEST(SolutionHistory, CountsCompareUnsigned) {
    CSolutionHistory history = Cleared();
    history.slots[3].count = 0x80000000u;
    std::copy_n(Make(5).begin(), 81, history.slots[3].values);
    EXPECT_EQ(Add(history, Make(6)), Make(5));
}

}  // namespace
