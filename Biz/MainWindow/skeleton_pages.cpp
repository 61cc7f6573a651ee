/*
 * Keeps the index of the selected page and announces its changes. Both the user's choices and the
 * notification switches end in select, the one place that changes current_ and emits the signal.
 */
#include "Biz/MainWindow/skeleton_pages.h"

#include "Infrastructure/Shell/ui_setting_center.h"

namespace biz {

const QVector<SkeletonPages::NavigationKey>& SkeletonPages::navigationKeys() {
    static const QVector<NavigationKey> keys{{"values.HotKey.Nav.Mail", "Ctrl+1"},
                                             {"values.HotKey.Nav.Calendar", "Ctrl+2"},
                                             {"values.HotKey.Nav.Contact", "Ctrl+3"},
                                             {"values.HotKey.Nav.Search", "Ctrl+F"},
                                             {"values.HotKey.Nav.New", "Ctrl+N"}};
    return keys;
}

SkeletonPages::SkeletonPages(UISettingCenter& settings, std::shared_ptr<QSettings> store, int pageCount,
                             QObject* parent)
    : QObject(parent), settings_(settings), store_(std::move(store)), pageCount_(pageCount) {}

void SkeletonPages::load() {
    // Only the keys never stored take their defaults: one the user
    // recorded (or cleared, "") lasts from one start to the next.
    if (store_ && pageCount_ >= 3) {
        for (const NavigationKey& key : navigationKeys()) {
            const QString path = QString::fromLatin1(key.keyPath);
            if (!store_->contains(path)) store_->setValue(path, QString::fromLatin1(key.sequence));
        }
        store_->sync();
    }
    bool stored = false;
    // The flag stays false for a value that does not convert to a number, which leads to the mail
    // page just as an index past the last page does.
    const qint64 index = settings_.settingWithKey(QString::fromLatin1(kSelectedPageKey)).toLongLong(&stored);
    select(stored && index >= 0 && index < pageCount_ ? static_cast<int>(index) : Mail);
}

QString SkeletonPages::keySequence(const char* keyPath) const {
    return store_ ? store_->value(QString::fromLatin1(keyPath)).toString() : QString();
}

void SkeletonPages::pressPage(int index) {
    if (index < 0 || index >= pageCount_) return;
    // Stored even when the page is already shown, so pressing the button of a page opened by a
    // notification makes it the remembered one.
    settings_.setSetting(index, QString::fromLatin1(kSelectedPageKey));
    select(index);
}

void SkeletonPages::selectMailPage() { select(Mail); }

void SkeletonPages::selectCalendarPage() {
    if (pageCount_ > 2) select(Calendar);
}

void SkeletonPages::select(int page) {
    if (page == current_) return;
    const int previous = current_;
    // Set before the signal, so that a slot asking current() gets the new page.
    current_ = page;
    emit pageSelected(page, previous);
}

}  // namespace biz
