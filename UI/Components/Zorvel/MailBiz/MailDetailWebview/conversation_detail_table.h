// `ConversationDetailTable`: the decisions of the reading pane's column of
// mail cards for one conversation, or one single mail. It keeps the live
// list that feeds the column (the conversation's mails, filtered and sorted
// newest first), makes one cell per row once and keeps it for the row,
// records the heights the cells report, places the floating copy of the
// mail header while the user scrolls through a long mail, keeps a text
// selection in view and hands recall results to the cell of the recalled
// mail.
//
// It holds no widget: it drives a `ConversationDetailView` (the widget
// column in the program, a recording fake in tests) and reads the signed-in
// state through `ConversationDetailEnvironment`. Positions are in points
// from the top of the column, growing downwards.
//
// GUI thread only, like the list's deliveries. Two steps run on a later turn
// of the event loop (through the environment's `post`): re-placing the
// header after a delta that updated rows, and the work of
// `resetDetailCellStates`, so that a reset asked for while the view is
// fetching a cell runs after that fetch.
//
// Each cell holds a web page, which costs memory for as long as it lives,
// shown or not. Once the table has rested a moment after its content
// changed or it was hidden (the environment's `after`), it lets go of the
// cells it does not show: a shown table keeps the cells its rows show (a
// row of an invitation shows a calendar cell, not the mail cell a mail
// left at that row), a hidden one, whose conversation is left behind,
// lets go of that conversation. Either keeps the first
// `kCellsKeptForReuse` rows' cells (unbound when hidden), so that the next
// conversation's first mails come up in pages already made. Two are
// kept: with only the first kept, a conversation of three mails after a
// rest makes two cells anew, and its pane settles some 30-70 ms later.
// With two kept, the one cell made anew is the third, which a pane of the
// usual height shows below its first two mails: the pane comes up as fast
// as with three kept, and the third kept page would hold some 4 MiB more.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_view_model.h"
#include "acd/model.h"
#include "acd/model_delegate.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"

namespace acd {
class FilterSortProxyModel;
}

namespace kvm {

class MailCellDelegate;

// One card of the column. Mail cells and calendar invitation cells share
// it; a cell that cannot handle recall results keeps the defaults.
class ConversationDetailCell {
public:
    virtual ~ConversationDetailCell() = default;

    // Binds the cell to its mail (`mode` 1: a card of the reading pane).
    virtual void setupWithViewModel(const std::shared_ptr<MailDetailViewModel>& viewModel, uint32_t row,
                                    double width, int mode) = 0;
    virtual std::shared_ptr<MailDetailViewModel> viewModel() const = 0;
    // Empty clears the highlight.
    virtual void setKeywordToHighlight(const std::optional<QString>& keyword) = 0;
    // Back to the unbound state; the cell stays with its row.
    virtual void prepareForReuse() = 0;
    virtual uint32_t row() const = 0;

    // Geometry, in points from the cell's top: its height, the bottom of its
    // action buttons (none: empty), and the body view's top.
    virtual double frameHeight() const = 0;
    virtual std::optional<double> actionButtonsBottom() const = 0;
    virtual double bodyTop() const = 0;

    // The rectangle of the user's text selection in the body, from the body
    // view's top; the table installs the callback.
    virtual void setSelectionAreaCallback(std::function<void(const QRectF&)> callback) = 0;

    // A cell that measures itself by other means than a mail cell's
    // controller tells its height through the report, and takes the
    // column's delegate for its presses; the column hands both to every
    // cell it makes.
    virtual void setHeightReport(std::function<void(uint32_t row, double height)> /*report*/) {}
    virtual void setMailCellDelegate(MailCellDelegate* /*delegate*/) {}

    // Recall results of the cell's mail; false when the cell does not take
    // them.
    virtual bool handlesRevokeResults() const { return false; }
    virtual void onRevokeTaskFinished(const QString& /*mailId*/, qint64 /*status*/, qint32 /*failedCount*/) {}
    virtual void onRevokeFailed(const QString& /*mailId*/) {}
    virtual void onRevokeCanceld(const QString& /*mailId*/) {}
};

// What the table shows: the rows, their cells, the scroll position and the
// floating header.
class ConversationDetailView {
public:
    enum class CellKind { Mail, Calendar };
    virtual ~ConversationDetailView() = default;

    // A new cell of the kind, owned by the view, never reused for another row.
    virtual ConversationDetailCell* makeCell(CellKind kind, uint32_t row) = 0;
    // The table is done with the cell (made by `makeCell`, shown at no row):
    // the view lets it go, and with it its page.
    virtual void releaseCell(ConversationDetailCell* cell) = 0;
    // The whole column again, from the table's rows and cells.
    virtual void reloadAllRows() = 0;
    // Row by row: rows reloaded and removed are numbered as before the
    // change, rows inserted as after it.
    virtual void applyRowChanges(const std::vector<uint32_t>& reloaded, const std::vector<uint32_t>& removed,
                                 const std::vector<uint32_t>& inserted) = 0;
    virtual void rowHeightChanged(uint32_t row) = 0;
    virtual double defaultRowHeight() const = 0;
    virtual double width() const = 0;
    virtual double viewportTop() const = 0;
    virtual double viewportHeight() const = 0;
    virtual void scrollTo(double y) = 0;
    virtual void setTableHidden(bool hidden) = 0;

    virtual void setFloatingHeaderHidden(bool hidden) = 0;
    virtual void setFloatingHeaderOffset(double offset) = 0;
    // Whether the header shows its own action buttons.
    virtual void setFloatingHeaderShowsActions(bool shows) = 0;
    virtual void setFloatingHeaderMail(const WANMail& mail, uint32_t row) = 0;
    virtual double floatingHeaderHeight() const = 0;
};

// The table's way to the signed-in state and to the other screens. Every
// member may be empty: the table then does without (no filter lookups
// answer "not mine", no notification is posted, no action runs).
struct ConversationDetailEnvironment {
    // The live lists of a conversation and of one mail; `keep` holds what
    // must live as long as the list.
    struct Source {
        std::shared_ptr<acd::Model> model;
        std::shared_ptr<void> keep;
    };
    std::function<Source(const WANSession&)> modelForSession;
    std::function<Source(const WANMail&)> modelForMail;
    // The row id of the account's Sent folder; empty without an account.
    std::function<std::optional<qint64>()> sentFolderRid;
    // 1: the user reads single mails, not conversations.
    std::function<qint64()> mailShowMode;
    std::function<bool(const QString& email)> isUsersOwnAddress;
    // Makes the table the recall controller's screen; a table that leaves
    // stops being it (when it still is).
    std::function<void(class ConversationDetailTable* table)> becomeRevokeUI;
    std::function<void(class ConversationDetailTable* table)> leaveRevokeUI;
    // A list action (3 reply, 4 reply all, 5 forward, 9 delete, 16 save).
    std::function<void(qint32 type, const WANMail& mail)> performSessionAction;
    // Marks the mail read or unread; `done` with the mail read again.
    std::function<void(const WANMail& mail, bool isRead, std::function<void(const WANMail&)> done)> changeReadStatus;
    std::function<void(uint32_t row)> printRow;
    // Shows the contact card of the mail's sender; at the avatar when
    // `atPoint` is empty.
    std::function<void(const WANMail& mail, std::optional<QPointF> atPoint)> showContactCard;
    // Runs work on a later turn of the event loop.
    std::function<void(std::function<void()> work)> post;
    // Runs work once, `ms` milliseconds from now. Empty: the table keeps
    // every cell it made.
    std::function<void(int ms, std::function<void()> work)> after;
    std::function<void(const QString& line)> log;
};

// The program's environment: the mail module's lists for the first account,
// its Sent folder, the settings' show mode, the active user's addresses, the
// account's recall controller and the shell's notification bus; `post`
// queues to the GUI thread.
ConversationDetailEnvironment defaultConversationDetailEnvironment();
// The settings' mail show mode that the program's environment reads each
// time it filters, installed by the shell, which holds the settings; none
// installed (or an empty one) reads as conversations.
void setProgramMailShowMode(std::function<qint64()> mode);

class ConversationDetailTable {
public:
    // The list adapter's limits: a delta within them reaches the view row by
    // row, a larger one reloads the whole column.
    static constexpr size_t kMaxRowUpdates = 100;
    static constexpr size_t kMaxRowInserts = 100;
    static constexpr size_t kMaxRowUpdatesAndInserts = 150;
    static bool deltaGoesRowByRow(size_t updated, size_t inserted);
    // Whether a cell bound to `shown` would show `next` the same: the same
    // mail, with the same values of every field the cell, its header, the
    // conversation filter and the order read. A delta that changes only
    // other fields leaves the row's cell bound as it is.
    static bool showsSameMail(const WANMail& shown, const WANMail& next);

    // How long the table rests after a change of its content, or after it
    // was hidden, before it lets go of the cells it does not show.
    static constexpr int kSpareCellRestMs = 500;
    static constexpr uint32_t kCellsKeptForReuse = 2;

    static constexpr qint32 kSentFolderType = 4;
    static constexpr qint32 kCalendarBizType = 1;

    ConversationDetailTable(ConversationDetailView* view, ConversationDetailEnvironment environment, qint64 mode);
    ~ConversationDetailTable();
    ConversationDetailTable(const ConversationDetailTable&) = delete;
    ConversationDetailTable& operator=(const ConversationDetailTable&) = delete;

    // ---- content, set by the reading pane
    void updateWithSession(const WANSession& session);
    void updateWithMail(const WANMail& mail);
    void updateWithModel(const std::shared_ptr<acd::Model>& model, std::shared_ptr<void> keep = nullptr);
    void showEmptyView();
    void setHidden(bool hidden);
    void resetDetailCellStates();

    bool shouldFilter = false;
    bool shouldShowSession = false;
    std::optional<qint64> curFolderRid;
    QString searchTerm;
    WANMail searchTarget;

    // ---- rows
    uint32_t numberOfRows() const;
    // Null past the last row.
    WANMail mailAtRow(uint32_t row) const;
    // The row's cell, made on first use and configured on every call.
    ConversationDetailCell* cellForRow(uint32_t row);
    // The row's cell as last configured, or null when none was made yet.
    ConversationDetailCell* cachedCellForRow(uint32_t row) const;
    double heightOfRow(uint32_t row) const;
    void rowHeightChanged(uint32_t row, uint32_t height);
    // The sum of the heights of the rows above `row`.
    double topOfRow(uint32_t row) const;
    ConversationDetailCell* detailCellForMailId(const QString& mailId) const;
    // Whether the conversation filter keeps the mail.
    bool filterAccepts(const WANMail& mail) const;

    // ---- scrolling
    void tableViewDidScroll();
    void handleSelectionAreaChange(ConversationDetailCell* cell, const QRectF& rect);

    // ---- the floating header's buttons
    void avatarButtonPressed();
    void senderTokenFieldPressed(const QPointF& at);
    void blankAreaPressed();
    void replyPressed();
    void replyAllPressed();
    void forwardPressed();
    void deletePressed();
    void savePressed();
    void printPressed();
    void unreadDotPressed();
    const WANMail& floatingMail() const { return floatingMail_; }
    uint32_t floatingRow() const { return floatingRow_; }
    bool floatingHeaderShown() const { return floatingShown_; }

    // ---- recall results
    void onRevokeTaskFinished(const QString& mailId, qint64 status, qint32 failedCount);
    void onRevokeFailed(const QString& mailId);
    void onRevokeCanceld(const QString& mailId);

private:
    class Adapter;

    ConversationDetailCell* cachedCell(std::map<uint32_t, ConversationDetailCell*>& cache,
                                       ConversationDetailView::CellKind kind, uint32_t row);
    // Forgets the row heights and unbinds every cell (they stay with their
    // rows).
    void resetCellsNow();
    void showFloatingView();
    void hideFloatingView();
    void performOnFloatingMail(qint32 type);
    void post(std::function<void()> work);
    void log(const QString& line);
    void applyDelta(const IndexPathDelta& before, const IndexPathDelta& after);
    // True (and the cell's record the row's newest) when the row's cell is
    // bound and shows the row's mail as it now is.
    bool rowShowsItsMail(uint32_t row);
    // Whether every row's cell is bound to the mail now at its row.
    bool rowsKeepTheirMails() const;
    void forgetSource();
    // Lets go of the cells the table does not show, once it has rested.
    void releaseSpareCellsAfterRest();
    void releaseSpareCells();

    ConversationDetailView* const view_;
    ConversationDetailEnvironment environment_;
    const qint64 viewMode_;
    std::shared_ptr<acd::FilterSortProxyModel> proxy_;
    std::shared_ptr<void> keep_;
    std::shared_ptr<Adapter> adapter_;
    std::optional<qint64> sentFolderRid_;
    std::map<uint32_t, uint32_t> rowHeightCache_;
    std::map<uint32_t, ConversationDetailCell*> mailDetailCellCache_;
    std::map<uint32_t, ConversationDetailCell*> calendarMailDetailCellCache_;
    WANMail floatingMail_;
    uint32_t floatingRow_ = 0;
    bool floatingShown_ = false;
    bool hidden_ = false;
    // Counts the changes of content and visibility; a rest is over when
    // another one comes.
    quint64 changes_ = 0;
    // Answers posted for later check it, so none runs once the table is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kvm
