// The folder colour chooser: the five calendar colours as swatches in a
// row (156 x 44), the folder's colour marked, reporting the swatch the user
// presses. It stores nothing; the folder list stores the colour and closes
// it. Each swatch is a button named "Colour <n>" (Tab, Space).
#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

class QAbstractButton;

namespace calendarui {

class KVMChooseCalendarFolderColorViewController : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 156;
    static constexpr int kHeight = 44;

    // `selected` is marked when it is one of the palette's colours (the
    // last match counts).
    KVMChooseCalendarFolderColorViewController(const QColor& selected, std::function<void(const QColor&)> chooseColorBlock,
                                               QWidget* parent = nullptr);
    static bool isColorEqual(const QColor& color, const QColor& another);
    int selectedIndex() const { return selected_; }
    QAbstractButton* swatch(int index) const { return swatches_.value(index); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void(const QColor&)> choose_;
    QList<QAbstractButton*> swatches_;
    int selected_ = -1;
};

}  // namespace calendarui
