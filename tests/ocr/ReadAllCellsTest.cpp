// Reading all 81 cells: the givens check, the recognised-digits display, unseparable clashes.
#include <gtest/gtest.h>

#include <string>

#include "BoardFixture.h"
#include "Puzzles.h"

namespace {

constexpr int kGreen = 0x00320A;

class ReadAllCellsTest : public testing::Test {
protected:
    ReadAllCellsTest() : canvas(380, 380) { canvas.SetGrid(10, 10, 40); }

    void SetUp() override {
        const auto solutions = LoadPuzzleLines("easy.solutions.txt");
        ASSERT_FALSE(solutions.empty());
        for (int i = 0; i < 81; ++i) solution[i] = solutions[0][i] - '0';
    }

    // The first n cells of the solution, in the given order of cells, that
    // hold no 1 (the glyph of 1 does not read back as 1).
    void TakeGivens(int n, int board[81], int rowFrom = 0, int colFrom = 0) {
        for (int i = 0; i < 81 && n > 0; ++i) {
            if (i / 9 < rowFrom || i % 9 < colFrom || solution[i] == 1) continue;
            board[i] = solution[i];
            --n;
        }
    }

    int Values(int i) const { return canvas.analyzer->solver.cells[i].value; }

    Canvas canvas;
    int solution[81];
};

TEST_F(ReadAllCellsTest, ElevenGivensAreRejectedTwelveAccepted) {
    for (int n : {11, 12}) {
        Canvas fresh(380, 380);
        fresh.SetGrid(10, 10, 40);
        int board[81] = {};
        TakeGivens(n, board);
        PaintMono(fresh, board);
        EXPECT_EQ(n == 12 ? 1 : 0, fresh.analyzer->ReadAllCells()) << n;
        for (int i = 0; i < 81; ++i) ASSERT_EQ(board[i], fresh.analyzer->solver.cells[i].value) << "cell " << i;
    }
}

TEST_F(ReadAllCellsTest, RecognisedDigitsAreShownOnlyWithTheOcrDisplay) {
    int board[81] = {};
    TakeGivens(20, board);
    PaintMono(canvas, board);
    const auto blank = canvas.frame.pixels;
    canvas.analyzer->ReadAllCells();
    EXPECT_EQ(blank, canvas.frame.pixels);

    Canvas shown(380, 380), expected(380, 380);
    shown.SetGrid(10, 10, 40);
    expected.SetGrid(10, 10, 40);
    shown.options.showOcr = 1;
    PaintMono(shown, board);
    EXPECT_EQ(1, shown.analyzer->ReadAllCells());
    for (int i = 0; i < 81; ++i) expected.analyzer->DrawDigit(i / 9, i % 9, kGreen, board[i]);
    EXPECT_EQ(expected.frame.pixels, shown.frame.pixels);
}

TEST_F(ReadAllCellsTest, EqualDigitsTheRepairCannotSeparateAreRejectedButShown) {
    // Three identical 5s in row 0: the first repair moves the second one to
    // its next-best digit, the second repair moves the first one to the same
    // digit, and the walk has passed them.
    int board[81] = {};
    board[0] = board[1] = board[2] = 5;
    TakeGivens(12, board, 4, 3);  // rows 4..8, columns 3..8: no house shared with row 0's first box
    canvas.options.showOcr = 1;
    PaintMono(canvas, board);
    EXPECT_EQ(0, canvas.analyzer->ReadAllCells());
    EXPECT_EQ(Values(0), Values(1));
    EXPECT_NE(5, Values(0));
    EXPECT_EQ(5, Values(2));
    for (int c = 0; c < 3; ++c) {
        int green = 0;
        for (int y = 10; y < 50; ++y)
            for (int x = 10 + 40 * c; x < 50 + 40 * c; ++x) green += PixelAt(canvas.frame, x, y) == kGreen;
        EXPECT_GT(green, 50) << "cell " << c;
    }
}

TEST_F(ReadAllCellsTest, RecognisedDigitsArePaintedFromRow8Down) {
    // Grid line 0 rises steeply, so the digit of cell (0, 0) reaches into
    // cell (1, 0); with the white box on, the digit painted later covers the
    // other's ink. The monochrome image is blank, so the board keeps the
    // digits set here.
    for (int c = 0; c <= 9; ++c) canvas.analyzer->gridPoints.at(0, c) = {10 + 40 * c, 10 + 30 * c};
    canvas.options.showOcr = 1;
    canvas.options.showWhitePixels = 1;
    const int digits[3][2] = {{0, 3}, {1, 5}, {2, 8}};  // row, digit in column 0
    for (const auto& d : digits) canvas.analyzer->solver.cells[9 * d[0]].value = d[1];
    canvas.analyzer->ReadAllCells();

    Frame downwards = SolidFrame(380, 380), upwards = SolidFrame(380, 380);
    for (int i = 2; i >= 0; --i)
        ReferenceDrawDigit(downwards, canvas.analyzer->gridPoints, digits[i][0], 0, kGreen, digits[i][1], false, true);
    for (int i = 0; i <= 2; ++i)
        ReferenceDrawDigit(upwards, canvas.analyzer->gridPoints, digits[i][0], 0, kGreen, digits[i][1], false, true);
    ASSERT_NE(downwards.pixels, upwards.pixels);
    EXPECT_EQ(downwards.pixels, canvas.frame.pixels);
}

TEST_F(ReadAllCellsTest, AnUnfittedGridReadsNothing) {
    Canvas blank(100, 100);
    std::fill(blank.analyzer->monoImage, blank.analyzer->monoImage + 100 * 100, 0);
    EXPECT_EQ(0, blank.analyzer->ReadAllCells());
    for (int i = 0; i < 81; ++i) EXPECT_EQ(0, blank.analyzer->solver.cells[i].value);
}

}  // namespace
