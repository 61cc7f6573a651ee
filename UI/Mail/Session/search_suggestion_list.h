// The drop-down list of the mail search field's suggestions: its model
// over `MailSearchSuggestionRows`, the delegate that paints the three kinds
// of rows (header 40, search-all 86, person 60) and finds the check boxes
// and segments under a point, and `KVMMailSearchSuggestionController`, the
// list's owner. While the drop-down is shown the controller watches the
// application's mouse and key presses: Up, Down and Return typed in the
// field move and choose in the list while the focus stays there, a click
// outside the list in the field's window hides it and is eaten; a click in
// another window, the field losing the focus or its window left hides the
// list and takes nothing. A chosen row tells the delegate the keyword and
// scope to search. GUI thread.
#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>

#include "UI/Mail/Session/row_photos.h"
#include "UI/Mail/Session/search_suggestions.h"
#include "bridge/records/wan_folder.h"

class QKeyEvent;
class QMouseEvent;

namespace kvm {

class KVMSearchDisplayController;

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

    static constexpr int kAvatarSide = 36;

    // `view` repaints when a person's picture arrives.
    MailSearchSuggestionDelegate(KVMMailSearchSuggestionController* controller, QAbstractItemView* view);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QRect subjectBoxRect(const QRect& row);
    static QRect bodyBoxRect(const QRect& row);
    static QRect segmentRect(const QRect& row, int segment);

private:
    KVMMailSearchSuggestionController* controller_;
    RowPhotos* photos_;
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
    void searchTermDidChange(const QString& text) { rows_.setSearchTerm(text); }
    void folderDidChanged(const WANFolder& folder) { rows_.setFolderType(folder.isNull() ? -1 : folder.type()); }
    void updateSuggestionList(const QMap<qint64, QList<WANSessionSuggestViewModel>>& suggestions);
    void updateSuggestionListWithContactScope(qint64 scope);
    // Chooses a row: its keyword and scope go to the delegate (row 0: the
    // field's text, in the scope the check boxes give), the field shows the
    // keyword and gives up the focus, and the drop-down hides.
    void tableViewSelectionAtRow(int row);

    const QList<KVMMailSearchRowObj>& searchResults() const { return rows_.rows(); }
    const QList<qint64>& contactScopes() const { return rows_.contactScopes(); }
    std::optional<qint64> currentContactScope() const { return rows_.currentContactScope(); }
    MailSearchSuggestionModel* model() const { return model_; }
    KVMSearchDisplayController* searchDisplayController() const { return display_; }

    // The watch of the application's presses, on from the start: it is
    // installed while the drop-down is shown.
    void registerMonitors();
    void unregisterMonitors();
    bool isWatchingPresses() const { return watching_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload();
    int selectedRow() const;
    void selectRow(int row);
    bool handleMousePress(QMouseEvent* event);
    bool handleKeyPress(QKeyEvent* event);
    void updateWatch();

    QPointer<KVMSearchDisplayController> display_;
    MailSearchSuggestionModel* model_;
    KVMMailSearchSuggestionDelegate* delegate_ = nullptr;
    MailSearchSuggestionRows rows_;
    bool monitoring_ = false;
    bool watching_ = false;
};

}  // namespace kvm
