// The colour picker the formatting toolbar shows in a popover at its text
// and background colour buttons: six large swatches, a separator, 32 small
// swatches in eight columns of one hue each (strong, medium, light, then a
// grey) and a button that opens the system colour dialog. Every chosen
// colour goes to the delegate and then to `colorPickedBlock`; the picker
// never closes its popover itself. GUI thread.
#pragma once

#include <QColor>
#include <QColorDialog>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPushButton;
class QToolButton;

namespace compose {

// The six large swatches.
const QList<QColor>& colourPickerMainColours();
// The 32 small swatches, the default font window's colour list too.
const QList<QColor>& colourPickerSubColours();

class ColourPickerDelegate {
public:
    virtual ~ColourPickerDelegate() = default;
    virtual void onColorPicked(const QColor& /*colour*/) {}
};

class ColourPickerController final : public QWidget {
    Q_OBJECT

public:
    // Swatch tags: a large swatch its index, a small one 100 plus its index.
    static constexpr int kSubTagBase = 100;

    explicit ColourPickerController(QWidget* parent = nullptr);
    ~ColourPickerController() override;

    ColourPickerDelegate* delegate = nullptr;  // not owned
    std::function<void(const QColor&)> colorPickedBlock;

    // The swatch button of a tag; null for an unknown tag.
    QToolButton* swatchButton(int tag) const;
    QPushButton* colourPanelButton() const { return panelButton_; }
    // A swatch was chosen.
    void onColorPicked(int tag);
    // Opens the system colour dialog (RGB sliders), made once and shared.
    void onColorMenuClicked();
    QColorDialog* colourPanel() const { return panel_; }
    // A colour picked in the dialog reaches the opener as a swatch does.
    void onSelectColorFromPanel(const QColor& colour);
    // The popover is closing: a visible colour dialog goes too.
    void popoverWillClose();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void hand(const QColor& colour);
    QToolButton* createColorBtnWithColor(const QColor& colour, bool large, int tag);

    QList<QToolButton*> swatches_;
    QPushButton* panelButton_ = nullptr;
    QPointer<QColorDialog> panel_;
};

}  // namespace compose
