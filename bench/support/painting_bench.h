#pragma once
// The start and end of a benchmark program that paints widgets: an
// offscreen application with the interface's font, the benchmarks run
// through a recording reporter, and what the program prints from it.
#include <QApplication>
#include <QFont>
#include <benchmark/benchmark.h>

#include <functional>

#include "bench/support/recording_reporter.h"

namespace quenrak::bench {

// `setUp` runs once the application exists, `report` once every benchmark
// has run; answers the program's exit status.
inline int runPaintingBenchmarks(int argc, char** argv, const std::function<void()>& setUp,
                                 const std::function<void(const RecordingReporter&)>& report) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    if (setUp) setUp();
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter(RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (report) report(reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace quenrak::bench
