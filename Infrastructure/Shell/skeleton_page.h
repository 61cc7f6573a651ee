// What the main window asks of a page it hosts, and what a page tells the
// window back. The window shows one page at a time; its refresh button
// spins from `onRefresh` until the page reports `onRefreshFinshed`. The
// window owns its pages and outlives them. GUI thread.
#pragma once

#include <QIcon>

class QWidget;

namespace biz {

class SkeletonPage;

class SkeletonPageDelegate {
public:
    virtual ~SkeletonPageDelegate() = default;
    virtual void onRefreshFinshed(SkeletonPage* page) = 0;
};

class SkeletonPage {
public:
    virtual ~SkeletonPage() = default;
    virtual QWidget* mainView() = 0;
    virtual QIcon normalIcon() const = 0;
    virtual QIcon highlightedIcon() const = 0;
    virtual void willShowPage() {}
    // The window's create action: a new item of the page's kind.
    virtual void onCreateNew() = 0;
    virtual void onRefresh() = 0;
    SkeletonPageDelegate* delegate() const { return delegate_; }
    void setDelegate(SkeletonPageDelegate* delegate) { delegate_ = delegate; }

private:
    SkeletonPageDelegate* delegate_ = nullptr;
};

}  // namespace biz
