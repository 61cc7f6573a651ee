// The header above the session list: a button that folds and unfolds the
// folder list, a rounded search field, and under them a filter bar whose
// button names the current filter. The header only reports what the user
// did, through its closures; the session list decides, and tells it what
// to show (folded or not, the placeholder, the filter title, the filter
// bar shown or hidden). Dragging its empty area moves the window.
//
// The header is 64 pixels high with the filter bar and 40 without. GUI
// thread.
#pragma once

#include <QString>
#include <functional>

#include "UI/Components/Common/kvm_view_kinds.h"

class QLineEdit;
class QToolButton;

class KVMSessionHeaderView : public KVMMoveableView {
    Q_OBJECT

public:
    static constexpr int kSearchRowHeight = 40;
    static constexpr int kFilterBarHeight = 24;
    static constexpr int kSearchBoxRadius = 12;

    explicit KVMSessionHeaderView(QWidget* parent = nullptr);
    // The header as the list makes it.
    static KVMSessionHeaderView* loadFromNib(QWidget* parent = nullptr) { return new KVMSessionHeaderView(parent); }

    QLineEdit* searchField() const { return searchField_; }
    QToolButton* filterButton() const { return filterButton_; }
    QToolButton* folderListShowButton() const { return folderListShowButton_; }
    // The rounded box behind the search field.
    QWidget* backgroudView() const { return backgroudView_; }
    // The filter bar holding the filter button.
    QWidget* filterView() const { return filterView_; }

    // The search text, trimmed; Return in the field passes it on.
    std::function<void(const QString& text)> searchInvokeCallback;
    std::function<void()> mailFolderShowButtonToggledCallback;
    std::function<void()> mailFilterToggledCallback;

    bool isFolderlistFolded() const { return isFolderlistFolded_; }
    // Folded shows "view_2", unfolded "view_3".
    void setIsFolderlistFolded(bool folded);
    // The name of the folder-list button's current icon.
    QString folderListIconName() const { return isFolderlistFolded_ ? QStringLiteral("view_2") : QStringLiteral("view_3"); }

    void updateSearchFieldPlaceHolder(const QString& text);
    void updateFilterButtonTitle(const QString& text);
    // Empties the search field, takes its focus away and puts the default
    // filter title back (another folder or tag was chosen).
    void clearState();
    void hideFilterView();
    void showFilterView();
    bool isFilterViewShown() const { return filterShown_; }

    // The buttons' and the field's actions, as a user's press runs them.
    void seachFieldAction();
    void showFolderToggled();
    void filterButtonPressed();

    // The separator lines for a header of `size`: under the search row
    // when the filter bar is shown, and always along the bottom edge.
    static QList<QRect> separatorLines(const QSize& size, bool filterShown);
    static QColor separatorColor() { return QColor(221, 221, 221); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* searchField_ = nullptr;
    QToolButton* filterButton_ = nullptr;
    QToolButton* folderListShowButton_ = nullptr;
    QWidget* backgroudView_ = nullptr;
    QWidget* filterView_ = nullptr;
    bool isFolderlistFolded_ = false;
    bool filterShown_ = true;
};
