// Small fixtures for the database-layer tests: a context on a fresh file in
// a private folder, a responder that records notices, and ways to wait for
// the database's queues without sleeping.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gem/change_responder.h"
#include "gem/context.h"
#include "gem/database.h"
#include "gem/database_monitor.h"
#include "gem/sql_query.h"
#include "tests/support/temp_dir.h"

namespace gemtest {

inline std::string uniqueName(const std::string& prefix) {
    static std::atomic<int> counter{0};
    return prefix + std::to_string(counter.fetch_add(1));
}

struct TestDatabase {
    quenrak::test::TempDir dir;
    std::string path;
    std::shared_ptr<gem::Context> context;
    gem::OpenResult opened;

    explicit TestDatabase(const std::string& file = "test.sqlite") : path(dir.file(file)) {
        context = std::make_shared<gem::Context>();
        context->setName(uniqueName("t"));
        opened = context->setDBPath(path, nullptr);
    }

    // Runs `sql` (no bound values) in one write job; true when it ran and committed.
    bool exec(const std::string& sql) {
        bool ok = false;
        auto result = context->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto q = c->query(sql);
            ok = q && q->execute();
        });
        return ok && result.committed();
    }

    int64_t scalar(const std::string& sql) {
        int64_t value = -1;
        context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            if (auto q = c->query(sql); q && q->next()) value = q->int64ValueAtIndex(0);
        });
        return value;
    }

    // Everything handed to the change queue so far has been delivered.
    void drainNotices() { context->database()->changeQueue()->DispatchSync([] {}); }
    // Every job queued so far on every read connection has run.
    void drainReaders() {
        for (const auto& c : context->database()->readConnections()) c->queue()->DispatchSync([] {});
    }
};

class Recorder : public gem::ChangeResponder {
public:
    void didReceiveChanges(const std::string& table, const gem::RowIdSet& rids) override {
        std::lock_guard<std::mutex> lock(mutex_);
        notices_.emplace_back(table, rids);
    }
    std::vector<std::pair<std::string, gem::RowIdSet>> notices() {
        std::lock_guard<std::mutex> lock(mutex_);
        return notices_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        notices_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, gem::RowIdSet>> notices_;
};

class CountingMonitor : public gem::IDatabaseMonitor {
public:
    void commitCost(const std::string&, const std::string& point, double) override {
        if (point == "DBWrite") ++writes;
        else ++reads;
    }
    void beginCost(const std::string&, const std::string&) override {}
    void endCost(const std::string&, const std::string&) override {}
    void alarmFail(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    void alarmSlowRead(const std::string&, const std::string&, double) override {}
    void alarmSlowWrite(const std::string&, const std::string&, double) override {}
    void count(const std::string& module, const std::string& point, double value) override {
        if (module == "DB" && point == "LRUHitRate") (value == 1.0 ? hits : misses)++;
    }

    std::atomic<int> reads{0};
    std::atomic<int> writes{0};
    std::atomic<int> hits{0};
    std::atomic<int> misses{0};
};

}  // namespace gemtest
