/*
 * Checks that a gem::LazyColumn puts off decoding its bytes until the first read, and that rows
 * holding such columns keep their lists through copies and updates. The first two tests use a bare
 * column with decodeTags as its decoder and compare the shared decodes counter, set to 0
 * beforehand, to tell a decode from a reuse. The LazyRowColumns fixture goes through a real Mail
 * table instead: insertMail writes a row, read brings it back past the cache, and mutableCopy with
 * update sends changes down again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gem/lazy_column.h"
#include "gem_test_support.h"
#include "mail.h"

namespace {

using Tags = std::set<std::string>;

// Global because decodeTags is handed over by plain address and has no object of its own to count
// in.
std::atomic<int> decodes{0};

// Comma-separated texts, inserted into what the value holds: a column that
// hands the decoder a value it already filled shows as a merged set.
void decodeTags(const gem::BlobRange& blob, Tags& value) {
    ++decodes;
    const std::string text(static_cast<const char*>(blob.data), blob.size);
    size_t start = 0;
    // The bound is inclusive, so a text ending in a comma yields a last empty tag, and an empty
    // text yields one too. For "work,urgent" (11 characters) start goes 0, 5, 12: the second
    // search finds no comma, min turns npos into 11, and 12 ends the loop.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        value.insert(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// The range carries the string's own pointer, not a copy, so callers pass a named string that
// stays alive rather than a temporary.
gem::BlobRange bytes(const std::string& text) { return gem::BlobRange{text.data(), text.size()}; }

TEST(LazyColumn, DecodesOnTheFirstReadAndOnlyOnce) {
    decodes = 0;
    const std::string stored = "work,urgent";
    gem::LazyColumn<Tags> column;
    column.keep(bytes(stored), &decodeTags);
    EXPECT_EQ(decodes.load(), 0) << "keeping the bytes decodes nothing";

    gem::LazyColumn<Tags> early(column);  // a copy before the decode
    // This read raises the counter to 1; the copy taken above still has its bytes and no value.
    EXPECT_EQ(column.get(), (Tags{"urgent", "work"}));
    // Equal addresses show that get() hands out a reference to one stored value, not a fresh set
    // per call.
    EXPECT_EQ(&column.get(), &column.get());
    EXPECT_EQ(decodes.load(), 1);

    gem::LazyColumn<Tags> late(column);  // a copy after it takes the value
    EXPECT_EQ(late.get(), (Tags{"urgent", "work"}));
    EXPECT_EQ(decodes.load(), 1);
    EXPECT_EQ(early.get(), (Tags{"urgent", "work"})) << "the early copy decodes its own bytes";
    EXPECT_EQ(decodes.load(), 2);
}

TEST(LazyColumn, WhatIsWrittenLastIsWhatReads) {
    // Each case brings the column to a state, then writes it again.
    enum class Start { Fresh, Pending, Decoded, Assigned };
    // One row of the table: start picks the state the loop prepares, write is the change under
    // test, and name labels a failure.
    struct Case {
        const char* name;
        Start start;
        std::function<void(gem::LazyColumn<Tags>&)> write;
        Tags wanted;
        int decodesAfter;  // decodes of the column from its start on, after one read
    };
    // The lambdas below capture these strings by reference, so both must outlive the loop that
    // runs them.
    const std::string later = "later";
    const std::string empty;
    const std::vector<Case> cases = {
        {"new bytes over a fresh column", Start::Fresh, [&](auto& c) { c.keep(bytes(later), &decodeTags); },
         Tags{"later"}, 1},
        {"new bytes over pending ones", Start::Pending, [&](auto& c) { c.keep(bytes(later), &decodeTags); },
         Tags{"later"}, 1},
        {"new bytes over a decoded value", Start::Decoded, [&](auto& c) { c.keep(bytes(later), &decodeTags); },
         Tags{"later"}, 2},
        {"new bytes over an assigned value", Start::Assigned, [&](auto& c) { c.keep(bytes(later), &decodeTags); },
         Tags{"later"}, 1},
        {"empty bytes over pending ones", Start::Pending, [&](auto& c) { c.keep(bytes(empty), &decodeTags); },
         Tags{}, 0},
        {"empty bytes over a decoded value", Start::Decoded, [&](auto& c) { c.keep(bytes(empty), &decodeTags); },
         Tags{}, 1},
        {"a value over pending bytes", Start::Pending, [](auto& c) { c = Tags{"set"}; }, Tags{"set"}, 0},
        {"a value over a decoded value", Start::Decoded, [](auto& c) { c = Tags{"set"}; }, Tags{"set"}, 1},
        {"a pending column over a decoded one", Start::Decoded,
         [&](auto& c) {
             // The old value cost one decode and the bytes taken over from other cost a second,
             // hence 2. other is gone before the column is read, so the column must not depend on
             // it.
             gem::LazyColumn<Tags> other;
             other.keep(bytes(later), &decodeTags);
             c = other;
         },
         Tags{"later"}, 2},
        {"a pending column moved over a pending one", Start::Pending,
         [&](auto& c) {
             // "first" was still pending and is dropped unread, so the decode of "later" is the
             // only one.
             gem::LazyColumn<Tags> other;
             other.keep(bytes(later), &decodeTags);
             c = std::move(other);
         },
         Tags{"later"}, 1},
        {"edited in place while pending", Start::Pending, [](auto& c) { c.edit().insert("more"); },
         Tags{"first", "more"}, 1},
    };
    const std::string first = "first";
    for (const Case& c : cases) {
        decodes = 0;
        gem::LazyColumn<Tags> column;
        if (c.start == Start::Pending || c.start == Start::Decoded) column.keep(bytes(first), &decodeTags);
        // The result is ignored; the call is there to force the decode, so a Decoded case enters
        // write with the counter at 1.
        if (c.start == Start::Decoded) column.get();
        if (c.start == Start::Assigned) column = Tags{"assigned"};
        c.write(column);
        // decodeTags adds to the set it is given, so bytes decoded over an old value would read as
        // {"first", "later"} and fail here. For the empty-bytes cases the decoder would have added
        // an empty tag; the wanted empty set shows it was not run.
        EXPECT_EQ(column.get(), c.wanted) << c.name;
        // The second read comes before the counter is compared, so a column that decoded again on
        // each read would exceed decodesAfter.
        EXPECT_EQ(column.get(), c.wanted) << c.name;
        EXPECT_EQ(decodes.load(), c.decodesAfter) << c.name;
    }
}

struct LazyRowColumns : ::testing::Test {
    void SetUp() override {
        gemtest::Mail::registerClass(db.context);
        db.context->setLatestVersion(1);
        db.context->setMinimumVersion(1);
        auto result = db.context->setupWithTableMigrationCB(
            [this](const std::shared_ptr<gem::ReadWriteConnection>& c) { gemtest::Mail::setupTable(db.context, c); });
        // A fatal failure in SetUp keeps the test body from running on a database without its
        // table.
        ASSERT_TRUE(result.committed()) << result.message;
    }

    // Stores one mail with two recipients, the second without a name, and returns its row id. Both
    // queues are drained before returning, so work queued by the insert has run before the test
    // reads.
    uint64_t insertMail() {
        auto mail = std::make_shared<gemtest::MutableMail>(db.context);
        mail->setSubject("Quarterly report");
        gemtest::AttendeeMessage to;
        to.set_name("Ana");
        to.set_email("ana@example.com");
        gemtest::AttendeeMessage cc;
        cc.set_email("bo@example.com");
        mail->setToRecipients({to, cc});
        mail->setTags({"work", "urgent"});
        db.context->executeReadWriteAndWait([&](const auto& c) { EXPECT_TRUE(mail->insertObject(c)); });
        db.drainNotices();
        db.drainReaders();
        return mail->rid();
    }

    // A fresh read, past the row cache: its lists are not decoded yet.
    std::shared_ptr<gemtest::Mail> read(uint64_t rid) {
        // The object is built inside the read job, while the query and its connection are in use.
        // It stays null when no row has this id, which callers check.
        std::shared_ptr<gemtest::Mail> row;
        db.context->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto query = gem::SQLQuery::prepare(c, "SELECT * FROM Mail WHERE rid = " + std::to_string(rid), false);
            if (query && query->next()) row = gemtest::Mail::objectFromQuery(query, 0, false);
        });
        return row;
    }

    // Answers what updateObject returned, not the transaction's outcome. Capturing ok by reference
    // works because the call waits for the job.
    bool update(const std::shared_ptr<gemtest::MutableMail>& row) {
        bool ok = false;
        db.context->executeReadWriteAndWait([&](const auto& c) { ok = row->updateObject(c); });
        db.drainNotices();
        db.drainReaders();
        return ok;
    }

    // Reads the whole recipient list, which decodes it if it is still pending, and keeps the
    // stored order.
    static std::vector<std::string> emails(const gemtest::Mail& row) {
        std::vector<std::string> out;
        for (const auto& attendee : row.toRecipients()) out.push_back(attendee.email());
        return out;
    }

    gemtest::TestDatabase db;
};

TEST_F(LazyRowColumns, CopiesOfAnUndecodedRowKeepItsListsAndTheirOwnChanges) {
    const uint64_t rid = insertMail();
    auto stored = read(rid);
    ASSERT_TRUE(stored);
    const std::vector<std::string> wanted = {"ana@example.com", "bo@example.com"};

    // Copies made before any list was read.
    auto retagged = stored->mutableCopy();
    // Only the tags are set; the recipients of this copy must still come from the stored bytes.
    retagged->setTags({"moved"});
    auto renamed = stored->mutableCopy();
    renamed->setSubject("Renamed");
    auto untouched = stored->mutableCopy();

    EXPECT_EQ(retagged->tags(), (Tags{"moved"})) << "the pending value wins over the stored bytes";
    EXPECT_EQ(emails(*retagged), wanted);
    EXPECT_EQ(stored->tags(), (Tags{"urgent", "work"}));
    EXPECT_EQ(untouched->tags(), (Tags{"urgent", "work"}));

    // An update of another column carries the undecoded lists into the new
    // stored values.
    ASSERT_TRUE(update(renamed));
    EXPECT_EQ(renamed->tags(), (Tags{"urgent", "work"}));
    EXPECT_EQ(emails(*renamed), wanted);
    // This copy was made before the rename and still carries the old subject. Were all columns
    // written, "Quarterly report" would come back; the read below expects "Renamed".
    ASSERT_TRUE(update(retagged));
    EXPECT_EQ(retagged->tags(), (Tags{"moved"}));

    auto again = read(rid);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->subject(), "Renamed") << "the later update wrote only the tags";
    EXPECT_EQ(again->tags(), (Tags{"moved"}));
    EXPECT_EQ(emails(*again), wanted);
    // A copy of a copy whose list was never read still has it.
    EXPECT_EQ(emails(*untouched->mutableCopy()), wanted);
}

}  // namespace
