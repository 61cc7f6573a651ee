// The mail search field's suggestions in its drop-down: a first row that
// searches the whole mail for the typed text (two check boxes narrow it to
// the subject or the body), a header row choosing what people are matched
// against (from, to, contains), then the people the service suggested.
// `KVMMailSearchSuggestionController` is the drop-down list's model owner
// and delegate; while the drop-down is shown it watches the application's
// mouse and key presses: Up, Down and Return move and choose in the list
// while the focus stays in the field, a click outside hides the list and is
// eaten. A chosen row tells the delegate the keyword and scope to search.
// GUI thread.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <memory>
#include <optional>
#include <vector>

#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_folder.h"

class QKeyEvent;
class QMouseEvent;

namespace zorvel_gen {
class SessionSuggestViewModel;
}

namespace kvm {

class KVMSearchDisplayController;

// Search scopes.
enum MailSearchScope : qint64 {
    kSearchScopeAll = 0,
    kSearchScopeBody = 1,
    kSearchScopeSubject = 2,
    kSearchScopeFrom = 3,
    kSearchScopeTo = 4,
    kSearchScopeContains = 5,
};

inline constexpr char kSearchSettingSearchSubject[] = "kSearchSettingSearchSubject";
inline constexpr char kSearchSettingSearchBody[] = "kSearchSettingSearchBody";

// One suggestion of the search presenter, as the drop-down reads it.
struct WANSessionSuggestViewModel {
    QString searchTerm;
    qint64 scope = 0;
    QList<WANAttendee> attendee;
    // One attendee: its address; more: each address followed by ";"; none:
    // empty.
    QString attendeeKeyword() const;
};

// The presenter's suggestions grouped by scope, each group in order.
QMap<qint64, QList<WANSessionSuggestViewModel>> groupSuggestions(
    const std::vector<std::shared_ptr<zorvel_gen::SessionSuggestViewModel>>& suggestions);

// One row of the drop-down.
struct KVMMailSearchRowObj {
    enum Style { SearchAll = 0, Contact = 1 };
    bool isGroup = false;  // the header row
    QString title, subTitle, email, keyword;
    int style = SearchAll;
    qint64 scope = 0;
};

class MailSearchSuggestionModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_.size(); }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void setRows(QList<KVMMailSearchRowObj> rows);
    const KVMMailSearchRowObj* row(int index) const;
    const QList<KVMMailSearchRowObj>& rows() const { return rows_; }

private:
    QList<KVMMailSearchRowObj> rows_;
};

class KVMMailSearchSuggestionController;

// Paints the three kinds of rows (header 40, search-all 86, person 60) and
// finds the check boxes and segments under a point.
class MailSearchSuggestionDelegate final : public QStyledItemDelegate {
public:
    static constexpr int kHeaderHeight = 40;
    static constexpr int kSearchAllHeight = 86;
    static constexpr int kContactHeight = 60;
    static constexpr int kSegmentWidth = 80;

    explicit MailSearchSuggestionDelegate(KVMMailSearchSuggestionController* controller, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), controller_(controller) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QRect subjectBoxRect(const QRect& row);
    static QRect bodyBoxRect(const QRect& row);
    static QRect segmentRect(const QRect& row, int segment);

private:
    KVMMailSearchSuggestionController* controller_;
};

class KVMMailSearchSuggestionDelegate {
public:
    virtual ~KVMMailSearchSuggestionDelegate() = default;
    virtual void mailSearchSuggestionControllerDidSelectSearchKey(KVMMailSearchSuggestionController* controller,
                                                                  const QString& keyword, qint64 scope) = 0;
};

class KVMMailSearchSuggestionController : public QObject {
    Q_OBJECT

public:
    explicit KVMMailSearchSuggestionController(KVMSearchDisplayController* display, QObject* parent = nullptr);
    ~KVMMailSearchSuggestionController() override;

    void setDelegate(KVMMailSearchSuggestionDelegate* delegate) { delegate_ = delegate; }
    void searchTermDidChange(const QString& text) { searchTerm_ = text; }
    void folderDidChanged(const WANFolder& folder) { folder_ = folder; }
    void updateSuggestionList(const QMap<qint64, QList<WANSessionSuggestViewModel>>& suggestions);
    void updateSuggestionListWithContactScope(qint64 scope);
    // Chooses a row: its keyword and scope go to the delegate (row 0: the
    // field's text, in the scope the check boxes give), the field shows the
    // keyword and gives up the focus, and the drop-down hides.
    void tableViewSelectionAtRow(int row);

    const QList<KVMMailSearchRowObj>& searchResults() const { return model_->rows(); }
    const QList<qint64>& contactScopes() const { return contactScopes_; }
    std::optional<qint64> currentContactScope() const { return currentContactScope_; }
    MailSearchSuggestionModel* model() const { return model_; }
    KVMSearchDisplayController* searchDisplayController() const { return display_; }

    // The watch of the application's presses, on from the start: it is
    // installed while the drop-down is shown.
    void registerMonitors();
    void unregisterMonitors();
    bool isWatchingPresses() const { return watching_; }

    // The check boxes of the search-all row (user defaults).
    static bool searchSubject();
    static bool searchBody();
    static void setSearchScopes(bool subject, bool body);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KVMMailSearchRowObj searchAllRow(const QString& term) const;
    void appendContacts(QList<KVMMailSearchRowObj>& rows) const;
    void reload(QList<KVMMailSearchRowObj> rows);
    int selectedRow() const;
    void selectRow(int row);
    bool handleMousePress(QMouseEvent* event);
    bool handleKeyPress(QKeyEvent* event);

    QPointer<KVMSearchDisplayController> display_;
    MailSearchSuggestionModel* model_;
    KVMMailSearchSuggestionDelegate* delegate_ = nullptr;
    QString searchTerm_;
    WANFolder folder_;
    QMap<qint64, QList<WANSessionSuggestViewModel>> suggests_;
    QList<qint64> contactScopes_;
    std::optional<qint64> currentContactScope_;
    void updateWatch();
    bool monitoring_ = false;
    bool watching_ = false;
};

}  // namespace kvm
