// The completion list's window: a frameless window that never takes the
// focus, over a list of the controller's rows (36 pixels each, 2 apart,
// the selected one on a grey fill; a source's own row views over it when
// it has them), rounded 8 on a light grey, with a window's shadow where the
// desktop composites. While it shows it watches the application's keys and
// clicks for the controller. GUI thread.
#pragma once

#include <QListView>
#include <QPointer>
#include <QWidget>

#include "UI/Components/Common/MTTokenField/mt_token_completion_controller.h"

class MTTokenCompletionRows;
class KVMShadowPlate;

// `_MTTokenCompletionTableView` (a name C++ reserves) is this window's list view, no class of its own; its `reloadData` and `resetWindowFrame` are the controller's `reloadTable`.
class MTTokenCompletionListPopup final : public QWidget, public MTTokenCompletionPopup {
    Q_OBJECT

public:
    explicit MTTokenCompletionListPopup(MTTokenCompletionWindowController& controller);
    ~MTTokenCompletionListPopup() override;

    // Makes the application's controller show its lists in this window.
    static void installAsSharedPopup();

    void reloadData() override;
    void setGeometry(const QRectF& geometry) override;
    QRectF geometry() const override;
    void show() override;
    void hide() override;
    bool isVisible() const override;
    int selectedRow() const override;
    void selectRow(int row) override;
    void scrollRowToVisible(int row) override;
    bool firstRowReady() const override;
    void setEventMonitor(bool on) override;

    QListView& listView() { return *list_; }
    KVMShadowPlate* shadowPlate() const { return plate_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives the rows in view the source's own views, when it has them.
    void makeShownCells();

    QPointer<MTTokenCompletionWindowController> controller_;
    MTTokenCompletionRows* rows_;
    QListView* list_;
    KVMShadowPlate* plate_ = nullptr;
    bool monitoring_ = false;
    bool ownCells_ = false;
};
