/*
 * Hands the feedback module's instruction to the push service, or logs a warning and registers
 * nothing when either is missing.
 */
#include "Biz/Feedback/feedback_instruction.h"

#include <QDebug>

#include "bridge/assistant/wan_face_feedback.h"
#include "bridge/mail_common/wan_mail_root.h"

namespace biz {

void registerFeedbackInstruction() {
    const auto feedback = WANFeedback::shared();
    const auto platform = WANPlatform::GetPlatform();
    const auto push = platform ? platform->pushService() : nullptr;
    const auto instruction = feedback ? feedback->getFeedbackInstruction() : nullptr;
    if (!push || !instruction) {
        // The two flags tell which half was missing; an absent platform shows as push false.
        qWarning().noquote() << "<Feedback> no log upload by push: feedback" << (instruction != nullptr) << "push"
                             << (push != nullptr);
        return;
    }
    push->AddSystemInstruction(instruction);
}

}  // namespace biz
