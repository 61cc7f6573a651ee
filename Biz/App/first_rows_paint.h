// Work that waits for a list's first rows on the screen: at start the list
// is what the user looks for, and windows opened over it (the unsent mails
// of the last run) or other main-thread work would otherwise be made and
// painted first. Main thread only.
#pragma once

#include <functional>

class QWidget;

namespace biz {

// Runs `then` once, on the turn after the paints of `painted` (a list's
// viewport) made while `hasRows` answered true covered all of it, so the
// rows a user sees have reached the screen; or after `waitMs` when they
// did not by then (an empty folder, a hidden window). Never both. With
// `painted` null it runs on the next turn; when `painted` is destroyed
// first, it never runs.
void afterFirstRowsPainted(QWidget* painted, std::function<bool()> hasRows, int waitMs, std::function<void()> then);

}  // namespace biz
