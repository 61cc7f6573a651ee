/*
 * Keeps the installed set of task makers behind one lock, and lets a calendar task answer once, by
 * whichever of `Succeed` and `Fail` takes the task's mutex first.
 */
#include "calendar/module/calendar_tasks.h"

#include <utility>

namespace wan {

namespace calendar_task_detail {

std::mutex& TasksLock() {
    static std::mutex lock;
    return lock;
}

CalendarTasks& Installed() {
    static CalendarTasks tasks;
    return tasks;
}

}  // namespace calendar_task_detail

void CalendarTask::SetContinuations(Success success, Failure failure) {
    std::lock_guard lock(mutex_);
    success_ = std::move(success);
    failure_ = std::move(failure);
}

void CalendarTask::Succeed() {
    Success success;
    {
        std::lock_guard lock(mutex_);
        if (answered_) return;
        answered_ = true;
        // Taken out under the lock but run after it, so a continuation may call back into the task
        // without deadlock; the other one is dropped, which releases what it captured.
        success = std::move(success_);
        failure_ = nullptr;
    }
    if (success) success();
}

void CalendarTask::Fail(const ErrorPtr& error) {
    Failure failure;
    {
        std::lock_guard lock(mutex_);
        if (answered_) return;
        answered_ = true;
        failure = std::move(failure_);
        success_ = nullptr;
    }
    if (failure) failure(error);
}

CalendarTasks CalendarTasks::Get() {
    std::lock_guard lock(calendar_task_detail::TasksLock());
    // Returned as a copy, so a caller can run a maker without holding the lock.
    return calendar_task_detail::Installed();
}

void CalendarTasks::Set(CalendarTasks tasks) {
    std::lock_guard lock(calendar_task_detail::TasksLock());
    calendar_task_detail::Installed() = std::move(tasks);
}

ErrorPtr MissingCalendarTasksError() {
    return std::make_shared<Error>(300, "the calendar tasks are not installed", false);
}

}  // namespace wan
