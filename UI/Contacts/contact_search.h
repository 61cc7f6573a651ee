// The contact list's search drop-down: the people the typed text finds,
// first the system address book's (none on this platform today), then the
// core's contact search (personal folders, flat), each address once.
// Results of an older key are dropped; a new key replaces the rows of the
// old one. Choosing a row announces it as the list does. A shown row whose
// stored contact is edited or deleted, in whatever folder, is heard of
// (contactsChanged), so that the rows never show an old name or a deleted
// contact. GUI thread.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "bridge/records/wan_contact.h"

namespace kvm {

class ContactSearchResults : public QAbstractListModel {
    Q_OBJECT

public:
    struct Source {
        // The address book's people for a key, synchronously.
        std::function<QList<WANContact>(const QString& key)> addressBook;
        // The core's search: `found` may run several times, on the GUI
        // thread, while the receiver lives.
        std::function<void(const QString& key, QObject* receiver, std::function<void(const QList<WANContact>&)> found)>
            search;
        // A live list of the stored contacts of these row ids: its changes
        // tell that a shown row was edited or deleted, in any folder.
        std::function<std::unique_ptr<QAbstractItemModel>(const QList<qint64>& rids)> watch;
    };
    explicit ContactSearchResults(Source source, QObject* parent = nullptr);

    void startSearch(const QString& text);
    // The shown key searched again, its rows replaced by the new answers
    // (the contacts changed: an edit, a delete); answers of the search
    // before are dropped.
    void refresh();
    void appendData(const QList<WANContact>& found, const QString& key);
    void appendData(const QList<WANContact>& found, const QString& key, quint64 generation);
    const QList<WANContact>& results() const { return results_; }
    const QString& searchKey() const { return searchKey_; }
    WANContact contactAt(int row) const { return row >= 0 && row < results_.size() ? results_[row] : WANContact(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    static Source bridgeSource();

signals:
    // A stored contact of the rows changed or went (after the watch's
    // first load); the owner searches again.
    void contactsChanged();

private:
    void watchRows();
    // Whether every shown row with a row id is in the watch's rows with the
    // address and name it is shown with.
    bool watchedRowsAsShown(const QAbstractItemModel& model) const;

    Source source_;
    QString searchKey_;
    QString resultsKey_;
    // Each search's number; answers of an older one are dropped, and the
    // first answer of a new one replaces the rows.
    quint64 generation_ = 0;
    quint64 resultsGeneration_ = 0;
    QList<WANContact> results_;
    QSet<QString> emails_;
    // The row ids watched, and the live list over them; a search again that
    // finds the same rows keeps it, so its first load is heard once at most.
    QList<qint64> watchedRids_;
    std::unique_ptr<QAbstractItemModel> watched_;
    bool watchLoaded_ = false;
};

}  // namespace kvm
