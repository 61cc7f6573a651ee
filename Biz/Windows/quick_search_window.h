// The quick-search window: a frameless tool window with a search field that
// grows, once results come, into a grouped result list on the left and a
// preview of the selected result on the right. Up and Down in the field move
// through the results (headers are skipped), Escape clears the keyword,
// then closes. Return, or a double-click on a mail or an event, asks for it
// to be opened (Return: the selected result, else the first). A keyword
// that finds nothing says so in the field's row. Losing the focus to
// another window is announced, so that the main window can close it.
#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QWidget>

#include "Biz/Windows/quick_search_controller.h"
#include "UI/Mail/Session/row_photos.h"
#include "bridge/records/wan_account.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;

namespace biz {

// The result list's rows. A mail shows the image "search_mail_24", an event
// "search_calendar_24", a contact its avatar: the letter avatar of its name
// until the service's picture of its address has come.
class QuickSearchModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles { IsGroupRole = Qt::UserRole + 1, TypeRole, DetailRole };
    // The side of a result's image, as the row's delegate draws it.
    static constexpr int kImageSide = 18;
    explicit QuickSearchModel(const QuickSearchController& controller, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void reset();

private:
    const QuickSearchController& controller_;
    // Asked from `data`, which starts a picture's load at most once.
    mutable kvm::RowPhotos photos_;
};

class QuickSearchWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 720;
    static constexpr int kCollapsedHeight = 58;
    static constexpr int kExpandedHeight = 480;

    explicit QuickSearchWindow(QuickSearchController::Search search, QWidget* parent = nullptr);

    // The combined search of the core for the account, answering on the
    // GUI thread while `receiver` lives.
    static QuickSearchController::Search coreSearch(const WANAccount& account, QObject* receiver);
    // The find key's toggle over `host`: closes the window `shown` holds if
    // it is visible, else opens a fresh one a fifth down the host's frame,
    // its search made by `source` (none: no search) and an opened result
    // handed to `opened` (a mail is opened in a reading window first).
    // Losing the focus to another window closes it.
    static void toggle(QPointer<QuickSearchWindow>& shown, QWidget* host,
                       const std::function<QuickSearchController::Search(QObject*)>& source,
                       std::function<void(const QuickSearchRow&)> opened);

    void setSearch(QuickSearchController::Search search) { controller_.setSearch(std::move(search)); }
    QuickSearchController& controller() { return controller_; }
    QLineEdit* searchField() const { return field_; }
    QListView* resultList() const { return list_; }
    QLabel* preview() const { return preview_; }
    // The view of a result's record (an event, a contact) in the preview
    // pane, by the row's type; none: the row's preview text. Set by the
    // program.
    using ResultPreview = std::function<QWidget*(const QVariant& object, QWidget* parent)>;
    static void setResultPreview(QuickSearchRow::Type type, ResultPreview preview);
    // The view the shown result's preview is, or null.
    QWidget* shownPreview() const { return shownPreview_; }
    // "No results", shown while the keyword typed found nothing.
    QLabel* noResultsLabel() const { return noResults_; }

signals:
    // A double-click on a mail or an event row.
    void resultOpened(const biz::QuickSearchRow& row);
    void resignedKey();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setExpanded(bool expanded);
    void showSelection(int row);
    void open(int row);

    QuickSearchController controller_;
    QuickSearchModel model_;
    QLineEdit* field_ = nullptr;
    QWidget* body_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* preview_ = nullptr;
    QHBoxLayout* panes_ = nullptr;
    QPointer<QWidget> shownPreview_;
    QLabel* noResults_ = nullptr;
    void dropPreview();
};

}  // namespace biz
