/*
 * Turns typed text into a flat, duplicate-free list of contacts for a view. A search first shows
 * the synchronous address book answer, which also clears the old rows, then appends each answer of
 * the asynchronous search. Both go through appendData, which drops what belongs to an older search
 * and resets the model when rows change. After each reset a live watch follows the row ids shown,
 * and its changes come out as contactsChanged; the rows themselves change only through a new
 * search or more data.
 */
#include "UI/Contacts/contact_search.h"

#include <QHash>
#include <QPointer>
#include <algorithm>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Contacts/contact_folder_list.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/foundation/acd_item_model.h"

namespace kvm {

ContactSearchResults::ContactSearchResults(Source source, QObject* parent)
    : QAbstractListModel(parent), source_(std::move(source)) {}

void ContactSearchResults::refresh() {
    if (!searchKey_.isEmpty()) startSearch(searchKey_);
}

void ContactSearchResults::startSearch(const QString& text) {
    // Trimmed first, so text of blanks alone counts as empty and clears the rows.
    const QString key = text.trimmed();
    searchKey_ = key;
    // A repeated search for the same key gets a new number too, which the key alone could not tell
    // apart. Typing "li" then "lin" gives 1 and 2: a late answer carrying 1 is dropped.
    const quint64 generation = ++generation_;
    if (key.isEmpty()) {
        appendData({}, key, generation);
        return;
    }
    QList<WANContact> people = source_.addressBook ? source_.addressBook(key) : QList<WANContact>();
    std::stable_sort(people.begin(), people.end(), [](const WANContact& a, const WANContact& b) {
        if (a.pinYinName() != b.pinYinName()) return a.pinYinName() < b.pinYinName();
        return a.displayName() < b.displayName();
    });
    // Called even with no people: the new number makes appendData clear the previous rows at once,
    // before the search answers.
    appendData(people, key, generation);
    if (!source_.search) return;
    QPointer<ContactSearchResults> self(this);
    source_.search(key, this, [self, key, generation](const QList<WANContact>& found) {
        if (!self || generation != self->generation_) return;
        QList<WANContact> sorted = found;
        std::stable_sort(sorted.begin(), sorted.end(), [](const WANContact& a, const WANContact& b) {
            if (a.groupName() != b.groupName()) return a.groupName() < b.groupName();
            if (a.pinYinName() != b.pinYinName()) return a.pinYinName() < b.pinYinName();
            return a.displayName() < b.displayName();
        });
        // Each answer is sorted by itself and goes below the rows already there; the list as a
        // whole is not sorted again.
        self->appendData(sorted, key, generation);
    });
}

void ContactSearchResults::appendData(const QList<WANContact>& found, const QString& key) {
    appendData(found, key, generation_);
}

void ContactSearchResults::appendData(const QList<WANContact>& found, const QString& key, quint64 generation) {
    bool reload = false;
    // Work goes on in copies, so the model is untouched until the reset and an answer that adds
    // nothing leaves the view alone.
    QList<WANContact> rows = results_;
    QSet<QString> emails = emails_;
    if (searchKey_ != resultsKey_ || resultsGeneration_ != generation_) {
        rows.clear();
        emails.clear();
        reload = true;
    }
    if (key == searchKey_ && generation == generation_) {
        resultsKey_ = key;
        resultsGeneration_ = generation;
        for (const WANContact& contact : found) {
            // The first contact with an address wins, so an address book row keeps its place over
            // a later search result. With a@x shown, an answer of a@x and b@x adds only b@x.
            if (emails.contains(contact.email())) continue;
            emails.insert(contact.email());
            rows.append(contact);
            reload = true;
        }
    }
    if (!reload) return;
    beginResetModel();
    results_ = rows;
    emails_ = emails;
    endResetModel();
    watchRows();
}

void ContactSearchResults::watchRows() {
    if (!source_.watch) return;
    QList<qint64> rids;
    for (const WANContact& contact : results_) {
        if (contact.rid() != 0) rids.append(qint64(contact.rid()));
    }
    // Sorted so that the comparison ignores the order of the rows: 7, 3 and 3, 7 are the same
    // watch.
    std::sort(rids.begin(), rids.end());
    if (rids == watchedRids_) return;
    watchedRids_ = rids;
    watched_.reset();
    watchLoaded_ = false;
    if (rids.isEmpty()) return;
    watched_ = source_.watch(rids);
    if (!watched_) return;
    QAbstractItemModel* model = watched_.get();
    // The first load brings the rows as they are; what comes after it is
    // a change. A shown row the first load does not find as it is shown
    // (gone, or edited, between the search's answer and the watch's read)
    // changed too: nothing later would tell of it.
    const auto loaded = [this, model] {
        if (!watchLoaded_) {
            watchLoaded_ = true;
            if (!watchedRowsAsShown(*model)) emit contactsChanged();
            return;
        }
        emit contactsChanged();
    };
    // Unlike a reset or an insertion, these signals do not count as the first load, so they are
    // ignored until it has come.
    const auto changed = [this] {
        if (watchLoaded_) emit contactsChanged();
    };
    connect(model, &QAbstractItemModel::modelReset, this, loaded);
    connect(model, &QAbstractItemModel::rowsInserted, this, loaded);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
}

bool ContactSearchResults::watchedRowsAsShown(const QAbstractItemModel& model) const {
    QHash<qint64, WANContact> stored;
    for (int row = 0; row < model.rowCount(); ++row) {
        const WANContact contact = model.index(row, 0).data(bridge::ACDItemModel::ObjectRole).value<WANContact>();
        if (contact.rid() != 0) stored.insert(qint64(contact.rid()), contact);
    }
    for (const WANContact& shown : results_) {
        if (shown.rid() == 0) continue;
        const auto it = stored.constFind(qint64(shown.rid()));
        if (it == stored.constEnd()) return false;
        // Address and name are the texts a row shows; a difference in another field does not count
        // here.
        if (it->email() != shown.email() || it->displayName() != shown.displayName()) return false;
    }
    return true;
}

int ContactSearchResults::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(results_.size()); }

QVariant ContactSearchResults::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= results_.size()) return {};
    const WANContact& contact = results_[index.row()];
    switch (role) {
    case Qt::DisplayRole: return contact.displayName();
    case Qt::AccessibleTextRole: return contact.displayName() + QStringLiteral(", ") + contact.email();
    // The whole contact under the role ACDItemModel rows use, so both kinds of row are read alike.
    case bridge::ACDItemModel::ObjectRole: return QVariant::fromValue(contact);
    default: return {};
    }
}

ContactSearchResults::Source ContactSearchResults::bridgeSource() {
    Source source;
    // Linux desktops share no address book.
    source.search = [](const QString& key, QObject* receiver, std::function<void(const QList<WANContact>&)> found) {
        auto contacts = WANContactModule::GetInstance();
        // Looked up at each search, so a change of the first account takes effect without a new
        // source.
        const auto account = sdkContext().firstAccount();
        if (!contacts || !account) return;
        contacts->searchContacts(key, 255, {kContactGroupType, kPersonalFolderType}, {}, 0, 50, true, *account, receiver,
                                 std::move(found), {}, {});
    };
    source.watch = [](const QList<qint64>& rids) -> std::unique_ptr<QAbstractItemModel> {
        auto contacts = WANContactModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!contacts || !account) return nullptr;
        WANContact::registerListClass();
        QStringList ids;
        for (qint64 rid : rids) ids.append(QString::number(rid));
        // Ids 3 and 7 give "rid IN (3,7)". The list is never empty here, as watchRows returns
        // before asking for a watch of nothing.
        return contacts->contactModel(QStringLiteral("rid IN (%1)").arg(ids.join(QLatin1Char(','))),
                                      QStringLiteral("rid:1"), QString(), *account);
    };
    return source;
}

}  // namespace kvm
