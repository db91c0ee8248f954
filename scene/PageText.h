// Newspaper text set in columns on a page: what surrounds a puzzle, or a
// whole page of it.
#pragma once

#include <QColor>
#include <QRectF>
#include <cstdint>
#include <vector>

#include "scene/PageSurface.h"

// Lines of seeded words in columns `columnWidth` wide, line after line from
// `area`'s top-left, skipping every line that would touch a rectangle of
// `keepOut`. Line pitch and letter size follow from `lineHeight`.
void DrawTextColumns(PageSurface& surface, const QRectF& area, const std::vector<QRectF>& keepOut,
                     double columnWidth, double lineHeight, uint32_t seed);

// A bold headline whose baseline lies at `baseline`, starting at x `left`.
void DrawHeadline(PageSurface& surface, const QString& text, double left, double baseline, double height);
