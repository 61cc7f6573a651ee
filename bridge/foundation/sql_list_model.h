// `bridge::SQLListModel`: the bridge's item model (`bridge::ACDItemModel`)
// over one core list of table rows, kept in `_imp` so that its list
// operations (setup, update, pause, resume, load more) reach the core list
// directly. Its rows reach the screens through the class-name registry as
// their wrappers.
//
// A model is made over a core list its maker has already started, or made
// empty and started with `setup`, which takes the database as its handle
// (`GemContext`) and binds the condition's parameters through the
// statement's handle (`GemSQLQuery`, gem_handles.h), as every Qt-side user
// of a database does. Paging: a started list with a window
// loads one window more on `fetchMore`; `loadMore` answers the number of
// rows added. A model released while a load runs answers 0 once. GUI thread
// only, as every item model.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "acd/filter_sort_sql_model.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/gem_handles.h"

namespace bridge {

// Called once per load with the number of rows the load added: the count the
// list engine answers a load with, not the list's new total.
using LoadMoreBlock = std::function<void(quint64 added)>;
// Binds the parameters of a list's filter condition on the read queue, in
// the read's job: the query is not kept past the call.
using BindBlock = std::function<void(GemSQLQuery& query)>;
// A second look at each row read (false: leave it out), given as the row's
// wrapper. `setup` takes one and does not use it: a screen's list is what
// its condition selects, and a filter over wrappers would run Qt code on
// the read queue for every row.
using Level2FilterBlock = std::function<bool(const QVariant& row)>;

// The shared body of the list models over `acd::FilterSortSQLModel<Item, Row>`.
template <class Item, class Row>
class SQLListModel : public bridge::ACDItemModel {
public:
    using Core = acd::FilterSortSQLModel<Item, Row>;

    // An empty list of its own, not yet started; delivers on "main".
    SQLListModel() : SQLListModel(std::make_shared<Core>()) {}
    // `windowSize`: the window the maker started the list with (-1: all rows).
    explicit SQLListModel(std::shared_ptr<Core> core, qint64 windowSize = -1) : _imp(std::move(core)) {
        show(windowSize);
    }

    const std::shared_ptr<Core>& imp() const { return _imp; }

    // Starts the list. Empty texts pass as ""; the core list is given no
    // second-level filter (`level2Filter` is not used). A null handle leaves
    // the list without a database.
    void setup(const GemContext& context, const QString& filterCond, const QString& sortTerms,
               const QString& groupKey, qint64 windowSize = -1, BindBlock bind = {},
               const Level2FilterBlock& level2Filter = {}, bool block1stLoad = false) {
        (void)level2Filter;
        if (!_imp) return;
        _imp->setup(context.toCore(), toStd(filterCond), toStd(sortTerms), toStd(groupKey),
                    windowSize, wrapBind(std::move(bind)), {}, block1stLoad, nullptr, acd::ACDVariant(), true);
        show(windowSize);
    }
    void update(const QString& filterCond, bool filterExistingData, BindBlock bind = {}) {
        if (_imp) _imp->engine()->update(toStd(filterCond), filterExistingData, wrapBind(std::move(bind)));
    }
    void pause() {
        if (_imp) _imp->engine()->pause();
    }
    void resume() {
        if (_imp) _imp->engine()->resume(true);
    }
    // `count` 0: one window of the setup's size. `done` (may be empty) is
    // called once on the GUI thread with the number of rows added, 0 when
    // this model is released before the load ends (a caller waiting for the
    // load is answered either way).
    void loadMore(LoadMoreBlock done, qint64 count = 0) {
        if (!_imp) {
            if (done) done(0);
            return;
        }
        _imp->engine()->loadMore(answerOnce(std::move(done)), count);
    }

private:
    static typename acd::FilterSortSQLModelImp::BindFunction wrapBind(BindBlock bind) {
        if (!bind) return {};
        return [bind = std::move(bind)](const std::shared_ptr<gem::SQLQuery>& query) {
            GemSQLQuery handle(query);
            bind(handle);
        };
    }

    // The core answers on "main" (the GUI thread); a model gone by then
    // answers 0 instead of its count, once.
    std::function<void(uint64_t)> answerOnce(LoadMoreBlock done) {
        if (!done) return {};
        struct Once {
            QPointer<QObject> model;
            LoadMoreBlock done;
            bool answered = false;
            void answer(uint64_t added) {
                if (answered) return;
                answered = true;
                done(model.isNull() ? 0 : added);
            }
        };
        auto once = std::make_shared<Once>(Once{QPointer<QObject>(this), std::move(done)});
        QObject::connect(this, &QObject::destroyed, [once] { once->answer(0); });
        return [once](uint64_t added) { once->answer(added); };
    }

    void show(qint64 windowSize) {
        const std::shared_ptr<acd::Model> source = _imp;
        Paging paging;
        if (windowSize > 0) {
            paging.windowSize = windowSize;
            std::weak_ptr<Core> weak = _imp;
            paging.loadMore = [weak](std::function<void(uint64_t)> done) {
                if (auto core = weak.lock()) core->engine()->loadMore(std::move(done), 0);
            };
        }
        setSourceModel(source, std::move(paging));
    }

    std::shared_ptr<Core> _imp;
};

}  // namespace bridge
