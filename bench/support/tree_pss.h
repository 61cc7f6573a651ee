#pragma once
// The proportional set size of this process and the processes it started
// (the web engine's among them), for the memory benchmarks.
#include <benchmark/benchmark.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace quenrak::bench {

struct Rollup {
    long pss = 0;
    // The pages no other process maps: what PSS would be if nothing else on
    // the machine shared the libraries.
    long privateKiB = 0;
};

inline Rollup rollupOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    Rollup out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Pss:", 0) == 0) out.pss = std::stol(line.substr(4));
        if (line.rfind("Private_Clean:", 0) == 0) out.privateKiB += std::stol(line.substr(14));
        if (line.rfind("Private_Dirty:", 0) == 0) out.privateKiB += std::stol(line.substr(14));
    }
    return out;
}

// Every process's parent, from /proc/<pid>/stat (the field after the
// command's closing parenthesis and the state).
inline std::map<pid_t, pid_t> parents() {
    std::map<pid_t, pid_t> out;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number) continue;
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        const int close = text.lastIndexOf(')');
        if (close < 0) continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() > 1) out[pid] = static_cast<pid_t>(fields[1].toInt());
    }
    return out;
}

struct TreePss {
    long kib = 0;
    long privateKiB = 0;
    int processes = 0;
};

// This process and its descendants, without `excluded` and its own.
inline TreePss treePss(pid_t excluded) {
    const std::map<pid_t, pid_t> parentOf = parents();
    std::set<pid_t> tree{::getpid()};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, parent] : parentOf) {
            if (pid != excluded && !tree.count(pid) && tree.count(parent)) {
                tree.insert(pid);
                grew = true;
            }
        }
    }
    TreePss out;
    for (pid_t pid : tree) {
        const Rollup rollup = rollupOf(pid);
        out.kib += rollup.pss;
        out.privateKiB += rollup.privateKiB;
        ++out.processes;
    }
    return out;
}

// A sample's figures as the benchmark's counters.
inline void countTreePss(benchmark::State& state, const TreePss& sample) {
    state.counters["PSS_MiB"] = sample.kib / 1024.0;
    state.counters["private_MiB"] = sample.privateKiB / 1024.0;
    state.counters["processes"] = sample.processes;
}

}  // namespace quenrak::bench
