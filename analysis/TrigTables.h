// sin and cos of 0..179 degrees to six decimals, as the votes of rotation
// detection and the band line search take them.
#pragma once

extern const float SinTable[180];
extern const float CosTable[180];
