// The reading pane's decisions, without a widget: which of its two
// conversation tables takes the next content (they alternate, the new one
// laid out beneath the shown one, unseen, and raised 0.1 s later, so the
// pane never shows a half-laid column), the title, the action bar's
// actions, and the read mark: a mail whose body loaded in the current table
// is marked read once per content change. It follows the session list's
// selection ("kSessionSelected"), its empty notice
// ("kMailNotificationSessionListEmpty") and the sidebar's folder
// ("kFolderSelected") unless it is a detached pane; mail pushed into the
// conversation shown ("PushMailReceiverd") resets its cells.
//
// Threads: the GUI thread. Delays go through the injected clock.
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Infrastructure/Category/kvm_localized.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"

namespace kvm {

// One of the pane's two conversation tables.
class ReadingPaneTable {
public:
    virtual ~ReadingPaneTable() = default;
    virtual void updateWithSession(const WANSession& session) = 0;
    virtual void updateWithMail(const WANMail& mail) = 0;
    virtual void setSearch(const QString& term, const WANMail& target) = 0;
    virtual void setHidden(bool hidden) = 0;
    // Shown beneath the shown table, unseen until its swap, so that its
    // pages are drawn by then; the shown table stays as it is.
    virtual void showBeneath() = 0;
    virtual void showEmptyView() = 0;
    virtual void setShouldShowSession(bool shows) = 0;
    virtual void setShouldFilter(bool filters) = 0;
    virtual void setCurFolder(const WANFolder& folder) = 0;
    // Forgets the heights and binds every cell again.
    virtual void resetDetailCellStates() = 0;
    // Null past the last row.
    virtual WANMail mailAtRow(uint32_t row) const = 0;
};

class ReadingPaneView {
public:
    virtual ~ReadingPaneView() = default;
    virtual ReadingPaneTable& table(int index) = 0;
    virtual void setSessionTitle(const QString& title) = 0;
    virtual void setActions(const QList<int64_t>& visible, const QList<int64_t>& invisible) = 0;
};

// What the pane reads and does beyond its views. Empty members do without.
struct ReadingPaneEnvironment {
    // Runs `work` once, `ms` milliseconds from now.
    std::function<void(int ms, std::function<void()> work)> after;
    // The mail's conversation; none when it cannot be read.
    std::function<std::optional<WANSession>(const QString& sessionId)> readSession;
    // 0: conversations, 1: single mails.
    std::function<qint64()> mailShowMode;
    // Whether the folder shows its mails as conversations.
    std::function<bool(const WANFolder& folder)> folderShowsSessions;
    std::function<void(const WANMail& mail, bool isRead)> changeReadStatus;
    // Whether a mail carries the red flag; empty: none does.
    std::function<bool(const WANMail& mail)> mailHasRedFlag;
    // The title of a mail without subject, in the interface's language.
    QString noTitle = localized(QStringLiteral("mail.common.notitle"));
    // The stored mail of a service item id; none when there is none.
    std::function<std::optional<WANMail>(const QString& itemId)> readMail;
    // Given once, at the pane's making: the pane follows the list only from
    // when it calls `follow` on, and then takes what the list said meanwhile,
    // in its order. Empty: from the start.
    std::function<void(std::function<void()> follow)> followFrom;
};

class ReadingPaneController {
public:
    static constexpr int kSwapDelayMs = 100;
    // The mail actions of the bar.
    enum Action : int64_t { Reply = 0, ReplyAll = 1, Flag = 2, Unflag = 3, Forward = 4, Move = 5, Delete = 6 };
    static constexpr qint32 kDraftsType = 3;
    static constexpr qint32 kOutboxType = 7;

    // `ignoreSessionChange`: a detached pane, which follows only the folder.
    ReadingPaneController(ReadingPaneView& view, ReadingPaneEnvironment environment, bool ignoreSessionChange = false,
                          int64_t viewMode = 0);
    ~ReadingPaneController();
    ReadingPaneController(const ReadingPaneController&) = delete;
    ReadingPaneController& operator=(const ReadingPaneController&) = delete;

    // The first content; then `handleNotification` follows the list.
    void viewDidLoad();
    // A notification of the shell's bus; others are ignored.
    void handleNotification(const QString& name, const QVariantMap& info);

    void updateWithMail(const WANMail& mail);
    void updateWithSession(const WANSession& session);
    void sessionSelected(const QVariantMap& info);
    void showEmptyView();
    void folderSelected(const QVariantMap& info);
    // New mails pushed ("items": their service ids): a mail of the
    // conversation shown resets the current table's cells.
    void pushMailReceived(const QVariantMap& info);
    void setShouldShowSession(bool shows);
    void setShouldFilter(bool filters);

    // A cell of table `index` finished loading the body of `row`'s mail.
    void bodyDidLoad(int tableIndex, uint32_t row);

    // The standard actions of a conversation or mail with or without the
    // red flag: flag or unflag, move, delete.
    static QList<int64_t> standardActions(bool hasRedFlag);

    // -1 before the first content.
    int currentTable() const { return current_; }
    const QString& title() const { return title_; }
    const std::optional<WANSession>& curSession() const { return curSession_; }
    const std::optional<WANMail>& curMail() const { return curMail_; }
    const WANFolder& curFolder() const { return curFolder_; }
    const std::set<QString>& readMarkedMails() const { return readMarkedMails_; }
    bool shouldShowSession() const { return shouldShowSession_; }
    void setCurSession(const std::optional<WANSession>& session) { curSession_ = session; }
    void setCurMail(const std::optional<WANMail>& mail) { curMail_ = mail; }

private:
    bool hasRedFlag(const WANMail& mail) const { return environment_.mailHasRedFlag && environment_.mailHasRedFlag(mail); }
    int beginContentChange(const QString& title);
    // Lays the content out in the other table (`layOut`), which waits
    // beneath the shown one until a tenth of a second after the change
    // began, when it is shown in its place.
    void changeContent(const QString& title, const std::function<void(ReadingPaneTable&)>& layOut);

    ReadingPaneView& view_;
    ReadingPaneEnvironment environment_;
    const bool ignoreSessionChange_;
    const int64_t viewMode_;
    std::optional<WANSession> curSession_;
    std::optional<WANMail> curMail_;
    WANFolder curFolder_;
    QString searchTerm_;
    WANMail searchTarget_;
    QString title_;
    bool shouldShowSession_ = false;
    bool shouldFilter_ = false;
    int current_ = -1;
    std::set<QString> readMarkedMails_;
    // What the list said before the pane followed it.
    std::optional<std::vector<std::pair<QString, QVariantMap>>> held_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kvm
