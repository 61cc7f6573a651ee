// The generic item model over list-framework models, under Qt's own model
// checker: every change of the source leaves the shown rows equal to the
// source's, in both layouts, across deltas, resets, source swaps and pages.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSignalSpy>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "acd/filter_sort_proxy_model.h"
#include "acd/list_model_accessor.h"
#include "acd/manual_list_model.h"
#include "acd/values/iacd_kv.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/foundation/class_registry.h"
#include "tests/bridge/qt_test_app.h"

namespace {

using bridge::ACDItemModel;

// A row's name; its first letter is its group, and what comes before a
// '.' its sort key, which other rows may share.
class NamedRow final : public acd::IACDKV {
public:
    explicit NamedRow(std::string name) : name_(std::move(name)) {}
    acd::ACDVariant valueForKey(const std::string& key) const override {
        if (key == "name") return acd::ACDVariant(name_);
        if (key == "group") return acd::ACDVariant(name_.substr(0, 1));
        if (key == "key") return acd::ACDVariant(name_.substr(0, name_.find('.')));
        return acd::ACDVariant();
    }
    std::string className() const override { return "ItemModelTestRow"; }

private:
    std::string name_;
};

acd::ACDVariant row(const std::string& name) { return acd::ACDVariant(std::shared_ptr<acd::IACDKV>(std::make_shared<NamedRow>(name))); }

// Sections of named rows, changed by replacing the content with one delta.
class SectionedModel final : public acd::Model {
public:
    using Content = std::vector<std::pair<std::string, std::vector<std::string>>>;
    uint32_t numberOfSections() const override { return static_cast<uint32_t>(content_.size()); }
    uint32_t numberOfRowsInSection(uint32_t s) const override {
        return s < content_.size() ? static_cast<uint32_t>(content_[s].second.size()) : 0;
    }
    acd::ACDVariant objectAtACDIP(ACDIP ip) const override {
        const uint32_t s = sectionOfACDIP(ip);
        const uint32_t r = rowOfACDIP(ip);
        if (s >= content_.size() || r >= content_[s].second.size()) return {};
        return row(content_[s].second[r]);
    }
    acd::ACDVariant groupValueForSection(uint32_t s) const override {
        return s < content_.size() ? acd::ACDVariant(content_[s].first) : acd::ACDVariant();
    }
    void change(Content next, const IndexPathDelta& delta) {
        notifyChange(delta, [&] { content_ = std::move(next); });
    }
    void replace(Content next) {
        content_ = std::move(next);
        reset();
    }

private:
    Content content_;
};

std::string nameAt(const QAbstractItemModel& model, const QModelIndex& index) {
    return model.data(index, ACDItemModel::ObjectRole).toString().toStdString();
}

// The shown rows, as "section:name" (flat: "name"), next to the source's.
std::vector<std::string> shown(const ACDItemModel& model, ACDItemModel::Layout layout) {
    std::vector<std::string> out;
    if (layout == ACDItemModel::Layout::Flat) {
        for (int r = 0; r < model.rowCount(); ++r) out.push_back(nameAt(model, model.index(r, 0)));
        return out;
    }
    for (int s = 0; s < model.rowCount(); ++s) {
        const QModelIndex section = model.index(s, 0);
        const std::string group = model.data(section, Qt::DisplayRole).toString().toStdString();
        for (int r = 0; r < model.rowCount(section); ++r) out.push_back(group + ":" + nameAt(model, model.index(r, 0, section)));
    }
    return out;
}

std::vector<std::string> direct(const acd::Model& source, ACDItemModel::Layout layout) {
    std::vector<std::string> out;
    for (uint32_t s = 0; s < source.numberOfSections(); ++s) {
        for (uint32_t r = 0; r < source.numberOfRowsInSection(s); ++r) {
            const std::string name = source.objectAtACDIP(makeACDIP(s, r)).objectValue()->valueForKey("name").stringValue();
            out.push_back(layout == ACDItemModel::Layout::Flat ? name
                                                                : source.groupValueForSection(s).stringValue() + ":" + name);
        }
    }
    return out;
}

// How many rows have been wrapped for the view so far.
int wrapsMade = 0;

class BridgeItemModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        quenrak::test::qtApp();
        ACDVariantUiConvertor::registerClassWithName("ItemModelTestRow", [](const std::shared_ptr<acd::IACDKV>& object) {
            ++wrapsMade;
            return QVariant(QString::fromStdString(object->valueForKey("name").stringValue()));
        });
    }
};

TEST_F(BridgeItemModel, AFlatListFollowsInsertsRemovalsAndUpdates) {
    auto source = std::make_shared<acd::ManualListModel>();
    ACDItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSourceModel(source);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    const auto flat = ACDItemModel::Layout::Flat;

    const std::vector<std::function<void()>> steps{
        [&] { source->appendObjects({row("a"), row("b"), row("c"), row("d"), row("e")}); },  // the section arrives
        [&] { source->insertObjects({row("x"), row("y")}, {makeACDIP(0, 0), makeACDIP(0, 4)}); },
        [&] { source->removeObjects({makeACDIP(0, 1), makeACDIP(0, 2), makeACDIP(0, 6)}); },
        [&] { source->updateObjects({row("B"), row("D")}, {makeACDIP(0, 1), makeACDIP(0, 3)}); },
        [&] { source->removeObjects({makeACDIP(0, 0), makeACDIP(0, 1), makeACDIP(0, 2), makeACDIP(0, 3)}); },  // empties it
        [&] { source->appendObjects({row("z")}); },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i]();
        EXPECT_EQ(shown(model, flat), direct(*source, flat)) << "after step " << i;
    }
    // The two updated rows (1 and 3 by then) are announced once, as one span.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 3);
    EXPECT_EQ(resets.count(), 0);  // every change arrived as rows, none as a reset
}

// A listener that reads the rows as each insertion or removal is announced
// (a view keeping its selection does) sees the rows as they are, and what
// it read is not shown afterwards under another row.
TEST_F(BridgeItemModel, RowsReadWhileAChangeIsAnnouncedAreShownWhereTheyMoved) {
    {
        const auto layout = ACDItemModel::Layout::Flat;
        auto source = std::make_shared<acd::ManualListModel>();
        ACDItemModel model(layout);
        model.setSourceModel(source);
        const auto readAll = [&] { (void)shown(model, layout); };
        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, readAll);
        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, readAll);
        const std::vector<std::function<void()>> steps{
            [&] { source->appendObjects({row("a"), row("b"), row("c")}); },
            [&] { readAll(); },
            [&] { source->insertObjects({row("new")}, {makeACDIP(0, 0)}); },  // the sent mail at the top
            [&] { source->insertObjects({row("newer")}, {makeACDIP(0, 0)}); },
            [&] { source->insertObjects({row("x"), row("y")}, {makeACDIP(0, 2), makeACDIP(0, 5)}); },
            [&] { source->removeObjects({makeACDIP(0, 0), makeACDIP(0, 3)}); },
        };
        for (size_t i = 0; i < steps.size(); ++i) {
            steps[i]();
            EXPECT_EQ(shown(model, layout), direct(*source, layout)) << "after step " << i;
        }
    }
}

TEST_F(BridgeItemModel, UpdatesAreAnnouncedOnceForEachSectionTheyTouch) {
    struct Case {
        const char* name;
        ACDItemModel::Layout layout;
        std::vector<ACDIP> updated;
        // (section, first row, last row) per announcement; section -1: flat.
        std::vector<std::tuple<int, int, int>> announced;
    };
    const auto flat = ACDItemModel::Layout::Flat;
    const auto tree = ACDItemModel::Layout::Sections;
    const std::vector<Case> cases{
        {"flat, scattered rows of one section", flat, {makeACDIP(0, 0), makeACDIP(0, 2)}, {{-1, 0, 2}}},
        {"flat, rows of two sections", flat, {makeACDIP(0, 1), makeACDIP(1, 0)}, {{-1, 1, 1}, {-1, 3, 3}}},
        {"sections, rows of two sections", tree, {makeACDIP(0, 0), makeACDIP(0, 2), makeACDIP(1, 1)},
         {{0, 0, 2}, {1, 1, 1}}},
        {"sections, one row", tree, {makeACDIP(1, 0)}, {{1, 0, 0}}},
    };
    for (const Case& c : cases) {
        auto source = std::make_shared<SectionedModel>();
        source->replace({{"g", {"a", "b", "c"}}, {"h", {"d", "e"}}});
        ACDItemModel model(c.layout);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setSourceModel(source);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        IndexPathDelta delta;
        delta.updated = c.updated;
        source->change({{"g", {"A", "B", "C"}}, {"h", {"D", "E"}}}, delta);
        ASSERT_EQ(changed.count(), int(c.announced.size())) << c.name;
        for (size_t i = 0; i < c.announced.size(); ++i) {
            const auto [section, first, last] = c.announced[i];
            const QModelIndex from = changed[int(i)][0].value<QModelIndex>();
            const QModelIndex to = changed[int(i)][1].value<QModelIndex>();
            EXPECT_EQ(from.parent(), to.parent()) << c.name;
            EXPECT_EQ(from.parent().isValid() ? from.parent().row() : -1, section) << c.name;
            EXPECT_EQ(from.row(), first) << c.name;
            EXPECT_EQ(to.row(), last) << c.name;
        }
    }
}

TEST_F(BridgeItemModel, UpdatesAreAnnouncedAtTheRowsTheObjectsHaveAfterTheChange) {
    auto source = std::make_shared<SectionedModel>();
    source->replace({{"g", {"a", "b", "c"}}});
    ACDItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSourceModel(source);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // "a" goes, "x" arrives first and "c" changes: its old row 2 is row 2
    // again only by coincidence, so "b"'s update (old row 1) must land on 1.
    IndexPathDelta delta;
    delta.removed = {makeACDIP(0, 0)};
    delta.inserted = {makeACDIP(0, 0)};
    delta.updated = {makeACDIP(0, 1)};
    source->change({{"g", {"x", "B", "c"}}}, delta);
    EXPECT_EQ(shown(model, ACDItemModel::Layout::Flat), (std::vector<std::string>{"x", "B", "c"}));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
}

TEST_F(BridgeItemModel, SectionsAreATwoLevelTreeThroughSectionChanges) {
    auto source = std::make_shared<SectionedModel>();
    source->replace({{"inbox", {"a", "b"}}, {"sent", {"c"}}});
    ACDItemModel model(ACDItemModel::Layout::Sections);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSourceModel(source);
    const auto tree = ACDItemModel::Layout::Sections;
    EXPECT_EQ(shown(model, tree), direct(*source, tree));
    QPersistentModelIndex c = model.index(0, 0, model.index(1, 0));
    ASSERT_EQ(nameAt(model, c), "c");

    // A section arrives before "sent" with its rows listed or not.
    IndexPathDelta arrive;
    arrive.insertedSections = {1};
    source->change({{"inbox", {"a", "b"}}, {"drafts", {"d1", "d2"}}, {"sent", {"c"}}}, arrive);
    EXPECT_EQ(shown(model, tree), direct(*source, tree));
    EXPECT_EQ(nameAt(model, c), "c");  // the persistent index followed its row

    // The first section goes while a row of the last arrives and one of the
    // middle goes.
    IndexPathDelta mixed;
    mixed.removedSections = {0};
    mixed.removed = {makeACDIP(1, 0)};
    mixed.inserted = {makeACDIP(1, 0)};
    source->change({{"drafts", {"d2"}}, {"sent", {"c0", "c"}}}, mixed);
    EXPECT_EQ(shown(model, tree), direct(*source, tree));
    EXPECT_EQ(nameAt(model, c), "c");
    EXPECT_EQ(c.row(), 1);
}

// Up to 100 updated, 100 inserted and 150 of both together a change is
// shown as row operations; beyond that, or with delta updates off, as one
// layout change. Removals do not count. The delta callback hears each change.
TEST_F(BridgeItemModel, LargeChangesAndChangesWithDeltasOffAreOneLayoutChange) {
    struct Case {
        const char* what;
        uint32_t inserted;
        uint32_t updated;
        uint32_t removed;
        bool allowDelta;
        bool relaid;
    };
    const Case cases[] = {
        {"100 inserted", 100, 0, 0, true, false},
        {"101 inserted", 101, 0, 0, true, true},
        {"100 updated", 0, 100, 0, true, false},
        {"101 updated", 0, 101, 0, true, true},
        {"75 updated and 75 inserted", 75, 75, 0, true, false},
        {"76 updated and 75 inserted", 75, 76, 0, true, true},
        {"180 removed", 0, 0, 180, true, false},
        {"one insertion with deltas off", 1, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SectionedModel::Content before{{"g", {}}};
        for (int i = 0; i < 200; ++i) before[0].second.push_back("r" + std::to_string(i));
        auto source = std::make_shared<SectionedModel>();
        source->replace(before);
        ACDItemModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setSourceModel(source);
        model.setAllowDeltaUpdate(c.allowDelta);
        std::vector<size_t> heard;
        model.setDeltaCallback([&](const std::vector<ACDIP>& updated, const std::vector<ACDIP>& removed,
                                   const std::vector<ACDIP>& inserted) {
            heard = {updated.size(), removed.size(), inserted.size()};
        });
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy rowOperations(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);

        // The first rows are updated in place, the last ones removed, new
        // rows arrive at the top.
        IndexPathDelta delta;
        std::vector<std::string> after;
        for (uint32_t i = 0; i < c.inserted; ++i) {
            after.push_back("i" + std::to_string(i));
            delta.inserted.push_back(makeACDIP(0, i));
        }
        for (uint32_t i = 0; i < 200 - c.removed; ++i) {
            if (i < c.updated) {
                after.push_back("u" + std::to_string(i));
                delta.updated.push_back(makeACDIP(0, i));
            } else {
                after.push_back(before[0].second[i]);
            }
        }
        for (uint32_t i = 200 - c.removed; i < 200; ++i) delta.removed.push_back(makeACDIP(0, i));
        source->change({{"g", after}}, delta);

        EXPECT_EQ(shown(model, ACDItemModel::Layout::Flat), direct(*source, ACDItemModel::Layout::Flat));
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(layouts.count(), c.relaid ? 1 : 0);
        if (c.relaid) EXPECT_EQ(rowOperations.count() + removals.count(), 0);
        EXPECT_EQ(heard, (std::vector<size_t>{c.updated, c.removed, c.inserted}));
    }
}

// A change too large for row operations still leaves a view's selection
// and its current row on the objects they were on: the selection of a
// conversation survives a sync that brings 150 mails above it. Rows the
// change removes leave the selection.
TEST_F(BridgeItemModel, ALargeChangeKeepsTheSelectionOnItsObjects) {
    const auto flat = ACDItemModel::Layout::Flat;
    const auto tree = ACDItemModel::Layout::Sections;
    const auto names = [](const char* prefix, int count) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
        return out;
    };
    struct Case {
        const char* what;
        ACDItemModel::Layout layout;
        // The change, from sections {"g": r0..r199} (flat) or {"f": f0..f9,
        // "g": r0..r199} (sections); the rows selected are r30 and r31,
        // current r31, and in the flat case also r190.
        std::function<void(SectionedModel&)> change;
        std::vector<std::string> selectedAfter;
    };
    const auto updateFirst = [names](int count) {
        return [names, count](SectionedModel& source) {
            std::vector<std::string> after = names("r", 200);
            IndexPathDelta delta;
            for (int i = 0; i < count; ++i) {
                after[size_t(i)] = "r" + std::to_string(i);  // the same rows, changed in place
                delta.updated.push_back(makeACDIP(0, uint32_t(i)));
            }
            source.change({{"g", after}}, delta);
        };
    };
    const std::vector<Case> cases{
        {"101 rows updated", flat, updateFirst(101), {"r30", "r31", "r190"}},
        {"150 rows inserted above", flat,
         [names](SectionedModel& source) {
             std::vector<std::string> after = names("n", 150);
             for (const std::string& r : names("r", 200)) after.push_back(r);
             IndexPathDelta delta;
             for (uint32_t i = 0; i < 150; ++i) delta.inserted.push_back(makeACDIP(0, i));
             source.change({{"g", after}}, delta);
         },
         {"r30", "r31", "r190"}},
        {"150 inserted and the last rows removed", flat,
         [names](SectionedModel& source) {
             std::vector<std::string> after = names("n", 150);
             for (const std::string& r : names("r", 180)) after.push_back(r);
             IndexPathDelta delta;
             for (uint32_t i = 0; i < 150; ++i) delta.inserted.push_back(makeACDIP(0, i));
             for (uint32_t i = 180; i < 200; ++i) delta.removed.push_back(makeACDIP(0, i));
             source.change({{"g", after}}, delta);
         },
         {"r30", "r31"}},
        {"150 rows inserted into the section before", tree,
         [names](SectionedModel& source) {
             std::vector<std::string> before = names("n", 150);
             for (const std::string& f : names("f", 10)) before.push_back(f);
             IndexPathDelta delta;
             for (uint32_t i = 0; i < 150; ++i) delta.inserted.push_back(makeACDIP(0, i));
             source.change({{"f", before}, {"g", names("r", 200)}}, delta);
         },
         {"g:r30", "g:r31"}},
        {"a section of 150 rows arrives first", tree,
         [names](SectionedModel& source) {
             IndexPathDelta delta;
             delta.insertedSections = {0};
             for (uint32_t i = 0; i < 150; ++i) delta.inserted.push_back(makeACDIP(0, i));
             source.change({{"e", names("n", 150)}, {"f", names("f", 10)}, {"g", names("r", 200)}}, delta);
         },
         {"g:r30", "g:r31"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = std::make_shared<SectionedModel>();
        if (c.layout == flat) source->replace({{"g", names("r", 200)}});
        else source->replace({{"f", names("f", 10)}, {"g", names("r", 200)}});
        ACDItemModel model(c.layout);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setSourceModel(source);
        QItemSelectionModel selection(&model);
        const QModelIndex parent = c.layout == flat ? QModelIndex() : model.index(1, 0);
        selection.select(model.index(30, 0, parent), QItemSelectionModel::Select);
        if (c.layout == flat) selection.select(model.index(190, 0, parent), QItemSelectionModel::Select);
        selection.setCurrentIndex(model.index(31, 0, parent), QItemSelectionModel::Select);
        QSignalSpy selectionChanges(&selection, &QItemSelectionModel::selectionChanged);

        c.change(*source);

        ASSERT_EQ(shown(model, c.layout), direct(*source, c.layout));
        std::vector<std::string> selected;
        for (const QModelIndex& index : selection.selectedIndexes()) {
            const std::string name = nameAt(model, index);
            selected.push_back(c.layout == flat ? name : model.data(index.parent()).toString().toStdString() + ":" + name);
        }
        std::vector<std::string> expected = c.selectedAfter;
        std::sort(selected.begin(), selected.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(selected, expected);
        EXPECT_EQ(nameAt(model, selection.currentIndex()), "r31");
        // Nothing was chosen anew: a list opening what is selected hears nothing.
        EXPECT_EQ(selectionChanges.count(), 0);
    }
}

// Rows that a sorted list moves (a conversation that gets a new mail goes to
// the top) are named as updated before the change and as removed and
// inserted after it: one row or 150, the list shows them moved, with no
// reset, and the selection stays on its row.
TEST_F(BridgeItemModel, RowsASortedListMovesAreShownMovedAndTheSelectionStays) {
    const auto key = [](char prefix, int i) {
        char name[8];
        std::snprintf(name, sizeof name, "%c%03d", prefix, i);
        return std::string(name);
    };
    for (const int moving : {1, 150}) {
        SCOPED_TRACE(moving);
        auto source = std::make_shared<acd::ManualListModel>();
        std::vector<acd::ACDVariant> rows;
        for (int i = 0; i < 200; ++i) rows.push_back(row(key('k', i)));
        source->appendObjects(rows);
        auto sorted = acd::FilterSortProxyModel::create(source);
        ASSERT_TRUE(sorted->setSortTerms("name:1"));
        sorted->reset();
        ACDItemModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setSourceModel(sorted);
        QItemSelectionModel selection(&model);
        selection.setCurrentIndex(model.index(30, 0), QItemSelectionModel::ClearAndSelect);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        // The last rows are renamed to sort first.
        std::vector<acd::ACDVariant> renamed;
        std::vector<ACDIP> at;
        for (int i = 0; i < moving; ++i) {
            renamed.push_back(row(key('a', i)));
            at.push_back(makeACDIP(0, uint32_t(200 - moving + i)));
        }
        source->updateObjects(renamed, at);

        EXPECT_EQ(shown(model, ACDItemModel::Layout::Flat), direct(*sorted, ACDItemModel::Layout::Flat));
        EXPECT_EQ(nameAt(model, model.index(0, 0)), "a000");
        EXPECT_EQ(resets.count(), 0);
        ASSERT_EQ(selection.selectedIndexes().size(), 1);
        EXPECT_EQ(nameAt(model, selection.selectedIndexes().front()), "k030");
        EXPECT_EQ(selection.currentIndex().row(), 30 + moving);
    }
}

TEST_F(BridgeItemModel, ResetsSwapsAndDeltasThatDoNotAddUpAreModelResets) {
    auto first = std::make_shared<SectionedModel>();
    first->replace({{"g", {"a", "b"}}});
    ACDItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setSourceModel(first);
    first->replace({{"g", {"c", "d", "e"}}});
    EXPECT_EQ(shown(model, ACDItemModel::Layout::Flat), (std::vector<std::string>{"c", "d", "e"}));
    // A delta that claims one insertion while three rows arrived.
    IndexPathDelta wrong;
    wrong.inserted = {makeACDIP(0, 0)};
    first->change({{"g", {"1", "2", "3", "c", "d", "e"}}}, wrong);
    EXPECT_EQ(shown(model, ACDItemModel::Layout::Flat), direct(*first, ACDItemModel::Layout::Flat));
    // The same for a change too large for row operations, with a row kept
    // by a view: the layout change under way ends, then the reset.
    QPersistentModelIndex kept = model.index(4, 0);
    IndexPathDelta wrongAndLarge;
    std::vector<std::string> many;
    for (uint32_t i = 0; i < 120; ++i) many.push_back("m" + std::to_string(i));
    for (uint32_t i = 0; i < 101; ++i) wrongAndLarge.inserted.push_back(makeACDIP(0, i));
    first->change({{"g", many}}, wrongAndLarge);
    EXPECT_EQ(shown(model, ACDItemModel::Layout::Flat), direct(*first, ACDItemModel::Layout::Flat));
    EXPECT_FALSE(kept.isValid());

    auto second = std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{row("only")});
    model.setSourceModel(second);
    EXPECT_EQ(shown(model, ACDItemModel::Layout::Flat), (std::vector<std::string>{"only"}));
    EXPECT_EQ(resets.count(), 5);
    // The old source no longer reaches the model.
    first->replace({{"g", {"gone"}}});
    EXPECT_EQ(shown(model, ACDItemModel::Layout::Flat), (std::vector<std::string>{"only"}));
    model.setSourceModel(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(BridgeItemModel, FetchMoreLoadsAWindowWhileTheLastLoadFilledOne) {
    // A source of 7 rows shown 3 at a time.
    auto source = std::make_shared<acd::ManualListModel>();
    int available = 7;
    int loads = 0;
    source->appendObjects({row("0"), row("1"), row("2")});
    ACDItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ACDItemModel::Paging paging;
    paging.windowSize = 3;
    paging.loadMore = [&](std::function<void(uint64_t)> done) {
        ++loads;
        const int have = static_cast<int>(source->numberOfObjects());
        std::vector<acd::ACDVariant> more;
        for (int i = have; i < std::min(available, have + 3); ++i) more.push_back(row(std::to_string(i)));
        source->appendObjects(more);
        done(more.size());
    };
    model.setSourceModel(source, paging);
    quenrak::test::drainQt();  // Qt's model checker fetches once itself
    std::vector<int> counts{model.rowCount()};
    while (model.canFetchMore(QModelIndex())) {
        model.fetchMore(QModelIndex());
        EXPECT_FALSE(model.canFetchMore(QModelIndex()));  // one load at a time
        quenrak::test::drainQt();
        counts.push_back(model.rowCount());
    }
    EXPECT_EQ(counts, (std::vector<int>{6, 7}));  // a window, then what was left
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(shown(model, ACDItemModel::Layout::Flat), direct(*source, ACDItemModel::Layout::Flat));

    // A first window that was not filled offers nothing to fetch.
    ACDItemModel small;
    auto few = std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{row("a")});
    small.setSourceModel(few, paging);
    EXPECT_FALSE(small.canFetchMore(QModelIndex()));
}

// A view lays out every row after each change of a long list: rows that
// stay are not wrapped again, only the ones a change updates or inserts,
// and each row still shows its own object afterwards.
TEST_F(BridgeItemModel, AChangeWrapsAgainOnlyTheRowsItUpdatesOrInserts) {
    for (const auto layout : {ACDItemModel::Layout::Flat, ACDItemModel::Layout::Sections}) {
        SCOPED_TRACE(layout == ACDItemModel::Layout::Flat ? "flat" : "sections");
        auto source = std::make_shared<SectionedModel>();
        ACDItemModel model(layout);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setSourceModel(source);
        source->replace({{"today", {"a", "b", "c", "d"}}, {"older", {"e", "f"}}});
        (void)shown(model, layout);
        struct Step {
            SectionedModel::Content next;
            IndexPathDelta delta;
            int wraps;  // rows wrapped when every row is read again
        };
        const std::vector<Step> steps{
            {{{"today", {"a", "B", "c", "d"}}, {"older", {"e", "F"}}},
             IndexPathDelta{.updated = {makeACDIP(0, 1), makeACDIP(1, 1)}}, 2},
            {{{"today", {"x", "a", "B", "c", "d"}}, {"older", {"e", "F", "y"}}},
             IndexPathDelta{.inserted = {makeACDIP(0, 0), makeACDIP(1, 2)}}, 2},
            {{{"today", {"x", "B", "d"}}, {"older", {"e", "F", "y"}}},
             IndexPathDelta{.removed = {makeACDIP(0, 1), makeACDIP(0, 3)}}, 0},
            // Moved by removals and insertions around it, and updated: "d"
            // was row 2 before the change and is row 0 after it.
            {{{"today", {"D", "z"}}, {"older", {"w", "e", "F", "y"}}},
             IndexPathDelta{.updated = {makeACDIP(0, 2)},
                            .removed = {makeACDIP(0, 0), makeACDIP(0, 1)},
                            .inserted = {makeACDIP(0, 1), makeACDIP(1, 0)}},
             3},
            {{{"older", {"w", "e", "F", "y"}}}, IndexPathDelta{.removedSections = {0}}, 0},
        };
        for (size_t i = 0; i < steps.size(); ++i) {
            const int before = wrapsMade;
            source->change(steps[i].next, steps[i].delta);
            EXPECT_EQ(shown(model, layout), direct(*source, layout)) << "after step " << i;
            EXPECT_EQ(wrapsMade - before, steps[i].wraps) << "after step " << i;
        }
        // A reset wraps every row again.
        const int before = wrapsMade;
        source->replace({{"older", {"w", "e"}}});
        EXPECT_EQ(shown(model, layout), direct(*source, layout));
        EXPECT_EQ(wrapsMade - before, 2);
    }
}

// A screen may let go of a list in answer to the list's announcement that a
// step of a change is done (the contact page drops its watch of a contact
// once the contact's row has gone): the rest of the change is dropped and
// nothing reads the deleted model, whose source goes on changing unheard.
TEST_F(BridgeItemModel, AListenerMayDeleteTheModelOnceAStepOfAChangeIsAnnounced) {
    enum class On { RowsRemoved, RowsInserted, LayoutChanged, DataChanged, DeltaCallback };
    const auto flat = ACDItemModel::Layout::Flat;
    const auto tree = ACDItemModel::Layout::Sections;
    const auto names = [](const char* prefix, int count) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
        return out;
    };
    // A source shown in the model and the change of it that follows; the
    // change is made again on a source no longer shown.
    using Change = std::function<void()>;
    using SetUp = std::function<Change(ACDItemModel& model)>;
    const auto sectioned = [](SectionedModel::Content before, SectionedModel::Content after, IndexPathDelta delta) {
        return SetUp([=](ACDItemModel& model) {
            auto source = std::make_shared<SectionedModel>();
            source->replace(before);
            model.setSourceModel(source);
            return Change([=] {
                source->change(after, delta);
                source->replace(before);
            });
        });
    };
    const auto updatedRows = [](int count) {
        IndexPathDelta delta;
        for (int i = 0; i < count; ++i) delta.updated.push_back(makeACDIP(0, uint32_t(i)));
        return delta;
    };
    struct Case {
        const char* what;
        ACDItemModel::Layout layout;
        On on;
        SetUp setUp;
    };
    const std::vector<Case> cases{
        {"the only row goes (a watch of one row)", flat, On::RowsRemoved,
         sectioned({{"g", {"a"}}}, {}, IndexPathDelta{.removed = {makeACDIP(0, 0)}})},
        {"rows go in two runs", tree, On::RowsRemoved,
         sectioned({{"g", {"a", "b", "c", "d"}}}, {{"g", {"b", "d"}}},
                   IndexPathDelta{.removed = {makeACDIP(0, 0), makeACDIP(0, 2)}})},
        {"a row goes, then a section", tree, On::RowsRemoved,
         sectioned({{"f", {"a"}}, {"g", {"b", "c"}}}, {{"g", {"c"}}},
                   IndexPathDelta{.removed = {makeACDIP(1, 0)}, .removedSections = {0}})},
        {"a flat list's section goes with its rows", flat, On::RowsRemoved,
         sectioned({{"f", {"a"}}, {"g", {"b"}}}, {{"g", {"b"}}}, IndexPathDelta{.removedSections = {0}})},
        {"rows arrive in two runs", flat, On::RowsInserted,
         sectioned({{"g", {"a", "b"}}}, {{"g", {"x", "a", "y", "b"}}},
                   IndexPathDelta{.inserted = {makeACDIP(0, 0), makeACDIP(0, 2)}})},
        {"a section arrives with its rows", tree, On::RowsInserted,
         sectioned({{"g", {"a"}}}, {{"f", {"x", "y"}}, {"g", {"a"}}},
                   IndexPathDelta{.inserted = {makeACDIP(0, 0), makeACDIP(0, 1)}, .insertedSections = {0}})},
        {"rows of two sections change", tree, On::DataChanged,
         sectioned({{"f", {"a"}}, {"g", {"b"}}}, {{"f", {"A"}}, {"g", {"B"}}},
                   IndexPathDelta{.updated = {makeACDIP(0, 0), makeACDIP(1, 0)}})},
        {"a change too large for row operations", flat, On::LayoutChanged,
         sectioned({{"g", names("r", 120)}}, {{"g", names("u", 120)}}, updatedRows(120))},
        {"the delta callback hears a removal", flat, On::DeltaCallback,
         sectioned({{"g", {"a", "b"}}}, {{"g", {"b"}}}, IndexPathDelta{.removed = {makeACDIP(0, 0)}})},
        {"a row a sorted list moves leaves its place", flat, On::RowsRemoved, [](ACDItemModel& model) {
             auto source = std::make_shared<acd::ManualListModel>(
                 std::vector<acd::ACDVariant>{row("a"), row("b"), row("c")});
             auto sorted = acd::FilterSortProxyModel::create(source);
             sorted->setSortTerms("name:1");
             sorted->reset();
             model.setSourceModel(sorted);
             return Change([source, sorted] {
                 source->updateObjects({row("z")}, {makeACDIP(0, 0)});
                 source->updateObjects({row("a")}, {makeACDIP(0, 0)});
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<ACDItemModel> model = new ACDItemModel(c.layout);
        const Change change = c.setUp(*model);
        int heard = 0;
        const auto letGo = [&model, &heard] {
            ++heard;
            delete model.data();
        };
        switch (c.on) {
        case On::RowsRemoved: QObject::connect(model, &QAbstractItemModel::rowsRemoved, letGo); break;
        case On::RowsInserted: QObject::connect(model, &QAbstractItemModel::rowsInserted, letGo); break;
        case On::LayoutChanged: QObject::connect(model, &QAbstractItemModel::layoutChanged, letGo); break;
        case On::DataChanged: QObject::connect(model, &QAbstractItemModel::dataChanged, letGo); break;
        case On::DeltaCallback:
            model->setDeltaCallback(
                [&](const std::vector<ACDIP>&, const std::vector<ACDIP>&, const std::vector<ACDIP>&) { letGo(); });
            break;
        }
        change();
        EXPECT_TRUE(model.isNull());
        EXPECT_EQ(heard, 1);
        delete model.data();
    }
}

// A live list as a screen shows it: the rows of a window, a filter-sort
// proxy ordering them by a key that rows may share and cutting them into
// sections by first letter, and both layouts of the item model over the proxy, each under
// Qt's model checker, with a selection, indexes kept on rows and sections
// (a tree view keeps its open sections so), and a listener that reads the
// selected rows as each change is announced (a list keeping its selection
// does).
class ShownLiveList {
public:
    struct View {
        using Mode = QAbstractItemModelTester::FailureReportingMode;
        explicit View(ACDItemModel::Layout shown)
            : layout(shown), model(shown), tester(&model, Mode::Fatal), selection(&model) {}
        const ACDItemModel::Layout layout;
        ACDItemModel model;
        QAbstractItemModelTester tester;
        QItemSelectionModel selection;
        // Each kept index and what it showed: a row's serial, or a
        // section's letter.
        std::vector<std::pair<QPersistentModelIndex, std::string>> kept;
    };

    ShownLiveList() : source(std::make_shared<acd::ListModelAccessor>()) {
        proxy = acd::FilterSortProxyModel::create(source);
        // Rows that tie keep the window's order.
        proxy->setSortTerms("key:1");
        proxy->setGroupKey("group:1");
        proxy->reset();
        for (const auto layout : {ACDItemModel::Layout::Flat, ACDItemModel::Layout::Sections}) {
            views.push_back(std::make_unique<View>(layout));
            View& view = *views.back();
            view.model.setSourceModel(proxy);
            const auto readSelected = [&view] {
                for (const QModelIndex& at : view.selection.selectedIndexes()) (void)nameAt(view.model, at);
                (void)nameAt(view.model, view.selection.currentIndex());
            };
            QObject::connect(&view.model, &QAbstractItemModel::rowsAboutToBeRemoved, readSelected);
            QObject::connect(&view.model, &QAbstractItemModel::rowsAboutToBeInserted, readSelected);
            QObject::connect(&view.model, &QAbstractItemModel::layoutAboutToBeChanged, readSelected);
            QObject::connect(&view.model, &QAbstractItemModel::layoutChanged, [this] { ++layoutChanges; });
        }
    }

    // The serial a row's name ends in ("c.17": 17).
    static std::string serialOf(const std::string& name) { return name.substr(name.find('.') + 1); }

    // Selects, makes current and keeps a few rows (and sections) of each view.
    void chooseRows(std::mt19937& random) {
        for (const auto& view : views) {
            view->kept.clear();
            view->selection.clear();
            std::vector<QModelIndex> rows;
            for (int s = 0; s < view->model.rowCount(); ++s) {
                const QModelIndex top = view->model.index(s, 0);
                if (view->layout == ACDItemModel::Layout::Flat) {
                    rows.push_back(top);
                    continue;
                }
                if (random() % 3 == 0) view->kept.emplace_back(top, view->model.data(top).toString().toStdString());
                for (int r = 0; r < view->model.rowCount(top); ++r) rows.push_back(view->model.index(r, 0, top));
            }
            if (rows.empty()) continue;
            for (int i = 0; i < 4; ++i) {
                const QModelIndex at = rows[random() % rows.size()];
                view->kept.emplace_back(at, serialOf(nameAt(view->model, at)));
                view->selection.select(at, QItemSelectionModel::Select);
            }
            view->selection.setCurrentIndex(rows[random() % rows.size()], QItemSelectionModel::Select);
        }
    }

    // Every view shows the proxy's rows, and every index still valid is on
    // what it was on.
    void expectShownAsTheSource(const std::string& step) const {
        ASSERT_TRUE(proxy->rebuildIndexAndCompare()) << step;
        for (const auto& view : views) {
            const ACDItemModel::Layout layout = view->layout;
            ASSERT_EQ(shown(view->model, layout), direct(*proxy, layout)) << step;
            for (const auto& [index, what] : view->kept) {
                if (!index.isValid()) continue;
                const bool sectionRow = layout == ACDItemModel::Layout::Sections && !index.parent().isValid();
                const std::string now = sectionRow ? view->model.data(index).toString().toStdString()
                                                   : serialOf(nameAt(view->model, index));
                EXPECT_EQ(now, what) << step;
            }
            for (const QModelIndex& at : view->selection.selectedIndexes()) {
                EXPECT_TRUE(at.isValid() && at.model() == &view->model) << step;
                EXPECT_FALSE(nameAt(view->model, at).empty()) << step;
            }
        }
    }

    std::shared_ptr<acd::ListModelAccessor> source;
    std::shared_ptr<acd::FilterSortProxyModel> proxy;
    std::vector<std::unique_ptr<View>> views;
    int layoutChanges = 0;
};

// One random change of a live list's window: rows removed, renamed (which
// may move them, within their section or to another one), replaced with
// the same name, and inserted, as the window's delta (old places for the
// updated and removed rows, new places for the inserted ones).
struct WindowChange {
    IndexPathDelta delta;
    std::vector<acd::ACDVariant> updated;
    std::vector<acd::ACDVariant> inserted;
};

// With `updatedAndRemoved` some removed rows are named as updated too (a
// row read again that also left the window), which the proxy cannot follow
// row by row.
WindowChange randomWindowChange(const std::vector<std::string>& names, std::mt19937& random, int& serial,
                                double removeShare, double updateShare, size_t insertions,
                                bool updatedAndRemoved = false) {
    static const std::string letters = "abcdef";
    const auto newName = [&](const std::string& keepSerial) {
        std::string name;
        name += letters[random() % letters.size()];
        name += letters[random() % letters.size()];
        return name + "." + (keepSerial.empty() ? std::to_string(serial++) : keepSerial);
    };
    WindowChange change;
    std::uniform_real_distribution<double> share(0, 1);
    size_t stay = 0;
    for (uint32_t i = 0; i < names.size(); ++i) {
        const double roll = share(random);
        if (roll < removeShare) {
            change.delta.removed.push_back(makeACDIP(0, i));
            if (updatedAndRemoved && random() % 2 == 0) {
                change.delta.updated.push_back(makeACDIP(0, i));
                change.updated.push_back(row(names[i]));
            }
            continue;
        }
        ++stay;
        if (roll < removeShare + updateShare) {
            change.delta.updated.push_back(makeACDIP(0, i));
            // Most updates rename; some leave the name (and the place) as it was.
            const bool rename = random() % 4 != 0;
            change.updated.push_back(row(rename ? newName(ShownLiveList::serialOf(names[i])) : names[i]));
        }
    }
    std::vector<uint32_t> places(stay + insertions);
    for (uint32_t i = 0; i < places.size(); ++i) places[i] = i;
    std::shuffle(places.begin(), places.end(), random);
    places.resize(insertions);
    std::sort(places.begin(), places.end());
    for (uint32_t place : places) {
        change.delta.inserted.push_back(makeACDIP(0, place));
        change.inserted.push_back(row(newName("")));
    }
    return change;
}

// Random sequences of small and large changes, filters and resets of a
// sorted, sectioned live list: after each step both layouts show the
// proxy's rows, Qt's checker finds nothing, and the selection and the kept
// indexes are on the rows they were on, or gone; a third model over the
// list, deleted by a listener partway through a change, leaves no trace.
TEST_F(BridgeItemModel, RandomChangesOfASortedSectionedListKeepEveryViewEqualToTheSource) {
    int layoutChanges = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        int serial = 0;
        ShownLiveList list;
        for (int step = 0; step < 20; ++step) {
            const std::string name = "step " + std::to_string(step);
            list.chooseRows(random);
            // A screen's watch of the list, let go of as soon as it hears
            // that a step of the change is done.
            QPointer<ACDItemModel> watch =
                new ACDItemModel(random() % 2 ? ACDItemModel::Layout::Flat : ACDItemModel::Layout::Sections);
            watch->setSourceModel(list.proxy);
            const auto letGo = [&watch] { delete watch.data(); };
            switch (random() % 4) {
            case 0: QObject::connect(watch, &QAbstractItemModel::rowsRemoved, letGo); break;
            case 1: QObject::connect(watch, &QAbstractItemModel::rowsInserted, letGo); break;
            case 2: QObject::connect(watch, &QAbstractItemModel::layoutChanged, letGo); break;
            default: QObject::connect(watch, &QAbstractItemModel::dataChanged, letGo); break;
            }
            std::vector<std::string> names;
            for (const acd::ACDVariant& object : list.source->objects()) {
                names.push_back(object.objectValue()->valueForKey("name").stringValue());
            }
            const uint32_t kind = random() % 20;
            if (kind == 0) {
                // A filter that hides the rows with a given second letter,
                // or none.
                const char hidden = "abcdef"[random() % 6];
                const bool none = random() % 3 == 0;
                list.proxy->updateFilterFunc(
                    [hidden, none](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& object) {
                        return none || object.objectValue()->valueForKey("name").stringValue()[1] != hidden;
                    });
            } else if (kind == 1) {
                // The window read again from scratch.
                WindowChange fresh = randomWindowChange({}, random, serial, 0, 0, random() % 40);
                list.source->setObjects(fresh.inserted);
            } else {
                double removeShare = 0.1;
                double updateShare = 0.1;
                size_t insertions = random() % 6;
                if (kind < 5) {
                    // Too large for row operations: most rows updated, or a
                    // long list of rows arriving.
                    updateShare = 0.9;
                    removeShare = 0.05;
                    insertions = random() % 2 ? 0 : 120;
                } else if (kind < 8) {
                    removeShare = 0.4;
                    updateShare = 0;
                    insertions = 0;
                } else if (kind < 10) {
                    insertions = 40 + random() % 80;
                }
                if (names.size() < 120 && kind < 5) insertions = 130;
                WindowChange change =
                    randomWindowChange(names, random, serial, removeShare, updateShare, insertions, kind == 10);
                ASSERT_TRUE(list.source->applyChange(change.delta, change.updated, change.inserted)) << name;
            }
            delete watch.data();
            list.expectShownAsTheSource(name);
            if (HasFatalFailure()) return;
        }
        layoutChanges += list.layoutChanges;
    }
    // The sequences reach changes too large for row operations.
    EXPECT_GT(layoutChanges, 10);
}

}  // namespace
