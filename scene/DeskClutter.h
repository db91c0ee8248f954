// What lies on a desk beside the page: other sheets (some ruled or printed
// with a table), pens, a phone. Drawn in picture coordinates, before the page.
#pragma once

#include <QImage>
#include <cstdint>

void PaintDeskClutter(QImage& image, int objects, uint32_t seed);
