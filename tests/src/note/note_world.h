// A world for the notes kit's tests: the SDK started over the local test
// service with the mail-common kit and the notes kit installed, one
// signed-in account whose user database holds the note table, and the
// account's note space on the service ("#default", "#recycle").
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gem/sql_query.h"
#include "note_model.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v2.h"
#include "src/note/note/note.h"
#include "src/note/notebook/notebook_impl.h"
#include "src/note/service/note_service.h"
#include "src/skeleton/registry/service_manager.h"
#include "tests/service/auth_support.h"
#include "tests/src/skeleton/skeleton_test_support.h"

namespace notetest {

namespace testservice = quenrak::testservice;
using nlohmann::json;
using quenrak::test::runMainUntil;

inline constexpr const char* kEmail = "nora@example.com";
inline constexpr const char* kToken = "token-nora@example.com";

// What one callback heard.
struct Heard {
    std::atomic<int> calls{0};
    int64_t code = -1;
    std::string message;
    std::string domain;
};

class HeardCallback final : public zorvel_gen::BaseErrorCallback {
public:
    explicit HeardCallback(std::shared_ptr<Heard> heard) : heard_(std::move(heard)) {}
    void call(int64_t code, const std::string& msg, const std::string& domain) override {
        heard_->code = code;
        heard_->message = msg;
        heard_->domain = domain;
        heard_->calls++;
    }

private:
    std::shared_ptr<Heard> heard_;
};

class NotesHeard final : public zorvel_gen::NotesCallback {
public:
    void call(const std::vector<std::shared_ptr<zorvel_gen::Note>>& list) override {
        notes = list;
        calls++;
    }
    std::vector<std::shared_ptr<zorvel_gen::Note>> notes;
    std::atomic<int> calls{0};
};

class NoteWorld {
public:
    NoteWorld() {
        InstallKits();
        world.Start();
        world.service.addAccount(kEmail, kToken);
        account = world.module->SignIn(kEmail);
        database = wan::SDKContext::sharedInstance()->GetContext(kEmail);
        wan::RPCClientFactory::sharedInstance()->get_client(kEmail)->setToken(kToken);
        world.service.state().with([](testservice::StateData& d) { d.notes.ensureSpace(d.items, kEmail); });
    }

    ~NoteWorld() {
        wan::RemoveSyncService<wan::SyncServiceV2>(kEmail);
        quenrak::test::flushWrites(database);
        quenrak::test::drainMain();
    }

    static void InstallKits() {
        static bool registered = [] {
            wan::ServiceManager::RegistServiceFactory(new wan::CommonBizFactory());
            zorvel_gen::NoteService::Install();
            return true;
        }();
        (void)registered;
    }

    template <class F>
    decltype(auto) state(F&& f) {
        return world.service.state().with([&](testservice::StateData& d) { return f(d); });
    }

    std::shared_ptr<wan::NoteService> notes() { return wan::NoteServiceOfEmail(kEmail); }

    // Runs an operation that answers one callback; waits for it.
    template <class F>
    std::shared_ptr<Heard> answer(F&& start) {
        auto heard = std::make_shared<Heard>();
        start(std::make_shared<HeardCallback>(heard));
        EXPECT_TRUE(runMainUntil([&] { return heard->calls.load() > 0; }));
        quenrak::test::flushWrites(database);
        quenrak::test::drainMain();
        return heard;
    }

    std::shared_ptr<Heard> refresh() {
        return answer([&](const auto& cb) { notes()->RefreshNotebooks(cb); });
    }

    std::shared_ptr<wan::NotebookImpl> notebook(const std::string& name) {
        for (const auto& n : notes()->GetNotebooks()) {
            if (n->name() == name) return std::dynamic_pointer_cast<wan::NotebookImpl>(n);
        }
        return nullptr;
    }

    std::vector<std::shared_ptr<zorvel_gen::Note>> query(const std::shared_ptr<zorvel_gen::Notebook>& notebook) {
        auto heard = std::make_shared<NotesHeard>();
        notebook->QueryNotes(heard);
        EXPECT_TRUE(runMainUntil([&] { return heard->calls.load() > 0; }));
        return heard->notes;
    }

    // The update items the service got (the answered ones), in order.
    std::vector<json> updateItems() {
        std::vector<json> items;
        for (const auto& request : world.service.requestsTo("api", "v2/items/update")) {
            if (request.dropped) continue;
            auto data = testservice::auth_support::dataObject(request);
            if (!data || !(*data)["update"].is_array()) continue;
            for (const auto& entry : (*data)["update"]) {
                for (const auto& item : entry["items"]) items.push_back(item);
            }
        }
        return items;
    }

    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        std::vector<std::vector<std::string>> out;
        database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            sqlite3_stmt* statement = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(c->handle(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
            while (statement && sqlite3_step(statement) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    const auto* text = sqlite3_column_text(statement, i);
                    row.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
                }
                out.push_back(std::move(row));
            }
            sqlite3_finalize(statement);
        });
        return out;
    }
    std::string value(const std::string& sql) {
        auto all = rows(sql);
        return all.empty() || all.front().empty() ? std::string("<none>") : all.front().front();
    }
    void exec(const std::string& sql) {
        database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            char* error = nullptr;
            EXPECT_EQ(sqlite3_exec(c->handle(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
                << (error ? error : "") << " in " << sql;
            sqlite3_free(error);
        });
    }

    quenrak::test::SdkWorld world;
    std::shared_ptr<wan::Account> account;
    std::shared_ptr<gem::Context> database;
};

}  // namespace notetest
