// The application-wide tool-tip delay: how long the pointer rests on a
// control before its tool tip opens. GUI thread, after the application
// object is made.
#pragma once

namespace biz {

// The delay set at every launch, in milliseconds.
constexpr int kInitialToolTipDelayMs = 50;

// Makes the application's style open tool tips after `ms` (everything else
// the style draws and answers stays as it was).
void setInitialToolTipDelay(int ms = kInitialToolTipDelayMs);

}  // namespace biz
