// The choose-address view: the user's personal contacts (the folders of
// types 104 and 100), one row each with its avatar (the service's picture
// through the avatar cache, its letter while there is none), its name and
// its address, read once when made, over a bottom view with two buttons.
// The completion source of recipient fields hands it out; what picking a
// row does is its presenter's. GUI thread.
#pragma once

#include <QList>
#include <QListView>
#include <QWidget>
#include <functional>

#include "bridge/records/wan_contact.h"
#include "bridge/records/wan_folder.h"

class QPushButton;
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
    // The bottom view's buttons, wired by the presenter.
    QPushButton* leftButton() const { return leftButton_; }
    QPushButton* rightButton() const { return rightButton_; }

    static Source bridgeSource();

private:
    QList<WANContact> items_;
    QListView* list_;
    QStandardItemModel* rows_;
    QPushButton* leftButton_;
    QPushButton* rightButton_;
};

}  // namespace kvm
