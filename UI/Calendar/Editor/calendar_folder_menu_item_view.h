// One calendar folder as a pop-up item shows it: the folder's colour swatch
// and its display name, on a light grey while the pointer is over it. The
// editor shows the chosen folder with one of these that never highlights
// (hovering off): it is a label of the pop-up, not an item to pick. GUI
// thread.
#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

#include "bridge/records/wan_folder.h"

namespace kvm {

class KVMChooseCalendarFolderMenuItemView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSwatchSize = 12;
    // The name starts 22 from the view's left edge, after the swatch, and
    // leaves this much after it: an item is its name's width + 36.
    static constexpr int kNameLeft = 22;
    static constexpr int kNameRight = 14;
    static QColor hoverColor() { return QColor(238, 238, 238); }

    explicit KVMChooseCalendarFolderMenuItemView(QWidget* parent = nullptr);

    // Shows the folder's swatch and name; a null folder leaves the view as
    // it is.
    void setFolder(const WANFolder& folder);
    const WANFolder& folder() const { return folder_; }

    // Off, the view follows no pointer and never highlights.
    void setCanHover(bool on);
    bool canHover() const { return canHover_; }
    bool isHovering() const { return isHovering_; }

    QLabel* colorImageView() const { return colorImageView_; }
    QLabel* folderNameText() const { return folderNameText_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovering(bool on);

    WANFolder folder_;
    QLabel* colorImageView_;
    QLabel* folderNameText_;
    bool canHover_ = false;
    bool isHovering_ = false;
};

}  // namespace kvm
