// Marks the inner loops that get a second, AVX2 build chosen when the program
// starts, so one binary runs everywhere and vectorises where it can. (Clang
// resolves the clones differently across files; its builds, the fuzz targets,
// go without them.)
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define NINELIGHT_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define NINELIGHT_WIDE_VECTORS
#endif
