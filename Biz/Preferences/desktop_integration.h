// The desktop's side of two general preferences. Launch at login is an
// autostart entry, $XDG_CONFIG_HOME/autostart/quenrak.desktop. The default
// mail client is our entry in $XDG_DATA_HOME/applications made the mailto
// handler with `xdg-mime default`; giving the role up removes that entry
// and our name from the mailto line of $XDG_CONFIG_HOME/mimeapps.list
// (there is no system mail program to hand it back to). Programs run with an argument vector,
// never through a shell.
#pragma once

#include <QString>
#include <QStringList>

namespace biz {

class DesktopIntegration {
public:
    struct Folders {
        QString configHome;  // $XDG_CONFIG_HOME (or ~/.config)
        QString dataHome;    // $XDG_DATA_HOME (or ~/.local/share)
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

    bool launchAtLogin() const;
    // False when the entry could not be written or removed.
    bool setLaunchAtLogin(bool on);

    // Whether `xdg-mime` names our entry the mailto handler.
    bool isDefaultMailClient() const;
    bool setDefaultMailClient(bool on);

    QString autostartPath() const;
    QString applicationPath() const;
    QString mimeAppsPath() const;

private:
    QString entryText(bool autostart) const;

    Folders folders_;
    QStringList command_;
};

}  // namespace biz
