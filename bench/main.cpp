// Benchmark entry point: the scene renderer needs a QGuiApplication for fonts.
// `--soak[=N]` runs the soak instead (Soak.h).
#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "Soak.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--soak") == 0 || std::strncmp(argv[i], "--soak=", 7) == 0) {
            const long frames = argv[i][6] == '=' ? std::atol(argv[i] + 7) : 100000;
            if (frames <= 0) {
                std::fprintf(stderr, "ninelight-bench: --soak=N needs a number of frames\n");
                return 2;
            }
            QApplication app(argc, argv);  // the capture window is a widget
            return RunSoak(frames);
        }
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
