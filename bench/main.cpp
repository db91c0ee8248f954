// Benchmark entry point: the scene renderer needs a QGuiApplication for fonts.
// `--soak[=N] [--engine=classic|robust]` runs the soak instead (Soak.h).
#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Soak.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Engine engine = Engine::Robust;  // the application's default
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--engine=", 9) == 0 && !ParseEngine(argv[i] + 9, engine)) {
            std::fprintf(stderr, "ninelight-bench: --engine=classic or --engine=robust\n");
            return 2;
        }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--soak") == 0 || std::strncmp(argv[i], "--soak=", 7) == 0) {
            const long frames = argv[i][6] == '=' ? std::atol(argv[i] + 7) : 100000;
            if (frames <= 0) {
                std::fprintf(stderr, "ninelight-bench: --soak=N needs a number of frames\n");
                return 2;
            }
            QApplication app(argc, argv);  // the capture window is a widget
            return RunSoak(frames, engine);
        }
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
