// The status item as a tray icon: the program's icon with the unread count
// drawn on it, a click that brings the main window forward 0.2 s later, and
// a menu whose one entry does the same, for trays that only open menus.
// Where the desktop has no tray nothing is made and every call does
// nothing; the menu exists all the same.
//
// The unread counts change in bursts while a sync files mail (hundreds of
// notices in a sign-in), and reading them is a synchronous read of the
// folders on the GUI thread: a change is counted at once, and further
// changes within the next quarter second are counted once, at its end.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>

class QMenu;

namespace biz {

class TrayIcon : public QObject {
    Q_OBJECT

public:
    static constexpr int kRaiseDelayMs = 200;
    static constexpr int kRecountMs = 250;

    // `available` says whether the desktop has a tray (by default asked of
    // the desktop).
    explicit TrayIcon(std::function<void()> showWindow, std::function<bool()> available = {},
                      QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows or removes the icon.
    void setShown(bool shown);
    // The count's text ("" for none), drawn on the icon and in its tool tip.
    void setBadge(const QString& text);
    // What reads the counts again and sets the badge.
    void setRecount(std::function<void()> recount) { recount_ = std::move(recount); }
    // The unread counts changed: recounted now, or once when the quarter
    // second since the last recount is over.
    void unreadCountsChanged();

    bool shown() const;
    QString badge() const { return badge_; }
    QMenu* menu() const { return menu_.get(); }
    // Null where there is no tray.
    QSystemTrayIcon* trayIcon() const { return tray_.get(); }

    // What the tray reports: a click (and a middle click) raises the main
    // window; a double click does nothing more.
    void activate(QSystemTrayIcon::ActivationReason reason);
    // The icon with a count drawn on it.
    static QIcon iconWith(const QString& badge);
    // The program's name, with the badge's unread count when there is one.
    QString toolTip() const;

private:
    void raiseLater();
    void recountNow();

    std::function<void()> showWindow_;
    std::function<bool()> available_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QString badge_;
    bool wanted_ = false;
    std::function<void()> recount_;
    QTimer recountTimer_;
    bool recountPending_ = false;
};

}  // namespace biz
