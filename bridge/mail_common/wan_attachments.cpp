/*
 * Downloads one attachment through the core's file module and joins its separate success and
 * failure callbacks into one status closure. The closure sorts the outcome back to the caller's
 * two blocks by its code.
 */
#include "bridge/mail_common/wan_attachments.h"

#include "attachment.h"
#include "bridge/foundation/block_answer.h"
#include "bridge/foundation/guard.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/mail_common/zorvel_gen/file_module.h"

// The forwarders that follow the rules are generated (wan_attachments_ops.cpp,
// from wan_attachments.proxy.json); here is the one whose success and
// failure blocks share one end.

std::shared_ptr<WANICancel> WANFileModule::downloadAttachment(const WANAttachment& row, const QString& parentItemId,
                                                              const QString& ownerEmail, const WANAccount& account,
                                                              QObject* receiver, std::function<void()> success,
                                                              bridge::StatusBlock failure, WANProgressBlock progress) {
    // Whichever the core calls first ends the operation.
    auto end = bridge::statusClosure(receiver, [success, failure](qint64 code, const QString& m, const QString& d) {
        // Code 0 is reserved for success: (0, "", "") runs `success`, while a code such as 300
        // goes to `failure` with its message and domain.
        if (code == 0) {
            if (success) success();
        } else if (failure) {
            failure(code, m, d);
        }
    });
    std::shared_ptr<zorvel_gen::ICancel> handle;
    bridge::guardedAsync(
        "FileModule.downloadAttachment",
        [&] {
            // `need` is evaluated inside the guarded closure, so an error it throws reaches `end`
            // like one from the core.
            handle = bridge::need(core_)->downloadAttachment(
                row.toCore(), bridge::toStd(parentItemId), bridge::toStd(ownerEmail), account.toCore(),
                [end] { end->call(0, "", ""); }, bridge::errorFunctionOf(end),
                bridge::answerOrNull<zorvel_gen::ProgressCallback>(receiver, std::move(progress)));
        },
        [&](const WANError& error) { bridge::failWith(end, error); });
    // `handle` is still null here if the call threw.
    return WANICancel::fromCore(handle);
}
