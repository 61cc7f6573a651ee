// One row of a sent mail's per-recipient status list: the recipient's name
// on the left, the time of the status (when known) on the right. The row
// takes its fonts and colours from the application's style schema each
// time it paints (name: medium 12 in t3, time: regular 12 in t2), so the
// schema wins over any setting made before, and a selected or emphasised
// row keeps the same text colours as any other.
//
// `WANReceiverStatusCell` is the row as a widget; `paintReceiverStatusRow`
// draws the same texts for a list delegate. GUI thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

class QPainter;

namespace kvm {

struct ReceiverStatusRowStyle {
    QFont nameFont;
    QColor nameColor;
    QFont timeFont;
    QColor timeColor;
};
// The style schema's current row style.
ReceiverStatusRowStyle receiverStatusRowStyle();

// Draws the name (elided) and the time into `rect`, 16 points in from
// either side; the selection state changes nothing here.
void paintReceiverStatusRow(QPainter& painter, const QRect& rect, const QString& name, const QString& time);

class WANReceiverStatusCell final : public QWidget {
    Q_OBJECT

public:
    explicit WANReceiverStatusCell(QWidget* parent = nullptr);

    QLabel* nameTextField() const { return name_; }
    QLabel* timeTextField() const { return time_; }
    // A list's selected or emphasised look: ignored, the texts keep their
    // colours.
    void setBackgroundStyle(int) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyStyle();

    QLabel* name_;
    QLabel* time_;
};

}  // namespace kvm
