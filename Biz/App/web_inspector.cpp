/*
 * Finds the web view to inspect, gives it a developer tools window and wires both to a menu. A
 * view whose tools are already open gets that window back instead of a second one. The stored
 * switch controls only the menu command; `open` itself does not check it.
 */
#include "Biz/App/web_inspector.h"

#include <QApplication>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace biz::web_inspector {

namespace {

QWebEngineView* inspected(QWidget* window) {
    // The focus may sit in a child widget of the view, so the search climbs the parents. A focused
    // view in another window does not count.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto* view = qobject_cast<QWebEngineView*>(widget); view && view->window() == window) return view;
    }
    if (!window) return nullptr;
    for (QWebEngineView* view : window->findChildren<QWebEngineView*>()) {
        // Hidden views, such as those on a page not showing, are passed over.
        if (view->isVisible()) return view;
    }
    return nullptr;
}

}  // namespace

QWidget* open(QWidget* window) {
    QWebEngineView* view = inspected(window);
    if (!view || !view->page()) return nullptr;
    if (QWebEnginePage* tools = view->page()->devToolsPage()) {
        if (auto* shown = qobject_cast<QWebEngineView*>(QWebEngineView::forPage(tools))) {
            shown->window()->show();
            shown->window()->raise();
            return shown->window();
        }
    }
    // Made without a parent, so it is a window of its own, and closing it deletes it.
    auto* tools = new QWebEngineView;
    tools->setAttribute(Qt::WA_DeleteOnClose);
    tools->setWindowTitle(QStringLiteral("Web Inspector - %1").arg(view->url().toDisplayString()));
    tools->resize(900, 600);
    view->page()->setDevToolsPage(tools->page());
    tools->show();
    return tools;
}

void addTo(QMenu* menu, const std::shared_ptr<QSettings>& store, QWidget* window) {
    const QString key = QString::fromLatin1(kSwitchKey);
    QAction* on = menu->addAction(QStringLiteral("Web Inspector"));
    on->setCheckable(true);
    // Off when there is no store or nothing is stored yet. Set before the connection below, so
    // restoring the state writes nothing back.
    on->setChecked(store && store->value(key).toBool());
    QAction* show = menu->addAction(QStringLiteral("Open Web Inspector"));
    show->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+I")));
    // A disabled action does not answer its shortcut either.
    show->setEnabled(on->isChecked());
    QObject::connect(on, &QAction::toggled, menu, [store, key, show](bool checked) {
        if (store) store->setValue(key, checked);
        show->setEnabled(checked);
    });
    // The menu may outlive the window; the pointer then turns null and the command does nothing.
    const QPointer<QWidget> owner(window);
    QObject::connect(show, &QAction::triggered, menu, [owner] {
        if (owner) open(owner);
    });
}

}  // namespace biz::web_inspector
