#include "bridge/foundation/acd_item_model.h"

#include <QPointer>
#include <algorithm>
#include <map>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/foundation/deliver.h"

namespace bridge {

class ACDItemModel::Observer final : public acd::ModelDelegate {
public:
    explicit Observer(ACDItemModel* owner) : owner_(owner) {}
    void detach() { owner_ = nullptr; }

    void acdModelWillChangeWithDelta(acd::Model*, const IndexPathDelta& delta) override {
        if (owner_) owner_->willChange(delta);
    }
    void acdModelDidChangeWithDelta(acd::Model*, const IndexPathDelta& delta) override {
        if (owner_) owner_->didChange(delta);
    }
    void acdModelWillReset(acd::Model*) override {
        if (owner_) owner_->willReset();
    }
    void acdModelReset(acd::Model*) override {
        if (owner_) owner_->didReset();
    }

private:
    ACDItemModel* owner_;
};

namespace {

// Consecutive rows of one section, as [first, last].
struct RowRun {
    uint32_t section;
    uint32_t first;
    uint32_t last;
};

std::vector<RowRun> runsOf(std::vector<ACDIP> ips) {
    std::sort(ips.begin(), ips.end());
    ips.erase(std::unique(ips.begin(), ips.end()), ips.end());
    std::vector<RowRun> runs;
    for (ACDIP ip : ips) {
        const uint32_t section = sectionOfACDIP(ip);
        const uint32_t row = rowOfACDIP(ip);
        if (!runs.empty() && runs.back().section == section && runs.back().last + 1 == row) {
            runs.back().last = row;
        } else {
            runs.push_back({section, row, row});
        }
    }
    return runs;
}

}  // namespace

ACDItemModel::ACDItemModel(Layout layout, QObject* parent) : QAbstractItemModel(parent), layout_(layout) {}

ACDItemModel::~ACDItemModel() {
    if (observer_) {
        observer_->detach();
        if (source_) source_->removeDelegate(observer_);
    }
}

void ACDItemModel::setSourceModel(std::shared_ptr<acd::Model> source) { setSourceModel(std::move(source), Paging()); }

void ACDItemModel::setSourceModel(std::shared_ptr<acd::Model> source, Paging paging) {
    // A large change of the old source still under way ends in this reset.
    if (!abandonRelayout()) return;
    beginResetModel();
    if (observer_) {
        observer_->detach();
        if (source_) source_->removeDelegate(observer_);
        observer_.reset();
    }
    source_ = std::move(source);
    paging_ = std::move(paging);
    moreMayExist_ = false;
    loading_ = false;
    fetched_ = false;
    if (source_) {
        observer_ = std::make_shared<Observer>(this);
        source_->addDelegate(observer_);
    }
    rebuildShadow();
    endResetModel();
}

void ACDItemModel::rebuildShadow() {
    shadow_.clear();
    if (!source_) return;
    const uint32_t sections = source_->numberOfSections();
    shadow_.reserve(sections);
    for (uint32_t s = 0; s < sections; ++s) {
        Section section = newSection();
        section.sourceSection = s;
        const uint32_t rows = source_->numberOfRowsInSection(s);
        section.rows.reserve(rows);
        for (uint32_t r = 0; r < rows; ++r) section.rows.push_back(makeACDIP(s, r));
        shadow_.push_back(std::move(section));
    }
}

ACDItemModel::Section ACDItemModel::newSection() {
    Section section;
    section.id = nextSectionId_++;
    return section;
}

int ACDItemModel::sectionPosition(quintptr id) const {
    for (size_t s = 0; s < shadow_.size(); ++s) {
        if (shadow_[s].id == id) return static_cast<int>(s);
    }
    return -1;
}

bool ACDItemModel::shadowMatchesSource() const {
    const uint32_t sections = source_ ? source_->numberOfSections() : 0;
    if (shadow_.size() != sections) return false;
    for (uint32_t s = 0; s < sections; ++s) {
        if (shadow_[s].rows.size() != source_->numberOfRowsInSection(s)) return false;
    }
    return true;
}

int ACDItemModel::flatRow(size_t section, size_t row) const {
    size_t offset = 0;
    for (size_t s = 0; s < section && s < shadow_.size(); ++s) offset += shadow_[s].rows.size();
    return static_cast<int>(offset + row);
}

// The wrappers kept for a section's rows move with its rows: a listener of
// the announcement before a change (a view keeping its selection) may ask
// for rows, and a wrapper left at its old place would show that row's
// object under a neighbour's index.
void ACDItemModel::removeShownRows(size_t section, size_t first, size_t last) {
    Section& shown = shadow_[section];
    std::vector<ACDIP>& rows = shown.rows;
    if (relayout_) {
        // Inside a layout change nothing is announced row by row.
    } else if (layout_ == Layout::Flat) {
        beginRemoveRows(QModelIndex(), flatRow(section, first), flatRow(section, last));
    } else {
        beginRemoveRows(index(static_cast<int>(section), 0), static_cast<int>(first), static_cast<int>(last));
    }
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    if (first < shown.wrappers.size()) {
        const size_t end = std::min(last + 1, shown.wrappers.size());
        shown.wrappers.erase(shown.wrappers.begin() + static_cast<std::ptrdiff_t>(first),
                             shown.wrappers.begin() + static_cast<std::ptrdiff_t>(end));
        shown.wrapped.erase(shown.wrapped.begin() + static_cast<std::ptrdiff_t>(first),
                            shown.wrapped.begin() + static_cast<std::ptrdiff_t>(end));
    }
    if (!relayout_) endRemoveRows();
}

void ACDItemModel::insertShownRows(size_t section, size_t first, size_t last, const std::vector<ACDIP>& ips) {
    Section& shown = shadow_[section];
    std::vector<ACDIP>& rows = shown.rows;
    if (relayout_) {
        // Inside a layout change nothing is announced row by row.
    } else if (layout_ == Layout::Flat) {
        beginInsertRows(QModelIndex(), flatRow(section, first), flatRow(section, last));
    } else {
        beginInsertRows(index(static_cast<int>(section), 0), static_cast<int>(first), static_cast<int>(last));
    }
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(first), ips.begin(), ips.end());
    if (first <= shown.wrappers.size() && !shown.wrappers.empty()) {
        shown.wrappers.insert(shown.wrappers.begin() + static_cast<std::ptrdiff_t>(first), ips.size(), QVariant());
        shown.wrapped.insert(shown.wrapped.begin() + static_cast<std::ptrdiff_t>(first), ips.size(), false);
    }
    if (!relayout_) endInsertRows();
}

void ACDItemModel::willChange(const IndexPathDelta& delta) {
    const size_t updated = delta.updated.size();
    const size_t inserted = delta.inserted.size();
    if (!allowDeltaUpdate_ || updated > kMaxDeltaUpdated || inserted > kMaxDeltaInserted ||
        updated + inserted > kMaxDeltaUpdatedAndInserted) {
        // Too much for row operations (or none wanted): the rows change
        // unannounced inside one layout change. A view lays out every row
        // once, as after a reset, but the indexes it keeps (its selection,
        // its current row) follow their objects, which a reset would drop.
        relayout_ = true;
        const QPointer<ACDItemModel> self(this);
        emit layoutAboutToBeChanged();
        if (!self) return;
        // Asked after the announcement: listeners keep what they need
        // (a selection model its selected rows) as it is made.
        followedIndexes_ = persistentIndexList();
        followed_.clear();
        followed_.reserve(static_cast<size_t>(followedIndexes_.size()));
        for (const QModelIndex& kept : followedIndexes_) {
            Followed follow;
            size_t section = 0;
            size_t row = 0;
            if (layout_ == Layout::Sections && kept.internalId() == 0) {
                follow.sectionRow = true;
                if (static_cast<size_t>(kept.row()) < shadow_.size()) follow.sectionId = shadow_[kept.row()].id;
            } else if (locate(kept, section, row)) {
                follow.row = shadow_[section].rows[row];
                follow.shown = true;
            }
            followed_.push_back(follow);
        }
    }
    removeFromShadow(delta);
    // The shadow now holds the old index paths of the rows that stay; the
    // source changes next, and nothing reads in between.
}

// The shadow's sections and rows still carry the index paths they had
// before the change: what the delta lists and is still shown goes. Rows
// first (inside the sections that stay), then whole sections, each from the
// end, so that every announced position is still the one shown.
bool ACDItemModel::removeFromShadow(const IndexPathDelta& delta) {
    const QPointer<ACDItemModel> self(this);
    std::map<uint32_t, size_t> positionOf;  // a section's number before the change: its place
    for (size_t k = 0; k < shadow_.size(); ++k) positionOf[shadow_[k].sourceSection] = k;
    std::vector<bool> sectionGoes(shadow_.size(), false);
    for (uint32_t s : delta.removedSections) {
        if (auto at = positionOf.find(s); at != positionOf.end()) sectionGoes[at->second] = true;
    }
    // As (place of the section, place of the row) in the shadow.
    std::vector<ACDIP> places;
    places.reserve(delta.removed.size());
    for (ACDIP ip : delta.removed) {
        const auto at = positionOf.find(sectionOfACDIP(ip));
        if (at == positionOf.end() || sectionGoes[at->second]) continue;
        const std::vector<ACDIP>& rows = shadow_[at->second].rows;
        const auto found = std::lower_bound(rows.begin(), rows.end(), ip);
        if (found == rows.end() || *found != ip) continue;
        places.push_back(makeACDIP(static_cast<uint32_t>(at->second), static_cast<uint32_t>(found - rows.begin())));
    }
    const std::vector<RowRun> runs = runsOf(std::move(places));
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        removeShownRows(run->section, run->first, run->last);
        if (!self) return false;
    }
    for (size_t s = shadow_.size(); s-- > 0;) {
        if (!sectionGoes[s]) continue;
        if (layout_ == Layout::Sections) {
            if (!relayout_) beginRemoveRows(QModelIndex(), static_cast<int>(s), static_cast<int>(s));
            shadow_.erase(shadow_.begin() + static_cast<std::ptrdiff_t>(s));
            if (!relayout_) endRemoveRows();
        } else {
            if (!shadow_[s].rows.empty()) removeShownRows(s, 0, shadow_[s].rows.size() - 1);
            if (!self) return false;
            shadow_.erase(shadow_.begin() + static_cast<std::ptrdiff_t>(s));
        }
        if (!self) return false;
    }
    return true;
}

void ACDItemModel::didChange(const IndexPathDelta& delta) {
    // A listener may delete the model in answer to any announcement that
    // ends a step of the change (a screen lets go of a list once the row it
    // watches has gone): the steps left are then not taken.
    const QPointer<ACDItemModel> self(this);
    if (deltaCallback_) deltaCallback_(delta.updated, delta.removed, delta.inserted);
    if (!self || !source_) return;
    auto resetFromSource = [this] {
        zorvel::Logger::warning("bridge: a list change did not add up to the list's new content; the view is reset");
        if (!abandonRelayout()) return;
        forgetWrappers();
        beginResetModel();
        rebuildShadow();
        endResetModel();
    };
    // What leaves now that did not leave before the change: a filter-sort
    // proxy names a row that moves as updated before the change and as
    // removed and inserted after it. Its removal is announced here, after
    // the source changed; a row read meanwhile that was not wrapped before
    // may show its new neighbour's object until the change is over.
    if (!removeFromShadow(delta)) return;
    const uint32_t sections = source_->numberOfSections();
    std::vector<bool> sectionArrives(sections, false);
    for (uint32_t s : delta.insertedSections) {
        if (s >= sections) return resetFromSource();
        sectionArrives[s] = true;
    }
    std::map<uint32_t, std::vector<uint32_t>> insertedRows;  // ascending in each section
    for (const RowRun& run : runsOf(delta.inserted)) {
        for (uint32_t r = run.first; r <= run.last; ++r) insertedRows[run.section].push_back(r);
    }
    // Lists that have one section while they have rows announce its coming
    // and going only through its rows: a section made only of inserted rows
    // arrives with them, and an emptied section goes.
    size_t arrivals = delta.insertedSections.size();
    for (uint32_t s = 0; s < sections && shadow_.size() + arrivals < sections; ++s) {
        auto rows = insertedRows.find(s);
        if (sectionArrives[s] || rows == insertedRows.end() || rows->second.size() != source_->numberOfRowsInSection(s))
            continue;
        sectionArrives[s] = true;
        ++arrivals;
    }
    for (size_t s = shadow_.size(); s-- > 0 && shadow_.size() + arrivals > sections;) {
        if (!shadow_[s].rows.empty()) continue;
        const bool announced = layout_ == Layout::Sections && !relayout_;
        if (announced) beginRemoveRows(QModelIndex(), static_cast<int>(s), static_cast<int>(s));
        shadow_.erase(shadow_.begin() + static_cast<std::ptrdiff_t>(s));
        if (announced) endRemoveRows();
        if (!self) return;
    }

    // The rows that stayed keep their order: in each section that stayed
    // they are the section's new rows that were not inserted. Their shadow
    // entries turn from old to new index paths before anything is shown.
    // Only the new places of the updated rows (and, in a layout change, of
    // the rows a view keeps indexes of) are looked up afterwards, so only
    // theirs are remembered: a window added to a long list remaps every row
    // it already shows.
    std::vector<ACDIP> updatedOld = delta.updated;
    std::sort(updatedOld.begin(), updatedOld.end());
    updatedOld.erase(std::unique(updatedOld.begin(), updatedOld.end()), updatedOld.end());
    std::vector<ACDIP> followedOld;
    for (const Followed& follow : followed_) {
        if (follow.shown) followedOld.push_back(follow.row);
    }
    std::sort(followedOld.begin(), followedOld.end());
    std::map<ACDIP, ACDIP> oldToNew;
    size_t kept = 0;
    for (uint32_t s = 0; s < sections; ++s) {
        if (sectionArrives[s]) continue;
        if (kept >= shadow_.size()) return resetFromSource();
        shadow_[kept].sourceSection = s;
        std::vector<ACDIP>& rows = shadow_[kept].rows;
        const std::vector<uint32_t>& arriving = insertedRows[s];
        const uint32_t count = source_->numberOfRowsInSection(s);
        if (rows.size() + arriving.size() != count) return resetFromSource();
        size_t next = 0;
        size_t a = 0;
        for (uint32_t r = 0; r < count; ++r) {
            if (a < arriving.size() && arriving[a] == r) {
                ++a;
                continue;
            }
            const ACDIP now = makeACDIP(s, r);
            if (!updatedOld.empty() && std::binary_search(updatedOld.begin(), updatedOld.end(), rows[next])) {
                oldToNew[rows[next]] = now;
                // An updated row is wrapped again; the others keep theirs.
                if (next < shadow_[kept].wrapped.size()) {
                    shadow_[kept].wrapped[next] = false;
                    shadow_[kept].wrappers[next] = QVariant();
                }
            } else if (!followedOld.empty() && std::binary_search(followedOld.begin(), followedOld.end(), rows[next])) {
                oldToNew[rows[next]] = now;
            }
            rows[next++] = now;
        }
        ++kept;
    }
    if (kept != shadow_.size()) return resetFromSource();

    for (uint32_t s = 0; s < sections; ++s) {
        if (!sectionArrives[s]) continue;
        Section shown = newSection();
        shown.sourceSection = s;
        if (layout_ == Layout::Sections && !relayout_) {
            beginInsertRows(QModelIndex(), static_cast<int>(s), static_cast<int>(s));
            shadow_.insert(shadow_.begin() + s, std::move(shown));
            endInsertRows();
            if (!self) return;
        } else {
            shadow_.insert(shadow_.begin() + s, std::move(shown));
        }
        // A new section's rows arrive with it even where the delta lists
        // only the section.
        std::vector<uint32_t>& arriving = insertedRows[s];
        if (arriving.size() != source_->numberOfRowsInSection(s)) {
            arriving.clear();
            for (uint32_t r = 0; r < source_->numberOfRowsInSection(s); ++r) arriving.push_back(r);
        }
    }
    for (const auto& [s, rows] : insertedRows) {
        // Runs of consecutive rows, ascending: each lands where the source
        // has it, since everything before it is in place already.
        size_t i = 0;
        while (i < rows.size()) {
            size_t j = i;
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
            std::vector<ACDIP> ips;
            for (size_t k = i; k <= j; ++k) ips.push_back(makeACDIP(s, rows[k]));
            if (rows[i] > shadow_[s].rows.size()) return resetFromSource();
            insertShownRows(s, rows[i], rows[j], ips);
            if (!self) return;
            i = j + 1;
        }
    }
    if (!shadowMatchesSource()) return resetFromSource();
    if (relayout_) {
        endRelayout(oldToNew);
        if (!self) return;
    }

    // One announcement per section, from its first updated row to its last:
    // a view repaints what it shows of that span once, and every listener
    // of the model (a checker walks the whole list on each) hears of the
    // change once rather than once per row.
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> spans;  // section: first, last row
    for (ACDIP old : delta.updated) {
        auto found = oldToNew.find(old);
        if (found == oldToNew.end()) continue;
        const uint32_t s = sectionOfACDIP(found->second);
        const uint32_t r = rowOfACDIP(found->second);
        auto span = spans.try_emplace(s, r, r).first;
        span->second.first = std::min(span->second.first, r);
        span->second.second = std::max(span->second.second, r);
    }
    for (const auto& [s, span] : spans) {
        const auto at = [this, s = s](uint32_t r) {
            return layout_ == Layout::Flat ? index(flatRow(s, r), 0)
                                           : createIndex(static_cast<int>(r), 0, shadow_[s].id);
        };
        emit dataChanged(at(span.first), at(span.second));
        if (!self) return;
    }
}

void ACDItemModel::endRelayout(const std::map<ACDIP, ACDIP>& oldToNew) {
    QModelIndexList now;
    now.reserve(followedIndexes_.size());
    for (qsizetype i = 0; i < followedIndexes_.size(); ++i) {
        const Followed& follow = followed_[static_cast<size_t>(i)];
        const int column = followedIndexes_[i].column();
        QModelIndex at;
        if (follow.sectionRow) {
            const int position = sectionPosition(follow.sectionId);
            if (position >= 0) at = createIndex(position, column, quintptr{0});
        } else if (auto found = oldToNew.find(follow.row); follow.shown && found != oldToNew.end()) {
            const uint32_t s = sectionOfACDIP(found->second);
            const uint32_t r = rowOfACDIP(found->second);
            at = layout_ == Layout::Flat ? createIndex(flatRow(s, r), column, quintptr{0})
                                         : createIndex(static_cast<int>(r), column, shadow_[s].id);
        }
        now.push_back(at);
    }
    changePersistentIndexList(followedIndexes_, now);
    followed_.clear();
    followedIndexes_.clear();
    relayout_ = false;
    emit layoutChanged();
}

bool ACDItemModel::abandonRelayout() {
    if (!relayout_) return true;
    // What the rows were is no longer known: the kept indexes go, and the
    // model answers no rows until the reset that follows.
    forgetWrappers();
    shadow_.clear();
    changePersistentIndexList(followedIndexes_, QModelIndexList(followedIndexes_.size()));
    followed_.clear();
    followedIndexes_.clear();
    relayout_ = false;
    const QPointer<ACDItemModel> self(this);
    emit layoutChanged();
    return !self.isNull();
}

void ACDItemModel::willReset() {
    forgetWrappers();
    if (resetting_) return;
    resetting_ = true;
    if (!abandonRelayout()) return;
    beginResetModel();
}

void ACDItemModel::didReset() {
    if (!resetting_) beginResetModel();
    rebuildShadow();
    resetting_ = false;
    endResetModel();
}

bool ACDItemModel::locate(const QModelIndex& at, size_t& section, size_t& row) const {
    if (!source_ || !at.isValid() || at.model() != this) return false;
    section = 0;
    row = 0;
    if (layout_ == Layout::Flat) {
        size_t flat = static_cast<size_t>(at.row());
        if (!shadow_.empty() && flat < shadow_[0].rows.size()) {
            row = flat;
            return true;
        }
        while (section < shadow_.size() && flat >= shadow_[section].rows.size()) flat -= shadow_[section++].rows.size();
        if (section >= shadow_.size()) return false;
        row = flat;
        return true;
    }
    if (at.internalId() == 0) return false;
    const int position = sectionPosition(at.internalId());
    if (position < 0) return false;
    section = static_cast<size_t>(position);
    row = static_cast<size_t>(at.row());
    return row < shadow_[section].rows.size();
}

acd::ACDVariant ACDItemModel::objectAt(const QModelIndex& at) const {
    size_t section = 0;
    size_t row = 0;
    if (!locate(at, section, row)) return {};
    return source_->objectAtACDIP(shadow_[section].rows[row]);
}

void ACDItemModel::forgetWrappers() {
    for (Section& section : shadow_) {
        section.wrappers.clear();
        section.wrapped.clear();
    }
}

QModelIndex ACDItemModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0) return {};
    if (layout_ == Layout::Flat) {
        if (parent.isValid()) return {};
        // One section is the common case: no sum over the sections.
        const size_t count = shadow_.size() == 1 ? shadow_[0].rows.size() : static_cast<size_t>(rowCount());
        if (static_cast<size_t>(row) >= count) return {};
        return createIndex(row, column, quintptr{0});
    }
    if (!parent.isValid()) {
        if (static_cast<size_t>(row) >= shadow_.size()) return {};
        return createIndex(row, column, quintptr{0});
    }
    if (parent.internalId() != 0) return {};
    const size_t section = static_cast<size_t>(parent.row());
    if (section >= shadow_.size() || static_cast<size_t>(row) >= shadow_[section].rows.size()) return {};
    return createIndex(row, column, shadow_[section].id);
}

QModelIndex ACDItemModel::parent(const QModelIndex& child) const {
    if (layout_ == Layout::Flat || !child.isValid() || child.internalId() == 0) return {};
    const int position = sectionPosition(child.internalId());
    if (position < 0) return {};
    return createIndex(position, 0, quintptr{0});
}

int ACDItemModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    if (layout_ == Layout::Flat) {
        if (parent.isValid()) return 0;
        size_t total = 0;
        for (const Section& section : shadow_) total += section.rows.size();
        return static_cast<int>(total);
    }
    if (!parent.isValid()) return static_cast<int>(shadow_.size());
    if (parent.internalId() != 0) return 0;
    const size_t section = static_cast<size_t>(parent.row());
    return section < shadow_.size() ? static_cast<int>(shadow_[section].rows.size()) : 0;
}

int ACDItemModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return 1;
}

Qt::ItemFlags ACDItemModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractItemModel::flags(index);
    if (rowsDraggable_ && index.isValid()) flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QVariant ACDItemModel::data(const QModelIndex& at, int role) const {
    if (!at.isValid() || !source_) return {};
    const bool sectionRow = layout_ == Layout::Sections && at.internalId() == 0;
    if (role == Qt::AccessibleTextRole) {
        if (sectionRow) return data(at, Qt::DisplayRole).toString();
        return accessibleText_ ? QVariant(accessibleText_(at)) : QVariant();
    }
    if (sectionRow) {
        if (role != Qt::DisplayRole && role != ObjectRole) return {};
        if (static_cast<size_t>(at.row()) >= shadow_.size()) return {};
        return toQVariant(source_->groupValueForSection(shadow_[static_cast<size_t>(at.row())].sourceSection));
    }
    if (role != ObjectRole) return {};
    size_t section = 0;
    size_t row = 0;
    if (!locate(at, section, row)) return {};
    // A view asks for the same rows on every paint and every layout: the
    // wrapper made for a row is kept until the row is updated, or a reset.
    const Section& shown = shadow_[section];
    if (shown.wrappers.size() <= row) {
        shown.wrappers.resize(shown.rows.size());
        shown.wrapped.resize(shown.rows.size(), false);
    }
    if (shown.wrapped[row]) return shown.wrappers[row];
    QVariant made = ACDVariantUiConvertor::toUi(source_->objectAtACDIP(shown.rows[row]));
    // An unloaded row, or one of a class not registered yet, is asked again.
    if (made.isValid()) {
        shown.wrappers[row] = made;
        shown.wrapped[row] = true;
    }
    return made;
}

QHash<int, QByteArray> ACDItemModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names.insert(ObjectRole, "object");
    return names;
}

bool ACDItemModel::canFetchMore(const QModelIndex& parent) const {
    if (parent.isValid() || !source_ || loading_ || paging_.windowSize <= 0 || !paging_.loadMore) return false;
    if (!fetched_) return static_cast<int64_t>(source_->numberOfObjects()) >= paging_.windowSize;
    return moreMayExist_;
}

void ACDItemModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    loading_ = true;
    // The load starts from the event loop, never inside fetchMore: a view
    // (or Qt's model checker) calls fetchMore from inside its own handling
    // of a change, where new rows must not arrive yet.
    const Receiver self(this);
    deliver(self, [self, asked = source_] {
        auto* model = static_cast<ACDItemModel*>(self.data());
        if (model->source_ != asked || !model->paging_.loadMore) return;
        model->paging_.loadMore([self, asked, windowSize = model->paging_.windowSize](uint64_t added) {
            deliver(self, [self, asked, windowSize, added] {
                auto* loaded = static_cast<ACDItemModel*>(self.data());
                if (loaded->source_ != asked) return;  // swapped meanwhile
                loaded->loading_ = false;
                loaded->fetched_ = true;
                loaded->moreMayExist_ = static_cast<int64_t>(added) >= windowSize;
            });
        });
    });
}

}  // namespace bridge
