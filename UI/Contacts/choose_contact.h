// The choose-address view: the user's personal contacts (the folders of
// types 104 and 100), one row each with its name and address, read once
// when made. The completion source of recipient fields hands it out; what
// picking a row does is its presenter's. GUI thread.
#pragma once

#include <QList>
#include <QListView>
#include <QWidget>
#include <functional>

#include "bridge/records/wan_contact.h"
#include "bridge/records/wan_folder.h"

class QStandardItemModel;

namespace kvm {

class KVMChooseContactViewController final : public QWidget {
    Q_OBJECT

public:
    struct Source {
        std::function<QList<WANFolder>(const QList<qint32>& types)> foldersWithTypes;
        std::function<QList<WANContact>(const QList<WANFolder>& folders)> contactsInFolders;
    };
    explicit KVMChooseContactViewController(Source source = bridgeSource(), QWidget* parent = nullptr);
    const QList<WANContact>& items() const { return items_; }
    QListView* tableView() const { return list_; }

    static Source bridgeSource();

private:
    QList<WANContact> items_;
    QListView* list_;
    QStandardItemModel* rows_;
};

}  // namespace kvm
