// Stand-ins for the windows and submenus the mail list reaches through its
// seams: they record each call instead of opening a window, so that tests
// see what the list asked for. Tests only; the program sets the real ones.
#pragma once

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "UI/Mail/Session/session_context_menu.h"
#include "UI/Mail/Session/session_windows.h"

namespace kvm {

// The controllers the recorders make: plain objects, deleted with their
// recorder (or earlier by the window manager).
class RecordedControllers {
public:
    ~RecordedControllers() {
        for (const QPointer<QObject>& made : made_) delete made.data();
    }
    QObject* make(const QString& name) {
        auto* controller = new QObject;
        controller->setObjectName(name);
        made_.push_back(controller);
        return controller;
    }

private:
    QList<QPointer<QObject>> made_;
};

// Records each call.
class RecordingComposeWindows final : public SessionComposeWindows {
public:
    struct Call {
        QString what;  // "open", "show" or "front"
        Kind kind;
        QString itemId;
    };
    QObject* controllerFor(Kind kind, const WANMail& mail) override {
        QObject* controller = made_.make(QStringLiteral("%1:%2").arg(static_cast<int>(kind)).arg(mail.itemID()));
        controller->setProperty("composeKind", static_cast<int>(kind));
        controller->setProperty("composeItemId", mail.itemID());
        calls_.push_back({QStringLiteral("open"), kind, mail.itemID()});
        return controller;
    }
    void showWindow(QObject* controller) override { calls_.push_back(callOf(QStringLiteral("show"), controller)); }
    void bringToFront(QObject* controller) override { calls_.push_back(callOf(QStringLiteral("front"), controller)); }
    const QList<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

private:
    Call callOf(const QString& what, QObject* controller) const {
        return {what, static_cast<Kind>(controller ? controller->property("composeKind").toInt() : 0),
                controller ? controller->property("composeItemId").toString() : QString()};
    }
    QList<Call> calls_;
    RecordedControllers made_;
};

// Records each call as "<what>:<window key>".
class RecordingReadingWindows final : public SessionReadingWindows {
public:
    QObject* controllerForSession(const WANSession& session) override {
        const QString key = sessionReadingWindowKey(session.sessionID());
        calls_ << QStringLiteral("open:") + key;
        return made_.make(key);
    }
    QObject* controllerForMail(const WANMail& mail, bool showSession) override {
        const QString key = mailReadingWindowKey(mail.itemID(), showSession);
        calls_ << QStringLiteral("open:") + key;
        return made_.make(key);
    }
    void showWindow(QObject* controller) override {
        calls_ << QStringLiteral("show:") + (controller ? controller->objectName() : QString());
    }
    void bringToFront(QObject* controller) override {
        calls_ << QStringLiteral("front:") + (controller ? controller->objectName() : QString());
    }
    const QStringList& calls() const { return calls_; }

private:
    QStringList calls_;
    RecordedControllers made_;
};

// The folders by name, and an empty panel for the tag chooser.
class PlainSubmenus final : public SessionMenuSubmenus {
public:
    QMenu* foldersMenu(const QList<WANFolder>& folders, std::function<void(const WANFolder&)> chosen,
                       QWidget* parent) override {
        auto* menu = new QMenu(parent);
        for (const WANFolder& folder : folders) {
            menu->addAction(folder.name(), menu, [chosen, folder] { chosen(folder); });
        }
        return menu;
    }
    QWidget* tagChooser(const QStringList&, std::function<void(const QStringList&)>, std::function<void(const QSize&)>,
                        QWidget* parent) override {
        return new QWidget(parent);
    }
};

}  // namespace kvm
