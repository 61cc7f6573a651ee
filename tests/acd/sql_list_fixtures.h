// A database with one table "Item" for the live-list tests, a row class for
// it in the shape the generated table models have, and ways to wait for the
// database's queues and the main loop without sleeping.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "acd/values/iacd_kv.h"
#include "gem/connection.h"
#include "gem/context.h"
#include "gem/database.h"
#include "gem/sql_query.h"
#include "platform/linux/main_loop.h"
#include "tests/support/live_list_wait.h"
#include "tests/support/temp_dir.h"

namespace acd::test {

// "sendDate" has no declared type, so integers, doubles, text and NULL are
// all stored as they are: the sort column mixes SQLite's storage classes.
inline const char* kCreateItem =
    "CREATE TABLE Item (rid INTEGER PRIMARY KEY AUTOINCREMENT, folder INTEGER, sendDate, subject TEXT)";

class ItemRow : public IACDKV {
public:
    ItemRow(int64_t rid, int64_t folder, ACDVariant sendDate, std::string subject)
        : rid_(rid), folder_(folder), sendDate_(std::move(sendDate)), subject_(std::move(subject)) {}

    static const std::string& tableName() {
        static const std::string name = "Item";
        return name;
    }
    static std::shared_ptr<ItemRow> objectFromQuery(const std::shared_ptr<gem::SQLQuery>& query, int base, bool) {
        if (!query) return nullptr;
        const auto at = [base](int i) { return static_cast<uint16_t>(base + i); };
        ACDVariant date;
        switch (query->columnTypeAtIndex(at(2))) {
            case SQLITE_INTEGER:
                date = ACDVariant(query->int64ValueAtIndex(at(2)));
                break;
            case SQLITE_FLOAT:
                date = ACDVariant(query->doubleValueAtIndex(at(2)));
                break;
            case SQLITE_TEXT:
                date = ACDVariant(query->stringValueAtIndex(at(2)));
                break;
            default:
                break;
        }
        return std::make_shared<ItemRow>(query->int64ValueAtIndex(at(0)), query->int64ValueAtIndex(at(1)), date,
                                         query->stringValueAtIndex(at(3)));
    }

    int64_t rid() const { return rid_; }
    ACDVariant valueForKey(const std::string& key) const override {
        if (key == "rid") return ACDVariant(rid_);
        if (key == "folder") return ACDVariant(folder_);
        if (key == "sendDate") return sendDate_;
        if (key == "subject") return ACDVariant(subject_);
        return ACDVariant();
    }
    std::string className() const override { return "Item"; }

private:
    int64_t rid_;
    int64_t folder_;
    ACDVariant sendDate_;
    std::string subject_;
};

inline void bindValue(gem::SQLQuery& q, const ACDVariant& v) {
    switch (v.type()) {
        case ACDVariant::Null:
            q.bindNull();
            break;
        case ACDVariant::String:
            q.bind(v.stringValue());
            break;
        default:
            if (v.doubleValue() != static_cast<double>(v.longLongValue())) {
                q.bind(v.doubleValue());
            } else {
                q.bind(v.longLongValue());
            }
    }
}

struct ItemDatabase {
    quenrak::test::TempDir dir;
    std::shared_ptr<gem::Context> context = std::make_shared<gem::Context>();

    ItemDatabase() {
        static std::atomic<int> counter{0};
        context->setName("acd" + std::to_string(counter.fetch_add(1)));
        const gem::OpenResult opened = context->setDBPath(dir.file("items.sqlite"), nullptr);
        EXPECT_TRUE(opened.usable()) << opened.message;
        write([](const std::shared_ptr<gem::ReadWriteConnection>& c) { ASSERT_TRUE(c->query(kCreateItem)->execute()); });
    }

    // One write transaction; true when it committed.
    bool write(const std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&)>& fn) {
        return context->executeReadWriteAndWaitInTransaction(
                           [&](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&) { fn(c); })
            .committed();
    }

    static void insert(const std::shared_ptr<gem::ReadWriteConnection>& c, int64_t rid, int64_t folder,
                       const ACDVariant& date, const std::string& subject) {
        auto q = c->query("INSERT INTO Item (rid, folder, sendDate, subject) VALUES (?, ?, ?, ?)");
        ASSERT_TRUE(q);
        q->bind(rid);
        q->bind(folder);
        bindValue(*q, date);
        q->bind(subject);
        ASSERT_TRUE(q->execute());
    }

    // The rids of `sql` (rowid first), read on a read connection.
    std::vector<int64_t> rids(const std::string& sql, const std::function<void(gem::SQLQuery&)>& bind = nullptr) {
        std::vector<int64_t> out;
        context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = c->query(sql);
            ASSERT_TRUE(q) << sql;
            if (bind) bind(*q);
            while (q->next()) out.push_back(q->int64ValueAtIndex(0));
        });
        return out;
    }

    // Waits, without sleeping, until every change notice has been delivered,
    // `readConnection` has run all its jobs and the main loop has nothing
    // left that they posted.
    void quiesce(const std::shared_ptr<gem::ReadConnection>& readConnection) {
        quenrak::test::quiesceLiveList(context, readConnection);
    }
};

}  // namespace acd::test
