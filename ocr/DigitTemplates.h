// The classifier's built-in templates: zone densities and box aspect per digit.
#pragma once

inline constexpr int kTemplateZones = 25;
inline constexpr int kTemplateTableSize = 9 * kTemplateZones + 9;  // 234

// Template of digit t (1..9): densities at (t - 1) * 25 + z for zone
// z = 5 * zoneRow + zoneColumn (0..1024, largest 1024), then the aspect
// 100 * width / height at 225 + (t - 1).
extern const int DigitTemplates[kTemplateTableSize];

inline const int* TemplateDensities(int digit) { return DigitTemplates + (digit - 1) * kTemplateZones; }
inline int TemplateAspect(int digit) { return DigitTemplates[9 * kTemplateZones + digit - 1]; }
