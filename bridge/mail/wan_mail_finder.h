// The mail finder (a search of the account's mails, page after page), the
// directory tree of folders and tags and its entries, from the Qt side.
// Values over the core's objects; null ones read empty values and do
// nothing. "main"'s, the GUI thread: a finder's pages and failure, and the
// tree's change notices, reach their receivers there, and nothing reaches a
// receiver that is gone. The search's results callback crosses as a
// closure (`ResultsBlock`): a class that only holds and calls one closure
// adds nothing in C++.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/account/login_values.h"
#include "bridge/mail/wan_mail_item.h"
#include "bridge/mail/wan_mail_views.h"
#include "bridge/mail_common/wan_folder_item.h"
#include "driver/zorvel_gen/model_source.h"
#include "src/mail/zorvel_gen/mail_directory_entry.h"
#include "src/mail/zorvel_gen/mail_items.h"

class WANMailFinder {
public:
    using ResultsBlock =
        std::function<void(const QString& keyword, bool more, bool finished, const QList<WANMailItem>& mails)>;
    using BaseErrorBlock = WANMailItem::BaseErrorBlock;

    WANMailFinder() = default;
    explicit WANMailFinder(std::shared_ptr<zorvel_gen::MailFinder> core) : core_(std::move(core)) {}
    bool isNull() const { return !core_; }
    static const QStringList& operationNames();

    void setKeyword(const QString& keyword);
    void setScope(qint64 scope);
    void setType(qint64 type);
    void setFolder(const WANFolderItem& folder);
    void setPageSize(qint32 pageSize);
    void setProgressiveMode(bool progressive);
    // Every page of every search reaches the receiver.
    void setResultsCallback(QObject* receiver, ResultsBlock callback);
    void setFailureBack(QObject* receiver, BaseErrorBlock callback);
    std::shared_ptr<WANICancel> Search();
    void clearCache();

private:
    std::shared_ptr<zorvel_gen::MailFinder> core_;
};

class WANMailDirectoryEntry {
public:
    WANMailDirectoryEntry() = default;
    explicit WANMailDirectoryEntry(std::shared_ptr<zorvel_gen::MailDirectoryEntry> core) : core_(std::move(core)) {}
    bool isNull() const { return !core_; }
    static const QStringList& operationNames();

    bool isFolder() const;
    bool isTag() const;
    bool isGroup() const;
    WANFolderItem folder() const;
    WANTagItem tag() const;
    qint64 groupValue() const;
    bool canExpand() const;
    bool isExpand() const;
    void ToggleExpand();

private:
    std::shared_ptr<zorvel_gen::MailDirectoryEntry> core_;
};

// Told of the tree's changes on the GUI thread. The core's changes with a
// delta arrive as `modelWillChange` and `modelDidChange`: the tree's entries
// are read again whole, so the delta carries nothing a delegate needs.
class WANModelSourceDelegate : public QObject {
public:
    using QObject::QObject;
    virtual void modelWillChange() {}
    virtual void modelDidChange() {}
    virtual void modelDidReset(qint32 /*reason*/) {}
};

class WANMailDirectoryTree {
public:
    WANMailDirectoryTree() = default;
    explicit WANMailDirectoryTree(std::shared_ptr<zorvel_gen::MailDirectoryTree> core) : core_(std::move(core)) {}
    bool isNull() const { return !core_; }
    static const QStringList& operationNames();

    void setGroupAsEntry(bool groupAsEntry);
    QList<WANMailDirectoryEntry> entries() const;
    QList<qint32> groups() const;
    qint64 groupValue(qint32 section) const;
    WANMailDirectoryEntry entryAtIndex(qint32 section, qint32 row) const;
    void setRecursiveExpand(bool recursive);
    // Held weakly; null removes it.
    void setDelegate(WANModelSourceDelegate* delegate);

private:
    std::shared_ptr<zorvel_gen::MailDirectoryTree> core_;
};
