/*
 * Stacks two child widgets on a white background, with the stretch given to the upper one; Qt's
 * parent ownership deletes both with the pane.
 */
#include "UI/Calendar/Page/calendar_outline.h"

#include <QPalette>
#include <QVBoxLayout>

namespace calendarui {

KVMCalendarOutlineViewController::KVMCalendarOutlineViewController(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    wallPaper_ = new KVMCalendarWallPaperView(this);
    thumbnail_ = new KVMCalendarThumbnailView(this);
    layout->addWidget(wallPaper_, 1);
    layout->addWidget(thumbnail_);
}

}  // namespace calendarui
