// The interface's one busy indicator: twelve strokes turning (or, in the
// bar style, a stripe running along a track), stepped on the interface
// clock so that tests move it by hand. Named for screen readers ("Loading"
// unless the owner names it after what it waits for). A stopped indicator
// stays shown unless told to hide while stopped; one hidden that way shows
// again when started. GUI thread.
#pragma once

#include <QColor>
#include <QWidget>

class KVMSpinnerView : public QWidget {
public:
    enum class Style { Spinning, Bar };

    explicit KVMSpinnerView(QWidget* parent = nullptr);
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animating_; }
    // The step the indicator shows, 0 to 11.
    int phase() const { return phase_; }
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    void setStyle(Style style);
    Style style() const { return style_; }
    void setDisplayedWhenStopped(bool displayed);
    bool isDisplayedWhenStopped() const { return displayedWhenStopped_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void step();
    QColor color_ = Qt::white;
    Style style_ = Style::Spinning;
    bool animating_ = false;
    bool displayedWhenStopped_ = true;
    int phase_ = 0;
};
