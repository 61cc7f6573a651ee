// After a sign-in the service may ask, by a push, for the program's log:
// the feedback service is the instruction that uploads it, and the push
// subscription of the first master account keeps it.
#pragma once

namespace biz {

// Hands the feedback service's instruction to the push service; does
// nothing (and logs why) while either is missing. Called on the GUI thread
// after every sign-in.
void registerFeedbackInstruction();

}  // namespace biz
