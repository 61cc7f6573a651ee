// Which page of the main window is shown (mail, calendar, web contacts) and
// what is remembered of it. A choice by the user (a docker button or the
// navigation keys) is stored under "mainWindowSelectedPage"; a switch asked
// by a notification (a pushed mail opened, a calendar result) is not. A
// window load writes the navigation key combinations not stored yet
// (portable `QKeySequence` text, for the reason `GlobalHotkeys` gives); the
// ones recorded in the preferences stay.
#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVector>
#include <memory>

namespace biz {

class UISettingCenter;

class SkeletonPages : public QObject {
    Q_OBJECT

public:
    enum Page { Mail = 0, Calendar = 1, Contacts = 2 };
    struct NavigationKey {
        const char* keyPath;  // under the store, e.g. "values.HotKey.Nav.Mail"
        const char* sequence;
    };
    static const QVector<NavigationKey>& navigationKeys();
    static constexpr const char* kSelectedPageKey = "mainWindowSelectedPage";

    SkeletonPages(UISettingCenter& settings, std::shared_ptr<QSettings> store, int pageCount,
                  QObject* parent = nullptr);

    // Writes the navigation keys' defaults where none is stored and selects
    // the stored page (the mail page for an absent or out-of-range index).
    void load();
    int current() const { return current_; }
    int pageCount() const { return pageCount_; }
    // The combination stored at a key path ("" when none).
    QString keySequence(const char* keyPath) const;

    // The user's choice: stored, then shown. Indexes past the pages are
    // ignored.
    void pressPage(int index);
    // Notification switches: shown, not stored.
    void selectMailPage();
    void selectCalendarPage();

signals:
    // The page to show; `previous` is -1 at the first selection.
    void pageSelected(int page, int previous);

private:
    void select(int page);

    UISettingCenter& settings_;
    std::shared_ptr<QSettings> store_;
    int pageCount_;
    int current_ = -1;
};

}  // namespace biz
