// The formatting toolbar's small pickers: the table picker (a popover with
// a grid of 10 by 10 squares; the user points at a table size and
// clicks), the alignment picker (a popover with three buttons) and the
// link sheet (a window-modal dialog with one field for a URL, whose OK
// button is enabled only for a text that looks like a URL). Each is made
// by the toolbar on first use and kept; each answers through a block or a
// delegate. GUI thread.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "UI/Mail/Compose/toolbar_picker_grid.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace compose {

// The grid of the table picker; tracks the pointer without a press.
class TableSelectView final : public QWidget {
    Q_OBJECT

public:
    explicit TableSelectView(QWidget* parent = nullptr);
    TableSelectGrid& grid() { return grid_; }
    QSize sizeHint() const override { return QSize(220, 220); }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TableSelectGrid grid_;
};

// The table picker's content: the grid and the label "rows X columns".
class TablePickerController final : public QWidget {
    Q_OBJECT

public:
    explicit TablePickerController(QWidget* parent = nullptr);

    TableSelectView* selectView() const { return selectView_; }
    QLabel* infoLabel() const { return infoLabel_; }
    // Called with the size under the pointer when the user clicks.
    std::function<void(unsigned rows, unsigned columns)> tableSelectedBlock;
    // The click: the block, then the popover closes.
    void onComposeViewClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TableSelectView* selectView_ = nullptr;
    QLabel* infoLabel_ = nullptr;
};

class AlignmentSelectDelegate {
public:
    virtual ~AlignmentSelectDelegate() = default;
    // 0 left, 1 centre, 2 right.
    virtual void onSelectAlignment(unsigned /*alignment*/) {}
};

// Three buttons; the picker stays open after a choice.
class AlignmentPicker final : public QWidget {
    Q_OBJECT

public:
    explicit AlignmentPicker(QWidget* parent = nullptr);
    AlignmentSelectDelegate* delegate = nullptr;  // not owned
    void onLeft() { choose(0); }
    void onCenter() { choose(1); }
    void onRight() { choose(2); }

private:
    void choose(unsigned alignment);
};

class MakeLinkControllerDelegate {
public:
    virtual ~MakeLinkControllerDelegate() = default;
    virtual void onlinkMake(const QString& url) = 0;
};

// The link sheet, loaded once and reused; its field keeps the last text.
class MakeLinkController final : public QObject {
    Q_OBJECT

public:
    MakeLinkController();
    ~MakeLinkController() override;

    MakeLinkControllerDelegate* delegate = nullptr;  // not owned
    // Opens the sheet on the window (window-modal).
    void activateSheetInWindow(QWidget* window);
    // Ends the sheet: OK sends the field's link to the delegate.
    void done();
    // The link a mail may carry for a typed text: an http(s) address with
    // a host, a mailto or a tel address, trimmed; empty for anything else
    // (a script's or a file's address would act on the reader's side).
    static QString mailLink(const QString& text);
    void cancel();

    QDialog* sheet() const { return sheet_; }
    QLineEdit* linkTextField() const { return field_; }
    QPushButton* okButton() const { return ok_; }

private:
    void load(QWidget* window);
    void finished(int response);

    QPointer<QDialog> sheet_;
    QLineEdit* field_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace compose
