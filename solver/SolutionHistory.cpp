// Solution history: counts, decay every 41st addition, most frequent wins.
#include "solver/SolutionHistory.h"

#include <algorithm>
#include <cstring>

// Tallies solutions in a fixed set of slots and overwrites the caller's board with the leader, so
// a new solution shows only once its count wins.
void CSolutionHistory::Clear() {
    std::memset(slots, 0, sizeof slots);
    addCount = 0;
}

void CSolutionHistory::Decay() {
    addCount = 0;
    // Integer division: 7 becomes 1, and 1 to 3 become 0. The values stay, so such a slot can
    // still match but is replaced first.
    for (Slot& slot : slots) slot.count /= 4;
}

void CSolutionHistory::AddAndChoose(int solution[81]) {
    if (++addCount > 40) Decay();

    Slot* match = nullptr;
    for (Slot& slot : slots) {
        if (std::equal(slot.values, slot.values + 81, solution)) {
            match = &slot;
            break;
        }
    }
    if (match) {
        ++match->count;
    } else {
        Slot* weakest = &slots[0];
        for (Slot& slot : slots)
            if (slot.count < weakest->count) weakest = &slot;
        std::copy(solution, solution + 81, weakest->values);
        weakest->count = 1;
    }

    const Slot* best = &slots[0];
    // Strict comparison keeps the earlier slot on a tie.
    for (const Slot& slot : slots)
        if (slot.count > best->count) best = &slot;
    std::copy(best->values, best->values + 81, solution);
}
