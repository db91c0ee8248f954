// The truncated coordinates of a row of samples along a line, as the band
// search and the white strip scans both compute them.
#pragma once

#include <cstdint>

// out[i] = trunc((v[i] + add - rhoOffset) / s), each in double and in this
// order, exactly as one sample alone computes it; 0 marks a value outside
// [1, limit), which no sample inside can be.
void LineCoordinates(const double* v, int32_t n, double add, double rhoOffset, double s, double limit,
                     int32_t* out);
