// One row of the signature list in the preferences' signature pane: the
// signature's title, and a delete button shown only while the pointer is
// over the row, when the row's background turns light grey. The list's
// owner gives the row what its delete does; a row without that does
// nothing. A selected row keeps its colours.
// GUI thread.
#pragma once

#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace compose {

class KVMSignatureCellView final : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kNameColour = 0x444444;
    static constexpr QRgb kDeleteColour = 0x535353;
    static constexpr QRgb kHoverColour = 0xEEEEEE;

    explicit KVMSignatureCellView(QWidget* parent = nullptr);

    QLabel* nameLabel() const { return name_; }
    QToolButton* deleteButton() const { return delete_; }
    std::function<void()> deletedBlock;

    void showHover();
    void hideHover();
    // A row handed out again starts without its hover.
    void prepareForReuse() { hideHover(); }
    bool isHovered() const { return hovered_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void onDelete();

    QLabel* name_;
    QToolButton* delete_;
    bool hovered_ = false;
};

}  // namespace compose
