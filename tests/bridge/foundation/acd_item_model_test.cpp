// The generic item model over list-framework models, under Qt's own model
// checker: every change of the source leaves the shown rows equal to the
// source's, in both layouts, across deltas, resets, source swaps and pages.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "acd/filter_sort_proxy_model.h"
#include "acd/manual_list_model.h"
#include "acd/values/iacd_kv.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/foundation/class_registry.h"
#include "tests/bridge/qt_test_app.h"

namespace {

using bridge::ACDItemModel;

class NamedRow final : public acd::IACDKV {
public:
    explicit NamedRow(std::string name) : name_(std::move(name)) {}
    acd::ACDVariant valueForKey(const std::string& key) const override {
        return key == "name" ? acd::ACDVariant(name_) : acd::ACDVariant();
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

}  // namespace
