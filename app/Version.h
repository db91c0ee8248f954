// The version the application reports (About box, --version).
#pragma once

inline constexpr const char* kNinelightVersion = "1.0";
