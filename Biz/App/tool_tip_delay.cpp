#include "Biz/App/tool_tip_delay.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyle>

namespace biz {

namespace {

// Qt asks the application's style how long a tool tip waits.
class ToolTipDelayStyle final : public QProxyStyle {
public:
    ToolTipDelayStyle(const QString& base, int delayMs) : QProxyStyle(base), delayMs_(delayMs) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return delayMs_;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

private:
    const int delayMs_;
};

}  // namespace

void setInitialToolTipDelay(int ms) {
    QStyle* current = QApplication::style();
    if (!current) return;
    QString base = current->name();
    if (auto* ours = dynamic_cast<ToolTipDelayStyle*>(current)) {
        if (ours->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, nullptr, nullptr) == ms) return;
        base = ours->baseStyle()->name();
    }
    // Over a fresh copy of the style in use: the application owns its style
    // and deletes the old one.
    QApplication::setStyle(new ToolTipDelayStyle(base, ms));
}

}  // namespace biz
