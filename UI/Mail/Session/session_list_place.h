// Where the conversation list stands: the place (selected row and scroll
// position) it had in each folder, given back when the folder comes again;
// the scroll-to-top button, shown while scrolling back up far down a long
// list; and the new-mail tip, shown when mail arrives above what is in
// view. GUI thread.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

class QPushButton;

namespace kvm {

class KVMMailSessionViewController;

class SessionListPlace final : public QObject {
public:
    struct DisplayStatus {
        int selectedRow = -1;
        int scrollPosition = 0;
    };

    // Makes the floating buttons on the list's viewport.
    explicit SessionListPlace(KVMMailSessionViewController& list);

    QPushButton* newMailButton() const { return newMailButton_; }
    QPushButton* scrollToTopButton() const { return scrollToTopButton_; }
    void placeButtons();

    // Keeps the place of the folder shown before another is chosen.
    void remember(const QString& folderId);
    std::optional<DisplayStatus> displayStatus(const QString& folderId) const;
    // Gives the current folder its kept place back.
    void restore(const QString& folderId);

    void rowsArrivedAtTop(int insertedCount);
    void scrolled();
    void scrollToTop();
    void hideNewMailTip();

private:
    KVMMailSessionViewController& list_;
    QPushButton* scrollToTopButton_ = nullptr;
    QPushButton* newMailButton_ = nullptr;
    QHash<QString, DisplayStatus> displayStatusCache_;
    int lastScrollBottom_ = 0;
};

}  // namespace kvm
