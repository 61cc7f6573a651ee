// Two read-only views of one calendar event.
//
// `KVMCalendarInstanceDetailViewController` shows one occurrence: the
// event's subject, the occurrence's date ("yyyy-MM-dd") and its start and
// end ("HH:mm:ss - HH:mm:ss", local time) and the event's HTML description.
// It reads its event, occurrence and folder once, when it is first shown.
// The description is shown without scripts, and it may load pictures only
// from the program's own resources. Below the times an operation bar holds
// the three answers (accept, tentative, decline); the detail sends nothing,
// so the bar and its buttons are shown disabled rather than offering
// presses that do nothing.
//
// `KVMCalendarInstanceHeaderView` heads an invitation: the inviter's avatar,
// the line "From <name>'s invitation" and the three answers, of which only
// the one matching `status` (1 accepted, 2 declined, anything else the
// tentative one) shows until the pointer reaches the header's rightmost 50
// pixels, when all three slide out; they slide back when it leaves. A press
// changes only the answer the header keeps; nothing is sent.
//
// `KVMCalendarInstanceDetailWindow` is the window the calendar opens for an
// occurrence the user may not change (a system calendar's, a shared
// calendar without the right to change it): the header for an invitation of
// someone else's, then the detail. Ctrl+W closes it. GUI thread.
#pragma once

#include <QPointer>
#include <QTextBrowser>
#include <QWidget>

#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_instance.h"
#include "bridge/records/wan_folder.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace kvm {

// A description viewer that loads nothing from outside the program.
class CalendarDescriptionBrowser final : public QTextBrowser {
public:
    explicit CalendarDescriptionBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
};

class KVMCalendarInstanceDetailViewController final : public QWidget {
    Q_OBJECT

public:
    explicit KVMCalendarInstanceDetailViewController(QWidget* parent = nullptr);

    WANCalendarEvent event;
    WANCalendarInstance instance;
    // Kept, not shown.
    WANFolder folder;

    QLineEdit* subjectField() const { return subject_; }
    QLabel* dateField() const { return date_; }
    QLabel* timeField() const { return time_; }
    QTextBrowser* bodyView() const { return body_; }
    QWidget* operationSegments() const { return operations_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* tentativeButton() const { return tentative_; }
    QPushButton* declineButotn() const { return decline_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupData();

    bool loaded_ = false;
    QLineEdit* subject_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* time_ = nullptr;
    QWidget* operations_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* tentative_ = nullptr;
    QPushButton* decline_ = nullptr;
    CalendarDescriptionBrowser* body_ = nullptr;
};

class KVMCalendarInstanceHeaderView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRightStrip = 50;
    static constexpr int kCollapsedOffset = 16;

    explicit KVMCalendarInstanceHeaderView(QWidget* parent = nullptr);

    void setupWithEmail(const QString& email, const QString& name, qint64 status);
    void refreshView();
    qint64 status() const { return status_; }
    bool expanded() const { return expanded_; }
    QAbstractButton* acceptButton() const;
    QAbstractButton* tentativeButton() const;
    QAbstractButton* declineButton() const;
    QLabel* fromDescriptionTextField() const { return from_; }
    // The pointer at `x` (the header's coordinates) entered or moved; left.
    void pointerAt(int x);
    void pointerLeft();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeButtons();
    void slideTo(int accept, int tentative);

    qint64 status_ = 0;
    bool expanded_ = false;
    // The accept and tentative buttons' distances from the right edge to
    // the decline button's; animated between collapsed and expanded.
    int acceptOffset_ = kCollapsedOffset;
    int tentativeOffset_ = kCollapsedOffset;
    QToolButton* avatar_ = nullptr;
    QLabel* from_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* tentative_ = nullptr;
    QPushButton* decline_ = nullptr;
    QVariantAnimation* slide_ = nullptr;
};

class KVMCalendarInstanceDetailWindow final : public QWidget {
    Q_OBJECT

public:
    // `header` set: the invitation's header shows `inviterEmail`,
    // `inviterName` and `status` above the detail.
    KVMCalendarInstanceDetailWindow(const WANCalendarEvent& event, const WANCalendarInstance& instance,
                                    const WANFolder& folder, bool header, qint64 status);
    KVMCalendarInstanceDetailViewController* detail() const { return detail_; }
    KVMCalendarInstanceHeaderView* header() const { return header_; }

private:
    KVMCalendarInstanceDetailViewController* detail_ = nullptr;
    KVMCalendarInstanceHeaderView* header_ = nullptr;
};

}  // namespace kvm
