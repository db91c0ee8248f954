// Placeholder until the accumulator lands.
#include "analysis/HoughAccumulator.h"

#include "analysis/Trig.h"

// Sizes a zeroed vote table from the width and height at construction and frees it at destruction.
const float SinTable[180] = {};
const float CosTable[180] = {};

// rows is declared first because later initialisers read it; clamping a negative count to 0 keeps
// the size_t cast from becoming huge.
HoughAccumulator::HoughAccumulator(int32_t width, int32_t height)
    : rows(HoughRows(width, height)), angles(180), rowMin(rows / 7), rowMax(rows - rows / 7),
      votes(new int32_t[static_cast<size_t>(rows > 0 ? rows : 0) * 180 + 1]()), rhoOffset(rows / 2) {}
HoughAccumulator::~HoughAccumulator() { delete[] votes; }
void HoughAccumulator::Vote(int32_t, int32_t, int32_t, int32_t) {}
