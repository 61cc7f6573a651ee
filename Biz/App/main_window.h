// The interim main window: the account's mail folders on the left (name and
// unread count), the inbox's mails on the right (sender, date, subject;
// unread in bold). Both lists are views over the bridge's live models with a
// painting delegate, so that any number of rows costs only what is shown.
#pragma once

#include <QMainWindow>
#include <QPointer>

class QAbstractItemModel;
class QListView;

namespace biz {

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(const QString& account, QWidget* parent = nullptr);
    // The models are the window's from then on.
    void setFolderModel(QAbstractItemModel* model);
    void setInboxModel(QAbstractItemModel* model);
    QListView* folderList() const { return folders_; }
    QListView* inboxList() const { return inbox_; }

private:
    QListView* folders_ = nullptr;
    QListView* inbox_ = nullptr;
};

}  // namespace biz
