// The desktop's side of two general preferences. Launch at login is an
// autostart entry, $XDG_CONFIG_HOME/autostart/quenrak.desktop. The default
// mail client is the installed entry (share/applications/quenrak.desktop
// under one of $XDG_DATA_DIRS) made the mailto handler with
// `xdg-mime default`; a program run from its build folder, with no
// installed entry, writes an entry of its own in $XDG_DATA_HOME/applications
// first. A user entry of that name would hide the installed one from the
// desktop's menus, so with an installed entry none is written and an old one
// goes. Giving the role up removes our own entry and our name from the
// mailto line of $XDG_CONFIG_HOME/mimeapps.list (there is no system mail
// program to hand it back to). Programs run with an argument vector,
// never through a shell.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <QStringList>

#include "Infrastructure/Shell/desktop_roles.h"

namespace biz {

class DesktopIntegration final : public DesktopRoles {
public:
    struct Folders {
        QString configHome;  // $XDG_CONFIG_HOME (or ~/.config)
        QString dataHome;    // $XDG_DATA_HOME (or ~/.local/share)
        QStringList dataDirs;  // $XDG_DATA_DIRS (or /usr/local/share, /usr/share)
    };
    static constexpr const char* kEntryName = "quenrak.desktop";
    static constexpr const char* kMailtoType = "x-scheme-handler/mailto";

    // The folders of the environment.
    static Folders currentFolders();
    // `command`: the program and its arguments, as the entry's Exec runs
    // them.
    DesktopIntegration(Folders folders, QStringList command);

    // The Exec value of a command: each argument quoted where the Desktop
    // Entry rules need it, then escaped as a string value.
    static QString execLine(const QStringList& command);

    bool launchAtLogin() const override;
    // Looks for the autostart entry on the global thread pool.
    void queryLaunchAtLogin(QObject* context, std::function<void(bool)> done) const override;
    // False when the entry could not be written or removed.
    bool setLaunchAtLogin(bool on) override;

    // Whether the user's mimeapps.list names our entry for mailto links and
    // `xdg-mime` finds it the handler.
    bool isDefaultMailClient() const override;
    // The same answer without waiting: `done` hears it on this thread once
    // `xdg-mime` has answered (or failed, or 10 s have passed), exactly
    // once, and never after `context` is gone.
    void queryDefaultMailClient(QObject* context, std::function<void(bool)> done) const override;
    bool setDefaultMailClient(bool on) override;

    QString autostartPath() const;
    QString applicationPath() const;
    QString mimeAppsPath() const;
    // The installed entry the desktop finds, or empty when there is none.
    QString installedEntryPath() const;

private:
    QString entryText(bool autostart) const;
    // Whether the user's mimeapps.list names our entry for mailto links.
    bool namedInMimeApps() const;

    Folders folders_;
    QStringList command_;
};

}  // namespace biz
