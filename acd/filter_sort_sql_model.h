// `acd::FilterSortSQLModel<Item, Row>`: a live list of one generated table.
// It names the table, turns each result row into a Row object (or, with an
// item builder, into an Item built from it), and is itself the model the
// rest of the system observes: a proxy over its engine's filter-sort proxy.
//
// Row is a generated row class: it answers `valueForKey` for its columns and
// "rid", and offers `tableName()`, `objectFromQuery(query, firstColumn,
// useCache)` and `rid()`. The items are kept in rid order underneath; the
// display order follows the sort terms.
//
// Set up once, on the caller's thread; the delegates are called on the
// delivery thread ("main" unless another platform thread is given).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "acd/filter_sort_sql_model_imp.h"
#include "acd/model_builder_ex.h"
#include "acd/proxy_model.h"
#include "gem/connection.h"
#include "gem/context.h"

namespace acd {

template <class Item, class Row>
class FilterSortSQLModel : public ProxyModel {
public:
    // Second-level filter: false leaves a row out of the list.
    using Level2Filter = std::function<bool(const std::shared_ptr<gem::Connection>&, const std::shared_ptr<Row>&)>;

    explicit FilterSortSQLModel(std::shared_ptr<zorvel_gen::PlatformThread> deliveryThread = nullptr)
        : engine_(std::make_shared<FilterSortSQLModelImp>(Row::tableName(), &FilterSortSQLModel::keyOf,
                                                          std::move(deliveryThread))) {}

    FilterSortSQLModel(std::shared_ptr<gem::Context> context, std::shared_ptr<ModelBuilderEx> builder,
                       std::shared_ptr<zorvel_gen::PlatformThread> deliveryThread = nullptr)
        : engine_(std::make_shared<FilterSortSQLModelImp>(Row::tableName(), &FilterSortSQLModel::keyOf,
                                                          std::move(deliveryThread))),
          ownContext_(std::move(context)),
          builder_(std::move(builder)) {}

    // `context` null: the context given at construction. `maker` null: the
    // plain window builder. With `useRowCache` a row already in the read
    // connection's cache is shown as it is and `extraValue` is not attached;
    // without it every row read gets `extraValue` attached. False when the
    // model is not owned by a shared pointer or the engine refuses the setup.
    bool setup(const std::shared_ptr<gem::Context>& context, const std::string& filterCondition,
               const std::string& sortTerms, const std::string& groupKey, int64_t windowSize,
               FilterSortSQLModelImp::BindFunction bind, Level2Filter level2Filter, bool blockFirstLoad,
               std::shared_ptr<SQLMaker> maker, const ACDVariant& extraValue, bool useRowCache) {
        auto self = std::static_pointer_cast<FilterSortSQLModel>(weak_from_this().lock());
        if (!self) return false;
        engine_->setOuterModel(self);
        const std::shared_ptr<gem::Context> chosen = context ? context : ownContext_;
        extraValue_ = extraValue;
        std::weak_ptr<FilterSortSQLModel> weak = self;
        auto reader = [level2Filter = std::move(level2Filter), extraValue, weak, useRowCache](
                          const std::shared_ptr<gem::ReadConnection>& connection,
                          const std::shared_ptr<gem::SQLQuery>& query, int firstColumn) -> std::pair<uint64_t, ACDVariant> {
            std::shared_ptr<Row> row = Row::objectFromQuery(query, firstColumn, useRowCache);
            if (!row) return {0, ACDVariant()};
            if (level2Filter && !level2Filter(connection, row)) return {0, ACDVariant()};
            if (!useRowCache) row->setAttachedValue(extraValue);
            std::shared_ptr<IACDKV> item = row;
            if (auto model = weak.lock()) {
                if (model->builder_) item = model->builder_->build(row, connection);
            }
            if (!item) return {0, ACDVariant()};
            return {static_cast<uint64_t>(row->rid()), ACDVariant(std::move(item))};
        };
        return engine_->setup(chosen, filterCondition, sortTerms, groupKey, windowSize, std::move(bind),
                              std::move(reader), blockFirstLoad, std::move(maker));
    }

    // Sends the reset from the bottom of the chain, so that it reaches this
    // model's delegates through the filter-sort proxy.
    void reset() override { engine_->reset(); }

    const std::shared_ptr<FilterSortSQLModelImp>& engine() const { return engine_; }
    const ACDVariant& extraValue() const { return extraValue_; }

private:
    static uint64_t keyOf(const ACDVariant& item) {
        const auto& object = item.objectValue();
        return object ? static_cast<uint64_t>(object->valueForKey("rid").longLongValue()) : 0;
    }

    std::shared_ptr<FilterSortSQLModelImp> engine_;
    std::shared_ptr<gem::Context> ownContext_;
    std::shared_ptr<ModelBuilderEx> builder_;
    ACDVariant extraValue_;
};

}  // namespace acd
