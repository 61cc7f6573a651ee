#include "acd/filter_sort_sql_model_imp.h"

#include <algorithm>
#include <map>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/debug_check.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "acd/values/iacd_kv.h"
#include "gem/connection.h"
#include "gem/context.h"
#include "gem/sql_query.h"

namespace acd {

namespace {

// A position in a window's SQL order: the values of the sort columns of one
// row, answered by name as a row object would.
class WindowPosition : public IACDKV {
public:
    explicit WindowPosition(std::map<std::string, ACDVariant> values) : values_(std::move(values)) {}
    ACDVariant valueForKey(const std::string& key) const override {
        auto it = values_.find(key);
        return it == values_.end() ? ACDVariant() : it->second;
    }
    std::string className() const override { return "WindowPosition"; }

private:
    std::map<std::string, ACDVariant> values_;
};

ACDVariant columnValue(gem::SQLQuery& query, uint16_t index) {
    switch (query.columnTypeAtIndex(index)) {
        case SQLITE_INTEGER:
            return ACDVariant(query.int64ValueAtIndex(index));
        case SQLITE_FLOAT:
            return ACDVariant(query.doubleValueAtIndex(index));
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            return ACDVariant(query.stringValueAtIndex(index));
        default:
            return ACDVariant();
    }
}

void logError(const std::string& point, const std::string& message) {
    zorvel::Logger::error(zorvel::GenerateLogPrefix("FilterSortSQLModel", point, message));
}

// Positions of `keys` (ascending, all present) in `in` (ascending).
std::vector<ACDIP> positionsOf(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& in) {
    std::vector<ACDIP> positions;
    positions.reserve(keys.size());
    auto from = in.begin();
    for (uint64_t key : keys) {
        from = std::lower_bound(from, in.end(), key);
        positions.push_back(makeACDIP(0, static_cast<uint32_t>(from - in.begin())));
    }
    return positions;
}

}  // namespace

FilterSortSQLModelImp::FilterSortSQLModelImp(const std::string& tableName, KeyFunction keyFunction,
                                             std::shared_ptr<zorvel_gen::PlatformThread> deliveryThread)
    : tableName_(tableName),
      keyFunction_(std::move(keyFunction)),
      givenDeliveryThread_(std::move(deliveryThread)),
      accessor_(std::make_shared<ListModelAccessor>()),
      proxy_(std::make_shared<FilterSortProxyModel>()) {}

std::shared_ptr<zorvel_gen::PlatformThread> FilterSortSQLModelImp::deliveryThread() const {
    if (givenDeliveryThread_) return givenDeliveryThread_;
    return zorvel::GlobalNativeImpHolder::sharedInstance()->main_thread;
}

bool FilterSortSQLModelImp::onReadQueue() const { return readConn_ && readConn_->isCurrentThread(); }

bool FilterSortSQLModelImp::onDeliveryThread() const {
    auto thread = deliveryThread();
    return thread && thread->IsCurrentThread();
}

void FilterSortSQLModelImp::setFirstLoadCallback(std::function<void()> callback) {
    ZORVEL_DCHECK(!setUp_ || onDeliveryThread(), "the first-load callback is set before setup or on the delivery thread");
    firstLoadCallback_ = std::move(callback);
}

void FilterSortSQLModelImp::postToReadQueue(std::function<void(FilterSortSQLModelImp&)> step) {
    if (!readConn_) return;
    std::weak_ptr<FilterSortSQLModelImp> weak = weak_from_this();
    readConn_->executeRead([weak, step = std::move(step)] {
        if (auto self = weak.lock()) step(*self);
    });
}

void FilterSortSQLModelImp::postToDelivery(std::function<void(FilterSortSQLModelImp&)> step) {
    auto thread = deliveryThread();
    if (!thread) return;
    std::weak_ptr<FilterSortSQLModelImp> weak = weak_from_this();
    thread->DispatchAsync([weak, step = std::move(step)] {
        if (auto self = weak.lock()) step(*self);
    });
}

// --- setup and the first load ----------------------------------------------

bool FilterSortSQLModelImp::setup(const std::shared_ptr<gem::Context>& context, const std::string& filterCondition,
                                  const std::string& sortTerms, const std::string& groupKey, int64_t windowSize,
                                  BindFunction bind, RowReader rowReader, bool blockFirstLoad,
                                  std::shared_ptr<SQLMaker> maker) {
    if (setUp_) {
        logError("setup", "a live list of " + tableName_ + " is set up once; second setup ignored");
        return false;
    }
    if (weak_from_this().expired()) {
        logError("setup", "a live list of " + tableName_ + " must be owned by a shared pointer");
        return false;
    }
    auto connection = context ? context->readConn() : nullptr;
    if (!connection || !rowReader) {
        logError("setup", "no read connection or row reader for " + tableName_);
        return false;
    }
    setUp_ = true;
    context_ = context;
    filterCondition_ = filterCondition;
    sortTerms_ = sortTerms;
    groupKey_ = groupKey;
    windowSize_ = windowSize < 0 ? -1 : windowSize;
    bind_ = std::move(bind);
    rowReader_ = std::move(rowReader);
    paused_ = false;
    applying_ = false;
    maker_ = maker ? std::move(maker) : std::make_shared<SQLMaker>(tableName_, filterCondition, sortTerms);
    maker_->setLoadedRidMap(&loaded_);

    proxy_->setSourceModel(nullptr);
    accessor_->mutableObjects().clear();
    loaded_.clear();
    windowKeys_.clear();
    readConn_ = std::move(connection);

    proxy_->setSortTerms(sortTerms);
    proxy_->setGroupKey(groupKey);
    // Equal rows stay in the source's order, the SQL order, where the row id
    // breaks every tie: placed before its equals, as a proxy of its own
    // places a new row, a row would stand out of the order the windows are
    // read and paged in, and the window would no longer be the SQL's prefix.
    proxy_->setTiesInSourceOrder(true);
    proxy_->reset();

    if (blockFirstLoad) {
        Items items;
        std::weak_ptr<FilterSortSQLModelImp> weak = weak_from_this();
        readConn_->executeReadAndWait([weak, &items] {
            if (auto self = weak.lock()) self->firstLoadStep(true, &items);
        });
        finishFirstLoad(std::move(items));
    } else {
        postToReadQueue([](FilterSortSQLModelImp& self) { self.firstLoadStep(false, nullptr); });
    }
    return true;
}

FilterSortSQLModelImp::~FilterSortSQLModelImp() {
    if (keptStatements_.empty() || !readConn_ || !readConn_->queue() || onReadQueue()) return;
    // SQLite's statements are used on their connection's queue only, their
    // finalizing too; the connection stays until they are.
    std::vector<std::shared_ptr<gem::SQLQuery>> statements = std::move(keptStatements_);
    keptStatements_.clear();
    readConn_->queue()->DispatchAsync([statements, connection = readConn_]() mutable { statements.clear(); });
}

std::shared_ptr<gem::SQLQuery> FilterSortSQLModelImp::keptStatement(const std::string& sql) {
    for (auto it = keptStatements_.begin(); it != keptStatements_.end(); ++it) {
        if ((*it)->sql() != sql) continue;
        std::shared_ptr<gem::SQLQuery> statement = std::move(*it);
        keptStatements_.erase(it);
        gem::SQLQuery::recordOnThread(sql);
        return statement;
    }
    return nullptr;
}

void FilterSortSQLModelImp::keepStatement(std::shared_ptr<gem::SQLQuery> statement) {
    // Reset, so that no read transaction stays open between changes.
    statement->reset();
    if (keptStatements_.size() >= kKeptStatements) keptStatements_.erase(keptStatements_.begin());
    keptStatements_.push_back(std::move(statement));
}

FilterSortSQLModelImp::ReadResult FilterSortSQLModelImp::read(const std::string& sql,
                                                              const std::vector<ACDVariant>& parameters,
                                                              bool capturePosition, bool keep) {
    ZORVEL_DCHECK(onReadQueue(), "a live list keeps its window state on its read queue");
    ReadResult result;
    std::shared_ptr<gem::SQLQuery> query = keep ? keptStatement(sql) : nullptr;
    if (!query) query = readConn_->query(sql);
    if (!query) return result;  // the statement layer logged why
    result.prepared = true;
    if (bind_) bind_(query);
    SQLMaker::bindParameters(*query, parameters);

    // Where the sort columns are in the result (column 0 is the rowid).
    std::vector<std::pair<std::string, int>> position_columns;
    if (capturePosition) {
        const std::vector<std::string> names = query->columnNames();
        for (const std::string& column : maker_->sortColumns()) {
            int index = -1;
            for (size_t i = 1; i < names.size() && index < 0; ++i) {
                if (names[i] == column) index = static_cast<int>(i);
            }
            if (index < 0 && column == "rid") index = 0;
            position_columns.emplace_back(column, index);
        }
    }

    while (query->next()) {
        ++result.scanned;
        const int64_t rid = query->int64ValueAtIndex(0);
        std::pair<uint64_t, ACDVariant> keyed = rowReader_(readConn_, query, 1);
        if (capturePosition) {
            std::map<std::string, ACDVariant> values;
            for (const auto& [column, index] : position_columns) {
                // A column the result does not name (a joined maker's alias)
                // is read from the item, which answers every sort column.
                values[column] = index >= 0 ? columnValue(*query, static_cast<uint16_t>(index))
                                            : keyed.second.valueForKey(column);
            }
            result.lastPosition = ACDVariant(std::static_pointer_cast<IACDKV>(std::make_shared<WindowPosition>(values)));
        }
        if (keyed.first != 0) result.rows.emplace_back(rid, keyed.first, std::move(keyed.second));
    }
    if (keep) keepStatement(std::move(query));
    std::sort(result.rows.begin(), result.rows.end(),
              [](const auto& a, const auto& b) { return std::get<1>(a) < std::get<1>(b); });
    return result;
}

const ACDVariant* FilterSortSQLModelImp::anchor() const {
    if (windowSize_ < 0 || complete_ || bound_.type() == ACDVariant::Null) return nullptr;
    return &bound_;
}

void FilterSortSQLModelImp::firstLoadStep(bool blocking, Items* out) {
    ZORVEL_DCHECK(onReadQueue(), "a live list keeps its window state on its read queue");
    // Registered before the read, so that no commit falls between the two;
    // a row changed meanwhile is read once more as an update.
    context_->addChangeResponder(shared_from_this());

    std::vector<ACDVariant> parameters;
    const std::string sql = maker_->windowSQL(readConn_, windowSize_, nullptr, parameters);
    ReadResult result = read(sql, parameters, windowSize_ >= 0, false);
    if (!result.prepared) logError("firstLoad", "window of " + tableName_ + " could not be read; shown empty");

    Items items;
    items.reserve(result.rows.size());
    for (auto& [rid, key, item] : result.rows) {
        if (!loaded_.emplace(rid, key).second) continue;
        windowKeys_.push_back(key);
        items.push_back(std::move(item));
    }
    complete_ = windowSize_ < 0 || !result.prepared || result.scanned < static_cast<uint64_t>(windowSize_);
    bound_ = complete_ ? ACDVariant() : result.lastPosition;
    applying_ = true;
    if (blocking) {
        *out = std::move(items);
    } else {
        postToDelivery([items = std::move(items)](FilterSortSQLModelImp& self) mutable {
            self.finishFirstLoad(std::move(items));
        });
    }
}

void FilterSortSQLModelImp::finishFirstLoad(Items items) {
    ZORVEL_DCHECK(onDeliveryThread(), "a live list touches its models on the delivery thread");
    auto outer = outer_.lock();
    if (!outer) return;
    accessor_->mutableObjects() = std::move(items);
    proxy_->setSourceModel(accessor_);
    outer->setSourceModel(proxy_);
    accessor_->reset();
    dispatchToReadConnPostApply();
    if (firstLoadCallback_) firstLoadCallback_();
}

// --- changes ----------------------------------------------------------------

void FilterSortSQLModelImp::didReceiveChanges(const std::string& table, const gem::RowIdSet& rids) {
    if (table != tableName_ || rids.empty()) return;
    auto copy = std::make_shared<RidSet>(rids.begin(), rids.end());
    postToReadQueue([copy](FilterSortSQLModelImp& self) { self.noteChanges(copy); });
}

void FilterSortSQLModelImp::noteChanges(std::shared_ptr<RidSet> rids) {
    ZORVEL_DCHECK(onReadQueue(), "a live list keeps its window state on its read queue");
    if (pendingChanges_) {
        pendingChanges_->insert(rids->begin(), rids->end());
        if (paused_ || applying_) return;
        rids = std::move(pendingChanges_);
    } else if (paused_ || applying_) {
        pendingChanges_ = std::move(rids);
        return;
    }
    handleChangesInBackground(rids);
}

void FilterSortSQLModelImp::handleChangesInBackground(const std::shared_ptr<RidSet>& rids) {
    ZORVEL_DCHECK(onReadQueue(), "a live list keeps its window state on its read queue");
    if (!rids || rids->empty()) return;
    std::vector<ACDVariant> parameters;
    const std::string sql = maker_->refreshSQL(*rids, readConn_, anchor(), parameters);
    ReadResult result = read(sql, parameters, false, true);
    if (!result.prepared) {
        // Nothing is known about these rows; keep them for the next change.
        logError("handleChanges", "changed rows of " + tableName_ + " could not be read; kept for the next change");
        if (!pendingChanges_) pendingChanges_ = std::make_shared<RidSet>();
        pendingChanges_->insert(rids->begin(), rids->end());
        return;
    }

    // A limited window of which nothing has been read yet (under its
    // current condition) sorts every row after its bound: rows it does not
    // hold wait for a load.
    const bool nothing_read = windowSize_ >= 0 && !complete_ && bound_.type() == ACDVariant::Null;
    std::vector<uint64_t> removed_keys;
    std::vector<std::pair<uint64_t, ACDVariant>> updated;   // (key, item)
    std::vector<std::pair<uint64_t, ACDVariant>> inserted;  // (key, item)
    RidSet found;
    for (auto& [rid, key, item] : result.rows) {
        found.insert(rid);
        auto loaded = loaded_.find(rid);
        if (loaded == loaded_.end() && nothing_read) continue;
        if (loaded != loaded_.end()) {
            if (loaded->second == key) {
                updated.emplace_back(key, std::move(item));
                continue;
            }
            // A new key is a new place in the key-ordered list.
            removed_keys.push_back(loaded->second);
            loaded->second = key;
            inserted.emplace_back(key, std::move(item));
            continue;
        }
        const uint64_t new_key = keyFunction_ ? keyFunction_(item) : key;
        loaded_.emplace(rid, new_key);
        inserted.emplace_back(new_key, std::move(item));
    }
    // Changed rows that no longer qualify (deleted, no longer matching, now
    // after the bound, or left out by the reader) leave the window.
    for (int64_t rid : *rids) {
        if (found.count(rid)) continue;
        auto loaded = loaded_.find(rid);
        if (loaded == loaded_.end()) continue;
        removed_keys.push_back(loaded->second);
        loaded_.erase(loaded);
    }
    std::sort(removed_keys.begin(), removed_keys.end());
    std::sort(updated.begin(), updated.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::sort(inserted.begin(), inserted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    IndexPathDelta delta;
    std::vector<uint64_t> updated_keys;
    Items updated_items;
    for (auto& [key, item] : updated) {
        updated_keys.push_back(key);
        updated_items.push_back(std::move(item));
    }
    delta.updated = positionsOf(updated_keys, windowKeys_);
    delta.removed = positionsOf(removed_keys, windowKeys_);

    // The keys after the change: the old ones without the removed, merged
    // with the inserted.
    std::vector<uint64_t> kept;
    kept.reserve(windowKeys_.size());
    std::set_difference(windowKeys_.begin(), windowKeys_.end(), removed_keys.begin(), removed_keys.end(),
                        std::back_inserter(kept));
    std::vector<uint64_t> inserted_keys;
    Items inserted_items;
    for (auto& [key, item] : inserted) {
        inserted_keys.push_back(key);
        inserted_items.push_back(std::move(item));
    }
    windowKeys_.clear();
    std::merge(kept.begin(), kept.end(), inserted_keys.begin(), inserted_keys.end(), std::back_inserter(windowKeys_));
    delta.inserted = positionsOf(inserted_keys, windowKeys_);

    applying_ = true;
    postToDelivery([delta = std::move(delta), updated_items = std::move(updated_items),
                    inserted_items = std::move(inserted_items)](FilterSortSQLModelImp& self) {
        self.applyDelta(delta, updated_items, inserted_items);
    });
}

void FilterSortSQLModelImp::applyDelta(const IndexPathDelta& delta, const Items& updated, const Items& inserted) {
    ZORVEL_DCHECK(onDeliveryThread(), "a live list touches its models on the delivery thread");
    if (!outer_.lock()) return;
    if (!accessor_->applyChange(delta, updated, inserted)) {
        logError("applyDelta", "delta of " + tableName_ + " does not fit the window; not applied");
    }
    dispatchToReadConnPostApply();
}

void FilterSortSQLModelImp::dispatchToReadConnPostApply() {
    postToReadQueue([](FilterSortSQLModelImp& self) { self.postApplyStep(); });
}

void FilterSortSQLModelImp::postApplyStep() {
    ZORVEL_DCHECK(onReadQueue(), "a live list keeps its window state on its read queue");
    applying_ = false;
    if (!pendingLoads_.empty()) {
        loadMoreStep(nullptr, pendingLoadCount_);
        // A load that found the window complete (or could not read) posts
        // no apply of its own, so nothing would come back here for the
        // changes that waited: they are handled now.
        if (applying_) return;
    }
    if (paused_ || !pendingChanges_) return;
    std::shared_ptr<RidSet> changes = std::move(pendingChanges_);
    handleChangesInBackground(changes);
}

// --- load more, update, pause -----------------------------------------------

FilterSortSQLModelImp::LoadRequest::~LoadRequest() {
    if (!callback_) return;
    if (!thread_) {
        callback_(0);
        return;
    }
    thread_->DispatchAsync([callback = std::move(callback_)] { callback(0); });
}

void FilterSortSQLModelImp::LoadRequest::answer(uint64_t added) {
    LoadCallback callback = std::move(callback_);
    callback_ = nullptr;
    if (callback) callback(added);
}

void FilterSortSQLModelImp::answerLoads(LoadRequests requests, uint64_t added) {
    if (requests.empty()) return;
    auto thread = deliveryThread();
    if (!thread) return;  // each request answers 0 as it goes
    thread->DispatchAsync([requests = std::move(requests), added] {
        for (const auto& request : requests) request->answer(added);
    });
}

void FilterSortSQLModelImp::loadMore(LoadCallback callback, int64_t count) {
    auto request = callback ? std::make_shared<LoadRequest>(std::move(callback), deliveryThread()) : nullptr;
    if (!readConn_) {
        // Not set up: nothing can be loaded.
        if (request) answerLoads({std::move(request)}, 0);
        return;
    }
    postToReadQueue([request = std::move(request), count](FilterSortSQLModelImp& self) mutable {
        if (self.windowSize_ < 0) {
            if (request) self.answerLoads({std::move(request)}, 0);
            return;
        }
        if (self.applying_) {
            // A request without a callback is dropped.
            if (request) {
                self.pendingLoads_.push_back(std::move(request));
                self.pendingLoadCount_ = std::max(self.pendingLoadCount_, count);
            }
            return;
        }
        self.loadMoreStep(std::move(request), count);
    });
}

void FilterSortSQLModelImp::loadMoreStep(std::shared_ptr<LoadRequest> request, int64_t count) {
    ZORVEL_DCHECK(onReadQueue(), "a live list keeps its window state on its read queue");
    LoadRequests requests = std::move(pendingLoads_);
    pendingLoads_.clear();
    pendingLoadCount_ = 0;
    if (request) requests.push_back(std::move(request));

    const int64_t n = count > 0 ? count : windowSize_;
    if (complete_ || n <= 0) {
        answerLoads(std::move(requests), 0);
        return;
    }
    std::vector<ACDVariant> parameters;
    const std::string sql = maker_->windowSQL(readConn_, n, anchor(), parameters);
    ReadResult result = read(sql, parameters, true, false);
    if (!result.prepared) {
        logError("loadMore", "more rows of " + tableName_ + " could not be read");
        answerLoads(std::move(requests), 0);
        return;
    }
    complete_ = result.scanned < static_cast<uint64_t>(n);
    if (complete_) {
        bound_ = ACDVariant();
    } else if (result.lastPosition.type() != ACDVariant::Null) {
        bound_ = result.lastPosition;
    }

    // A row already in the window (its change not handled yet) is not
    // loaded twice; its pending change brings it up to date.
    std::vector<uint64_t> keys;
    Items items;
    for (auto& [rid, key, item] : result.rows) {
        if (!loaded_.emplace(rid, key).second) continue;
        keys.push_back(key);
        items.push_back(std::move(item));
    }
    std::vector<uint64_t> merged;
    merged.reserve(windowKeys_.size() + keys.size());
    std::merge(windowKeys_.begin(), windowKeys_.end(), keys.begin(), keys.end(), std::back_inserter(merged));
    windowKeys_ = std::move(merged);
    std::vector<ACDIP> positions = positionsOf(keys, windowKeys_);

    applying_ = true;
    postToDelivery([items = std::move(items), positions = std::move(positions),
                    requests = std::move(requests)](FilterSortSQLModelImp& self) {
        // Without the outer model the list is being torn down: the requests
        // answer 0 as they go.
        if (!self.outer_.lock()) return;
        if (!items.empty()) self.accessor_->insertObjects(items, positions);
        self.dispatchToReadConnPostApply();
        for (const auto& request : requests) request->answer(items.size());
    });
}

void FilterSortSQLModelImp::update(const std::string& filterCondition, bool, BindFunction bind) {
    postToReadQueue([filterCondition, bind = std::move(bind)](FilterSortSQLModelImp& self) mutable {
        self.filterCondition_ = filterCondition;
        self.bind_ = std::move(bind);
        self.maker_->setFilterCondition(filterCondition);
        // The bound and completeness described the reads of the old
        // condition. Under the new one nothing has been read: the next load
        // starts at the first row, and until then changed rows that are not
        // loaded stay out (an unlimited window holds every matching row).
        self.complete_ = self.windowSize_ < 0;
        self.bound_ = ACDVariant();
    });
}

void FilterSortSQLModelImp::pause() {
    postToReadQueue([](FilterSortSQLModelImp& self) { self.paused_ = true; });
}

void FilterSortSQLModelImp::resume(bool) {
    postToReadQueue([](FilterSortSQLModelImp& self) {
        self.paused_ = false;
        if (self.applying_ || !self.pendingChanges_) return;
        std::shared_ptr<RidSet> changes = std::move(self.pendingChanges_);
        self.handleChangesInBackground(changes);
    });
}

void FilterSortSQLModelImp::reset() {
    ZORVEL_DCHECK(onDeliveryThread(), "a live list touches its models on the delivery thread");
    accessor_->reset();
}

}  // namespace acd
