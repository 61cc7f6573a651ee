// `KVMCalendarOutlineViewController`: the calendar's outline pane, a white
// view holding a wallpaper view and a thumbnail view that draw nothing of
// their own. The navigator window makes it with itself, at width 0, among
// the panes it keeps hidden; no page shows it. GUI thread.
#pragma once

#include <QWidget>

namespace calendarui {

class KVMCalendarWallPaperView final : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
};

class KVMCalendarThumbnailView final : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
};

class KVMCalendarOutlineViewController final : public QWidget {
    Q_OBJECT

public:
    explicit KVMCalendarOutlineViewController(QWidget* parent = nullptr);
    KVMCalendarWallPaperView* wallPaperView() const { return wallPaper_; }
    KVMCalendarThumbnailView* thumbnailView() const { return thumbnail_; }

private:
    KVMCalendarWallPaperView* wallPaper_ = nullptr;
    KVMCalendarThumbnailView* thumbnail_ = nullptr;
};

}  // namespace calendarui
