#include "Biz/App/kits.h"

#include "Infrastructure/Shell/ui_setting_center.h"
#include "bridge/assistant/wan_big_attachment.h"
#include "bridge/assistant/wan_display_name.h"
#include "bridge/assistant/wan_face_feedback.h"
#include "bridge/calendar/wan_calendar_service.h"
#include "bridge/calendar/wan_system_calendar_source.h"
#include "bridge/contact/wan_contact_service.h"
#include "bridge/mail/wan_mail_service.h"
#include "bridge/netdisk/wan_cfile.h"
#include "bridge/retrieval/wan_login_router.h"
#include "presenters/search/session_search_controller.h"
#include "src/mail/draft/mail_draft.h"
#include "src/mail/global/mail_global_service.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/recall/revoke_status_refresher.h"
#include "src/mail/tag/tag_sync_entity.h"
#include "src/mail/task/refresh_list_search_tasks.h"
#include "src/mail/task/refresh_mail_receiver_list_task.h"
#include "src/mail/task/refresh_mails_in_tag_task.h"
#include "src/mail/task/refresh_shortcut_list_task.h"
#include "src/mail/task/report_mail_task.h"
#include "src/mail/task/scan_mail_task.h"
#include "src/mail/tree/mail_directory_tree.h"

namespace biz {

void installKits() {
    // The registry keeps the first factory of a name and sets the kits up in
    // the order they were registered: the mail kit's module must be there
    // before the big-attachment plug-in hands itself to it, and the login
    // router's standard-protocol factory comes last.
    WANFeedback::Install();
    WANMailService::Install();
    wan::MailModule::Install();
    wan::MailDraft::Install();
    wan::MailDirectoryTreeImpl::Install();
    wan::InstallMailGlobalService();
    wan::InstallMailRecall();
    wan::InstallReportMailTask();
    wan::InstallScanMailTask();
    wan::InstallRefreshMailsInTagTask();
    wan::InstallListSearchTasks();
    // The mail lists' search field: suggestions and the service's results.
    wan::SessionSearchController::InstallForMailLists();
    wan::InstallRefreshShortcutListTask();
    wan::InstallRefreshMailReceiverListTask();
    wan::TagSyncEntityFactory::Install();
    // The cloud drive: big attachments are uploaded to and downloaded from
    // it.
    WANCFileService::Install();
    WANContactService::Install();
    WANDisplayNameService::Install();
    WANCalendarService::Install();
    // Completes the big-attachment rows the mail sync parses and turns a
    // sent big attachment's drive item into its link.
    WANBigAttachmentService::Install();
    WANLoginRouter::InstallIMAPSMTPSupport();
}

void installSystemCalendars(const UISettingCenter& settings) {
    const QVariant access = settings.settingWithKey(QString::fromLatin1(kSystemCalendarAccessKey));
    WANCalendarService::AddSystemCalendarSource(
        WANSystemCalendarSource::Create(QString(), access.isValid() ? access.toBool() : true));
}

}  // namespace biz
