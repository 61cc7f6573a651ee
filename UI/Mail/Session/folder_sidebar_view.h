// The folder sidebar's widget: the compose button over one list of the
// sidebar's rows, painted by the sidebar delegate. It forwards selections,
// clicks and presses on the rows' buttons to the controller and does what
// the controller asks of its view. Dragging a section header moves the
// window, as a moveable view over each header would. GUI thread.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "UI/Mail/Session/folder_sidebar_controller.h"

class QListView;
class QMenu;
class KVMButton1;

namespace mailsession {

class FolderSidebarDelegate;

class FolderSidebarWidget : public QWidget, public FolderSidebarView {
    Q_OBJECT

public:
    explicit FolderSidebarWidget(FolderSidebarController& controller, QWidget* parent = nullptr);
    ~FolderSidebarWidget() override;

    int selectedRow() const override;
    void selectRow(int row) override;
    void reloadRows() override;
    int tableWidth() const override;
    void askName(const QString& messageKey, const QString& startText,
                 std::function<void(const QString&)> accepted) override;
    void showError(const QString& text) override;

    // The context menu for a point of the list's viewport, as a right click
    // there would open it (null: none); the click's row is selected first.
    std::unique_ptr<QMenu> menuAt(const QPoint& point);
    std::unique_ptr<QMenu> buildMenu(SidebarMenu menu);

    QListView* list() const { return list_; }
    FolderSidebarDelegate* delegate() const { return delegate_; }
    KVMButton1* composeButton() const { return compose_; }
    FolderSidebarController& controller() { return controller_; }

    // The list's row at a point of its viewport pressed as a user would
    // (buttons first, then selection and click).
    void pressAt(const QPoint& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Handles a press on a row's button; false when the point has none.
    bool pressButton(const QPoint& point);
    bool isHeaderAt(const QPoint& point) const;

    FolderSidebarController& controller_;
    QListView* list_ = nullptr;
    FolderSidebarDelegate* delegate_ = nullptr;
    KVMButton1* compose_ = nullptr;
    bool eatRelease_ = false;
    // Where the pointer was last seen while a header drags the window.
    std::optional<QPoint> headerDrag_;
};

}  // namespace mailsession
