// What the navigator main window decides: which page it shows and which
// panes make it up, the remembered pane widths, the swap of the mail detail
// between the reading pane and a calendar invitation's list, what the
// new-item button opens on each page, and the send-progress display. The
// window implements `NavigatorView` and forwards its events here; the
// decisions need no display. Timed steps (the width save, the end of a send
// batch) run on the interface's clock (`kvm::uiClock`). GUI thread.
//
// The store is the interface's settings file: pane widths as floats under
// their keys, the current page as a decimal string, and the navigation key
// combinations (portable key-sequence text, as the main window skeleton
// writes them).
#pragma once

#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <functional>
#include <memory>

namespace biz {

class UISettingCenter;

class NavigatorView {
public:
    enum class Pane {
        MailFolders,
        MailSessions,
        MailReader,
        MailInvitations,
        CalendarFolders,
        CalendarDetail,
        ContactFolders,
        ContactList,
        ContactDetail,
        WebContacts,
    };
    virtual ~NavigatorView() = default;
    // Replaces every pane after the first (which stays) by `panes`.
    virtual void showPanes(const QList<Pane>& panes) = 0;
    // Replaces the last pane by `pane`.
    virtual void replaceLastPane(Pane pane) = 0;
    // The page's navigator button on, the other page buttons off.
    virtual void setCheckedPage(int page) = 0;
    // The widths of the panes after the first, in order.
    virtual QList<double> paneWidths() const = 0;
    // The send display: shown with a value (0-100) and a text; the text
    // changed (faded in when `animated`); the sending icon looping or
    // stopping at the end of its cycle; the whole display faded out and
    // hidden.
    virtual void showSendProgress(int percent, const QString& label) = 0;
    virtual void setSendLabel(const QString& text, bool animated) = 0;
    virtual void setSendIconLooping(bool looping) = 0;
    virtual void fadeOutSendProgress() = 0;
    virtual void showToast(bool success, const QString& text) = 0;
};

class NavigatorPages : public QObject {
    Q_OBJECT

public:
    enum Page : quint64 { Mail = 0, Calendar = 1, Contacts = 2, WebContacts = 3 };
    using Pane = NavigatorView::Pane;

    static constexpr const char* kCurrentPageKey = "kKVMMainWindowCurDisplayingType";
    static constexpr const char* kInitialisedKey = "values.isInitialed";
    // The settings centre's key naming the main window's form: "navigator"
    // makes the navigator, anything else the skeleton.
    static constexpr const char* kFormKey = "mainWindowForm";
    static constexpr const char* kNavigatorForm = "navigator";
    static constexpr qint64 kSaveDelayMs = 1000;
    static constexpr qint64 kBatchEndDelayMs = 3000;

    struct PaneWidth {
        const char* key;
        double preset;  // the default, also the minimum
    };
    static PaneWidth paneWidth(Pane pane);

    struct NavigationKey {
        const char* keyPath;
        const char* sequence;
    };
    // New, search, mail, calendar, contacts: the order they are written,
    // as portable key text for the reason `GlobalHotkeys` gives.
    static const QList<NavigationKey>& navigationKeys();

    static bool wantsNavigator(const UISettingCenter& settings);

    // The editors the new-item commands open (seams until those screens
    // exist).
    struct Hooks {
        std::function<void()> createNewMail;
        std::function<void()> createNewCalendar;
        std::function<void()> createNewContact;
        std::function<bool()> calendarHelperEnable;
    };

    NavigatorPages(NavigatorView& view, std::shared_ptr<QSettings> store, Hooks hooks, QObject* parent = nullptr);

    // Writes the navigation keys unless the store says they were written
    // before (the global-key manager marks that), so that a choice made in
    // the preferences stays.
    void registerNavigationKeys();
    // Shows the stored page: none stored, the mail page (stored as "0");
    // a type past the pages shows nothing and is kept as the current type.
    void restore();
    void showPage(quint64 page);
    quint64 current() const { return current_; }
    int mailDetailShowType() const { return detail_; }
    // The width a pane opens at: the stored one, else its default.
    double storedWidth(Pane pane) const;
    // The panes of a page after the first pane, as shown now.
    QList<Pane> panesOf(quint64 page) const;

    // A divider moved: the widths of the current page are written a second
    // after the first move of a burst.
    void panesResized();
    bool saveScheduled() const { return saveScheduled_; }

    struct Session {
        int bizType = 0;
        QString sessionId;
        QString parentSessionId;
    };
    // A session (or none) chosen in the list.
    void sessionSelected(const Session* session);
    // The session the invitation list was made for (empty before).
    const QString& invitationSessionId() const { return invitationSession_; }
    void sessionListEmpty();
    // A mail or conversation chosen from outside the window.
    void pushSessionSelected();

    // The new-item button and command: the new item of the shown page's
    // kind.
    void createNew();
    // A new mail, event or contact, whatever page is shown (the hover
    // window's buttons); each counts as a click of its page's button.
    void createNewMail();
    void createNewCalendar();
    void createNewContact();

    // The mail module's send reports.
    void sendProgress(qint64 currentBytes, qint64 totalBytes, qint32 index, qint32 waitings);
    void sendFinished(bool success, bool isDraft, qint32 index, qint32 waitings);

    // The texts of the send display.
    static QString text(const char* key);

signals:
    void pageShown(quint64 page);

private:
    void writeWidths();

    NavigatorView& view_;
    std::shared_ptr<QSettings> store_;
    Hooks hooks_;
    quint64 current_ = Mail;
    int detail_ = 0;
    bool saveScheduled_ = false;
    bool invitationMade_ = false;
    QString invitationSession_;
    bool iconLooping_ = false;
};

}  // namespace biz
