#pragma once
// For the benchmarks that time a window's start in a fresh process: the
// benchmark starts its own program again as a child, offscreen, and waits
// for the line the child prints once its window has painted ("painted"
// and its PSS in KiB). A child that first writes a database of its own
// prints "stored" and the nanoseconds that took, before it paints.
#include <unistd.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <string>

namespace quenrak::bench {

// The path of this program, to start it again.
inline std::string thisProgram(const char* argv0) {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, static_cast<size_t>(n)) : argv0;
}

struct PaintedChild {
    // From the start to the "painted" line.
    double seconds = 0;
    // -1 when no "painted" line came.
    long pss = -1;
    // 0 without a "stored" line.
    int64_t storedNs = 0;
};

// `quietMs`: how long the child may print nothing before it counts as
// stuck.
inline PaintedChild startUntilPainted(const std::string& program, const QStringList& arguments, int quietMs) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    const auto begin = std::chrono::steady_clock::now();
    child.start(QString::fromStdString(program), arguments);
    QByteArray output;
    QByteArray painted;
    int64_t stored = 0;
    while (painted.isEmpty() && child.waitForReadyRead(quietMs)) {
        output += child.readAll();
        for (qsizetype newline; painted.isEmpty() && (newline = output.indexOf('\n')) >= 0;) {
            const QByteArray line = output.left(newline);
            output.remove(0, newline + 1);
            if (line.startsWith("painted ")) painted = line;
            if (line.startsWith("stored ")) stored = line.mid(7).trimmed().toLongLong();
        }
    }
    const auto end = std::chrono::steady_clock::now();
    child.waitForFinished(30000);
    PaintedChild out;
    out.seconds = std::chrono::duration<double>(end - begin).count();
    out.pss = painted.isEmpty() ? -1 : painted.mid(8).trimmed().toLong();
    out.storedNs = stored;
    return out;
}

}  // namespace quenrak::bench
