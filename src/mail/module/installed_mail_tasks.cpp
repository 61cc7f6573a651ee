// The tasks the mail agents hand their work to, installed with the module.
#include "src/mail/module/mail_module.h"
#include "src/mail/task/refresh_mails_task.h"
#include "src/mail/task/send_mail_task.h"

namespace wan {

void MailModule::InstallTasks() {
    InstallServerSearch();
    InstallRefreshMailsTask();
    // Sends and draft saves, and the creator that rebuilds a stored one.
    InstallSendMailTask();
}

}  // namespace wan
