// The zone-density classifier: which of the digits 1 to 9 a digit box shows.
#pragma once

#include "ocr/CellImage.h"
#include "solver/SudokuSolver.h"

class DigitClassifier {
public:
    // Compares the 5 x 5 zone densities and the aspect of the box from low to
    // high (the high row and column in no zone) with every template; writes
    // the distances to distance[1..9] and the nearest digit to value. A box
    // narrower than 2 or lower than 5, or one reaching outside the image,
    // leaves the cell untouched.
    static void Classify(const CellImage& image, CellPoint lowCorner, CellPoint highCorner,
                         SolverCell& cell);

    // The digit for the distances and aspect: the first nearest, then the two
    // rules for 1 (too wide is not a 1, narrow is always a 1), which may
    // rewrite distance[1].
    static int ChooseDigit(int distance[10], int aspect);
};
