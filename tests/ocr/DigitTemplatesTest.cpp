// The template table against its published listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "ocr/DigitTemplates.h"

namespace {

// One line per digit: 25 zone densities, zone row 0 first, then the aspect.
const char* const kListing[9] = {
    "358 678 962 1002 794 43 314 945 988 565 51 277 909 931 404 374 604 1024 953 449 479 767 973 821 449 46",
    "754 1024 1000 993 815 274 678 736 422 218 25 105 549 870 379 406 362 364 958 798 568 916 994 883 440 64",
    "650 886 841 828 494 326 310 345 907 913 14 224 689 1024 568 236 314 421 920 624 512 884 881 842 421 64",
    "86 90 253 624 514 670 763 829 1024 805 411 683 586 834 557 36 321 743 1019 567 0 33 427 814 478 66",
    "641 886 880 788 416 399 451 344 783 968 520 735 604 876 786 667 1024 707 501 278 349 873 902 880 617 64",
    "505 884 861 922 537 952 755 220 846 973 1013 981 567 752 541 716 1024 533 332 190 189 680 938 966 639 66",
    "221 739 697 206 0 202 738 963 410 38 33 269 840 738 203 316 395 663 944 589 833 1024 982 1008 910 60",
    "529 819 752 866 609 876 812 272 777 1024 529 940 759 1007 721 666 1002 606 870 798 416 799 806 855 558 66",
    "506 865 890 628 232 197 388 510 946 740 573 855 628 978 1024 865 891 272 726 972 422 842 842 867 450 66",
};

// Each line is read in table order: the zones first, then the aspect, so kTemplateZones must equal
// the 25 densities per line or the aspect would be compared as a zone. Digits count from 1 and the
// listing from 0, hence t - 1.
TEST(DigitTemplates, MatchTheListing) {
    for (int t = 1; t <= 9; ++t) {
        std::istringstream in(kListing[t - 1]);
        for (int z = 0; z < kTemplateZones; ++z) {
            // Once the stream is at its end, extraction leaves v alone, so a line that is too
            // short shows up as -1 in the failure message.
            int v = -1;
            in >> v;
            EXPECT_EQ(v, TemplateDensities(t)[z]) << "digit " << t << " zone " << z;
        }
        int aspect = -1;
        in >> aspect;
        EXPECT_EQ(aspect, TemplateAspect(t)) << "digit " << t;
    }
}

// Checks the scale without using the listing: the densest zone of each digit must be exactly 1024,
// as with digit 1, whose peak is zone 17 (row 3, column 2). The aspect is not part of the maximum.
TEST(DigitTemplates, EveryTemplatePeaksAt1024) {
    for (int t = 1; t <= 9; ++t) {
        int largest = 0;
        for (int z = 0; z < kTemplateZones; ++z) largest = std::max(largest, TemplateDensities(t)[z]);
        EXPECT_EQ(1024, largest) << t;
    }
}

}  // namespace
