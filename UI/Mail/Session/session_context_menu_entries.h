// What the session list's right-click menu offers for a set of rows (all
// conversations, or all mails when the list shows search results) in the
// folder the list shows: the entries in order, each a text key and the list
// command it asks for, or a separator. Headless; the menu widget builds its
// items from these entries.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"

namespace kvm {

class WANSessionMenuViewModel {
public:
    // `daos`: `WANSession`s or `WANMail`s; the first decides which.
    WANSessionMenuViewModel(const QVariantList& daos, const WANFolder& folder);

    bool isSession() const { return isSession_; }
    const QVariantList& daos() const { return daos_; }
    const WANFolder& folder() const { return folder_; }
    // Every row read / red-flagged (true for no rows).
    bool isRead() const;
    bool hasRedFlag() const;
    // Conversations only: every one pinned (non-zero sort index).
    bool isTop() const;
    bool canSetTag() const { return daos_.size() == 1; }
    // The tags of the first row.
    QStringList tagValues() const;
    QList<WANSession> sessions() const;
    QList<WANMail> mails() const;

private:
    QVariantList daos_;
    WANFolder folder_;
    bool isSession_ = false;
};

struct SessionMenuEntry {
    enum class Submenu { None, Tags, Folders };
    QString titleKey;    // empty for a separator
    quint64 action = 0;  // the list command (0 for a separator)
    Submenu submenu = Submenu::None;
    bool isSeparator() const { return titleKey.isEmpty(); }
};

// Drafts and outbox lists offer only what fits a mail not yet sent; the
// sent list adds "send again"; delete is always there, unpin when every row
// is pinned.
QList<SessionMenuEntry> sessionMenuEntries(const WANSessionMenuViewModel& model);

}  // namespace kvm
