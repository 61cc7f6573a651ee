// `acd::FilterSortSQLModelImp`: a live window of rows of one database table.
//
// It reads the first rows of a filtered, sorted table, listens for committed
// changes of that table, re-reads only the changed rows, works out which
// rows of the window were updated, removed or inserted, and hands each
// change to its models on the delivery thread as one delta. `loadMore` grows
// the window.
//
// Model chain, all on the delivery thread: the accessor (the loaded items in
// key order) <- a filter-sort proxy (display order and sections by the same
// sort terms and the group key) <- the outer model (the typed model).
//
// Threads. `setup` runs on the caller's thread. All database work and all of
// the engine's bookkeeping (the loaded rows, the window's bound, the flags,
// the pending work) run on one read connection's queue, one step at a time;
// the accessor and the proxy are touched only on the delivery thread. Only
// one change is in flight at a time: changes that arrive meanwhile (or while
// paused) are merged and handled as one batch afterwards. Every step posted
// elsewhere holds the engine weakly and does nothing once it is gone.
//
// The window. The window holds every row that matches the condition and
// sorts no later than its bound, the last row its reads have reached in SQL
// order (the bound is kept on the read queue, independent of the display
// order). A change re-reads the changed rows bounded by it: rows that now
// sort after it leave, rows that now sort before it enter. When a read
// returned fewer rows than it asked for, the window holds every matching
// row and changes are no longer bounded; while nothing has been read (under
// the current condition), changed rows that are not loaded stay out.
// `loadMore` reads on after the bound and never adds a row that is already
// loaded. Debug builds check that each step runs on its stated thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "acd/filter_sort_proxy_model.h"
#include "acd/list_model_accessor.h"
#include "acd/proxy_model.h"
#include "acd/sql_maker.h"
#include "gem/change_responder.h"

namespace gem {
class Context;
class ReadConnection;
class SQLQuery;
}  // namespace gem

namespace acd {

class FilterSortSQLModelImp : public gem::ChangeResponder, public std::enable_shared_from_this<FilterSortSQLModelImp> {
public:
    using KeyFunction = std::function<uint64_t(const ACDVariant& item)>;
    // Binds the values of the condition's "?" placeholders, in order.
    using BindFunction = std::function<void(const std::shared_ptr<gem::SQLQuery>& query)>;
    // Turns the current result row (its columns from `firstColumn` on) into
    // (key, item); key 0 leaves the row out. Runs on the read queue.
    using RowReader = std::function<std::pair<uint64_t, ACDVariant>(
        const std::shared_ptr<gem::ReadConnection>& connection, const std::shared_ptr<gem::SQLQuery>& query,
        int firstColumn)>;
    // Receives the number of rows a load added; runs on the delivery thread.
    using LoadCallback = std::function<void(uint64_t added)>;

    // `deliveryThread` null: the platform thread "main".
    FilterSortSQLModelImp(const std::string& tableName, KeyFunction keyFunction,
                          std::shared_ptr<zorvel_gen::PlatformThread> deliveryThread);
    ~FilterSortSQLModelImp() override;

    // Kept weakly. Without one the first load is never shown and changes are
    // never handled. Set before `setup`.
    void setOuterModel(const std::shared_ptr<ProxyModel>& outer) { outer_ = outer; }
    // Called on the delivery thread right after the first window is shown.
    // Set before `setup` or on the delivery thread.
    void setFirstLoadCallback(std::function<void()> callback);

    // Configures the model and reads the first window; with
    // `blockFirstLoad` it returns after the window is shown (then it is
    // called on the delivery thread, which shows it). `maker` null: a plain
    // SQLMaker for the table. A model is set up once; false (logged) when it
    // already was, when it is not owned by a shared pointer, or when the
    // context gives no read connection.
    bool setup(const std::shared_ptr<gem::Context>& context, const std::string& filterCondition,
               const std::string& sortTerms, const std::string& groupKey, int64_t windowSize, BindFunction bind,
               RowReader rowReader, bool blockFirstLoad, std::shared_ptr<SQLMaker> maker);
    // A new condition and bind function for the reads that follow; the rows
    // already loaded stay until changes or loads replace them. The window
    // starts over under the new condition: the next load reads its first
    // rows, and until then a changed row that is not loaded stays out.
    void update(const std::string& filterCondition, bool filterExistingData, BindFunction bind);
    void pause();
    void resume(bool flag);
    // Reads up to `count` more rows (0: one window size) after the window's
    // bound. The callback, when given, gets the number added; a request
    // without a callback made while a change is in flight is dropped.
    void loadMore(LoadCallback callback, int64_t count);
    // The window `setup` was given (-1: all rows at once).
    int64_t windowSize() const { return windowSize_; }
    // Sends a reset from the accessor up the chain. Delivery thread.
    void reset();

    void didReceiveChanges(const std::string& table, const gem::RowIdSet& rids) override;

    const std::shared_ptr<ListModelAccessor>& accessor() const { return accessor_; }
    const std::shared_ptr<FilterSortProxyModel>& filterSortProxy() const { return proxy_; }
    const std::string& tableName() const { return tableName_; }
    // The read connection all of this model's reads run on (null before
    // setup).
    const std::shared_ptr<gem::ReadConnection>& readConnection() const { return readConn_; }
    std::shared_ptr<zorvel_gen::PlatformThread> deliveryThread() const;

private:
    // One load-more caller's callback, answered exactly once on the delivery
    // thread: with the rows added, or with 0 when the request is dropped
    // (the model or its connection went away first).
    class LoadRequest {
    public:
        LoadRequest(LoadCallback callback, std::shared_ptr<zorvel_gen::PlatformThread> thread)
            : callback_(std::move(callback)), thread_(std::move(thread)) {}
        ~LoadRequest();
        LoadRequest(const LoadRequest&) = delete;
        LoadRequest& operator=(const LoadRequest&) = delete;
        // On the delivery thread.
        void answer(uint64_t added);

    private:
        LoadCallback callback_;
        std::shared_ptr<zorvel_gen::PlatformThread> thread_;
    };
    using LoadRequests = std::vector<std::shared_ptr<LoadRequest>>;
    using Items = std::vector<ACDVariant>;
    using RidSet = std::set<int64_t>;

    struct ReadResult {
        // Rows the reader kept, in key order: (rid, key, item).
        std::vector<std::tuple<int64_t, uint64_t, ACDVariant>> rows;
        uint64_t scanned = 0;
        // The position of the last row scanned, as a key-value object
        // answering the sort columns; null when nothing was scanned.
        ACDVariant lastPosition;
        bool prepared = false;
    };

    // One statement: prepare, bind the condition then the anchor values,
    // read every row. With `keep` the statement is kept compiled for the
    // next read of the same text. Read queue.
    ReadResult read(const std::string& sql, const std::vector<ACDVariant>& parameters, bool capturePosition,
                    bool keep);
    std::shared_ptr<gem::SQLQuery> keptStatement(const std::string& sql);
    void keepStatement(std::shared_ptr<gem::SQLQuery> statement);
    const ACDVariant* anchor() const;

    void firstLoadStep(bool blocking, Items* out);
    void finishFirstLoad(Items items);
    void noteChanges(std::shared_ptr<RidSet> rids);
    void handleChangesInBackground(const std::shared_ptr<RidSet>& rids);
    void applyDelta(const IndexPathDelta& delta, const Items& updated, const Items& inserted);
    void dispatchToReadConnPostApply();
    void postApplyStep();
    void loadMoreStep(std::shared_ptr<LoadRequest> request, int64_t count);
    void postToReadQueue(std::function<void(FilterSortSQLModelImp&)> step);
    void postToDelivery(std::function<void(FilterSortSQLModelImp&)> step);

    void answerLoads(LoadRequests requests, uint64_t added);
    // For the debug checks of the stated threads.
    bool onReadQueue() const;
    bool onDeliveryThread() const;

    const std::string tableName_;
    const KeyFunction keyFunction_;
    const std::shared_ptr<zorvel_gen::PlatformThread> givenDeliveryThread_;
    const std::shared_ptr<ListModelAccessor> accessor_;
    const std::shared_ptr<FilterSortProxyModel> proxy_;
    std::weak_ptr<ProxyModel> outer_;
    std::function<void()> firstLoadCallback_;

    // Set by setup, before the first step is posted.
    bool setUp_ = false;
    std::shared_ptr<gem::Context> context_;
    std::shared_ptr<gem::ReadConnection> readConn_;
    std::shared_ptr<SQLMaker> maker_;
    RowReader rowReader_;
    std::string sortTerms_;
    std::string groupKey_;
    int64_t windowSize_ = -1;

    // Read queue only.
    std::string filterCondition_;
    BindFunction bind_;
    LoadedRidMap loaded_;
    std::vector<uint64_t> windowKeys_;  // the accessor's keys, ascending, once every posted change is applied
    ACDVariant bound_;                  // null: none (the window holds every matching row, or none was read)
    bool complete_ = false;
    bool paused_ = false;
    bool applying_ = false;
    LoadRequests pendingLoads_;
    int64_t pendingLoadCount_ = 0;
    std::shared_ptr<RidSet> pendingChanges_;
    // The refresh statements of the last few texts, compiled (a change of
    // one row compiled its statement anew otherwise, which cost more than
    // the read), the one used longest ago first.
    static constexpr size_t kKeptStatements = 4;
    std::vector<std::shared_ptr<gem::SQLQuery>> keptStatements_;
};

}  // namespace acd
