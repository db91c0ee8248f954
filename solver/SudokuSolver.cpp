// Placeholder until the solver lands.
#include "solver/SudokuSolver.h"

#include <cstring>

void CSudokuSolver::Reset() {
    std::memset(cells, 0, sizeof cells);
    for (SolverCell& c : cells)
        for (int v = 1; v <= 9; ++v) c.candidate[v] = 1;
    stepCount = 0;
}
SolverCell* CSudokuSolver::FindConflict(int, int) { return nullptr; }
int CSudokuSolver::IsValid(int, int) { return 1; }
void CSudokuSolver::CopyValues(int out[81]) {
    for (int i = 0; i < 81; ++i) out[i] = cells[i].value;
}
int CSudokuSolver::FillNakedSingles() { return 0; }
int CSudokuSolver::FillHiddenSingle() { return 0; }
int CSudokuSolver::CheckPlaceable() { return 1; }
int CSudokuSolver::HasEnoughGivens() { return 0; }
int CSudokuSolver::Solve() { return 0; }
void CSudokuSolver::BuildSearchOrder() {}
int CSudokuSolver::Search(int) { return 0; }
void CSudokuSolver::ShuffleSearchOrder() {}
void CSudokuSolver::ResolveConflicts() {}
