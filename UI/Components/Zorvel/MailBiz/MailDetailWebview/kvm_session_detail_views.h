// The views of the reading pane around a conversation's mails: the title
// header above them (dragging it moves the window; the title can be
// selected and copied) and the scroll view that holds the conversation's
// table. GUI thread.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QString>

#include "UI/Components/Common/kvm_view_kinds.h"

class KVMSessionDetailHeaderView final : public KVMMoveableView {
    Q_OBJECT

public:
    static constexpr int kHeight = 56;

    explicit KVMSessionDetailHeaderView(QWidget* parent = nullptr);
    static KVMSessionDetailHeaderView* loadFromNib(QWidget* parent = nullptr);

    // Shows the title in the title field, also as its tooltip.
    void setSessionTitle(const QString& title);
    const QString& sessionTitle() const { return sessionTitle_; }
    // Stored only.
    void setSegmentControlHidden(bool hidden) { segmentControlHidden_ = hidden; }
    bool segmentControlHidden() const { return segmentControlHidden_; }

    QLabel* titleView() const { return titleView_; }
    QWidget* seperatorView() const { return seperatorView_; }
    QSize sizeHint() const override { return QSize(640, kHeight); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString sessionTitle_;
    bool segmentControlHidden_ = false;
    QWidget* background_;
    QLabel* titleView_;
    QWidget* seperatorView_;
};

// The scroll view that holds a conversation's table: each of the reading
// pane's two columns is one.
class KVMSessionDetailView : public QScrollArea {
    Q_OBJECT

public:
    explicit KVMSessionDetailView(QWidget* parent = nullptr);
    static KVMSessionDetailView* loadFromNib(QWidget* parent = nullptr);

    // The conversation's table, shown as the scrolled content (the view
    // takes it over).
    void setTableView(QWidget* table);
    QWidget* tableView() const { return tableView_; }

private:
    QPointer<QWidget> tableView_;
};
