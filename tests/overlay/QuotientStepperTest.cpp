// Stepped quotients against the division they replace, both signs, steep and shallow.
#include <gtest/gtest.h>

#include "analysis/QuotientStepper.h"

namespace {

TEST(QuotientStepper, EqualsTruncatedDivisionAtEveryStep) {
    const int64_t nums[] = {0, 1, 7, -7, 16, -16, 19, 250, -250, 1000003, -1000003};
    const int64_t dens[] = {1, 5, 16, 37, 1024};
    for (int64_t num : nums) {
        for (int64_t den : dens) {
            for (int64_t k0 : {0, 2, 13}) {
                QuotientStepper q(k0, num, den);
                for (int64_t k = k0; k < k0 + 200; ++k, q.Next())
                    ASSERT_EQ((k * num) / den, q.Value()) << k << " * " << num << " / " << den;
            }
        }
    }
}

}  // namespace
