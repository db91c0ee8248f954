// Remembers up to 12 recent solutions with how often each was found and
// hands back the most frequent one, so single misread frames do not make the
// displayed solution flicker.
#pragma once

#include <cstdint>

// Qt defines `slots` as a keyword macro; keep the field's name intact when
// this header follows Qt headers.
#pragma push_macro("slots")
#undef slots

class CSolutionHistory {
public:
    struct Slot {
        int values[81];   // a solution, row-major
        uint32_t count;   // additions, after decays
    };

    CSolutionHistory() { Clear(); }

    // All values, counts and addCount to 0.
    void Clear();
    // addCount to 0, every count divided by 4.
    void Decay();
    // Counts the solution, then overwrites it with the most frequent one
    // (the first slot among equal counts).
    void AddAndChoose(int solution[81]);

    Slot slots[12];
    int addCount;
};

#pragma pop_macro("slots")
