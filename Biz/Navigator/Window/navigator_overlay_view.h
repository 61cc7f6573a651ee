// A 4 x 30 marker in the navigator's blue (#3580DF) at the window's left
// edge, level with the mail button's top. The navigator makes one, hidden,
// and nothing shows it: the page buttons' own checked look marks the page.
#pragma once

#include <QPointer>
#include <QWidget>

namespace biz {

class KVMNavigatorOverlayView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 4;
    static constexpr int kHeight = 30;

    explicit KVMNavigatorOverlayView(QWidget* parent = nullptr);
    // Keeps the marker's top at `anchor`'s top and its left at `content`'s
    // left edge, as both move.
    void pin(QWidget* anchor, QWidget* content);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QPointer<QWidget> anchor_;
    QPointer<QWidget> content_;
};

}  // namespace biz
