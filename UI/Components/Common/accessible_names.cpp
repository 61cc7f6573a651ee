/*
 * An application-wide event filter gives widgets an accessible name when they are polished or
 * shown, or when their tool tip changes. Each such event runs the same path: check that the
 * current name may be replaced, derive a new one from the widget's kind, then store it on the
 * widget with a record of what was given. An empty result means there is nothing to give and the
 * widget stays as it is.
 */
#include "UI/Components/Common/accessible_names.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include "Infrastructure/Category/kvm_localized.h"

namespace kvm {

namespace {

// The name this filter gave, so that it may give another later; a screen's
// own name is never replaced, also one the screen sets after the filter's.
constexpr const char* kGivenName = "quenrakGivenAccessibleName";

// Drops mnemonic marks and folds white space, so "&Save  as" becomes "Save as".
QString plain(QString text) {
    text.remove(QLatin1Char('&'));
    return text.simplified();
}

QString labelFor(const QWidget* field) {
    const QWidget* window = field->window();
    // Searches the whole window, since a label need not be a sibling of its field; the first buddy
    // with text wins.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() == field && !label->text().isEmpty()) return plain(label->text());
    }
    return {};
}

// A field inside a control of ours (an address field's editor) is named by
// the nearest control around it that has a name.
QString enclosingName(const QWidget* widget) {
    // Stops below the window, so a window's own name never becomes a field's name.
    for (const QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        if (!up->accessibleName().isEmpty()) return up->accessibleName();
    }
    return {};
}

QString nameFor(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        // A button with visible text gets no name from here; only a button without text goes on to
        // its action and tool tip.
        if (!plain(button->text()).isEmpty()) return {};
        if (const auto* tool = qobject_cast<const QToolButton*>(widget); tool && tool->defaultAction()) {
            const QString text = plain(tool->defaultAction()->text());
            if (!text.isEmpty()) return text;
            // The clear button Qt puts into a field that clears itself.
            if (tool->defaultAction()->objectName() == QLatin1String("_q_qlineeditclearaction"))
                return localized(QStringLiteral("common.clear"));
        }
        return plain(widget->toolTip());
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        const QString label = labelFor(widget);
        if (!label.isEmpty()) return label;
        const QString placeholder = plain(line->placeholderText());
        return placeholder.isEmpty() ? enclosingName(widget) : placeholder;
    }
    // The two editor classes share no base with a placeholder, hence the separate casts below.
    if (qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)) {
        const QString label = labelFor(widget);
        if (!label.isEmpty()) return label;
        const QString placeholder = qobject_cast<const QTextEdit*>(widget)
                                        ? plain(static_cast<const QTextEdit*>(widget)->placeholderText())
                                        : plain(static_cast<const QPlainTextEdit*>(widget)->placeholderText());
        return placeholder.isEmpty() ? enclosingName(widget) : placeholder;
    }
    return {};
}

// Keeps no state of its own: the name given is a property of the widget and goes away with it.
class AccessibleNames final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::ToolTipChange:
        case QEvent::Polish:
            if (watched->isWidgetType()) name(static_cast<QWidget*>(watched));
            break;
        default:
            break;
        }
        // The event is only observed; returning true would keep it from the widget.
        return false;
    }

private:
    static void name(QWidget* widget) {
        const QString current = widget->accessibleName();
        // Given "Mute", a widget whose tool tip turns to "Unmute" still matches the record and is
        // renamed; had a screen set "Microphone", the two would differ and the name stays.
        const bool given = widget->property(kGivenName).toString() == current;
        if (!current.isEmpty() && !given) return;
        const QString name = nameFor(widget);
        if (name.isEmpty() || name == current) return;
        widget->setAccessibleName(name);
        widget->setProperty(kGivenName, name);
    }
};

}  // namespace

// The application owns the filter as its child, so nobody else deletes it.
void installAccessibleNames(QObject* application) {
    application->installEventFilter(new AccessibleNames(application));
}

}  // namespace kvm
