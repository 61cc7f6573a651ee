#include "bridge/mail_common/wan_body.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "src/calendar_min/zorvel_gen/body.h"

using bridge::guarded;
using bridge::toQString;
using bridge::toStd;

namespace {
const QString kNoBodyText = QStringLiteral("");
}

QString WANBody::body() { return guarded("Body.body", [&] { return toQString(bridge::need(core_)->body()); }, kNoBodyText); }
void WANBody::setBody(const QString& body) { bridge::guardedVoid("Body.set_body", [&] { bridge::need(core_)->set_body(toStd(body)); }); }
void WANBody::setContentFit(bool fit) { bridge::guardedVoid("Body.set_content_fit", [&] { bridge::need(core_)->set_content_fit(fit); }); }
bool WANBody::isContentFit() { return guarded("Body.is_content_fit", [&] { return bridge::need(core_)->is_content_fit(); }); }
QString WANBody::quoted() { return guarded("Body.quoted", [&] { return toQString(bridge::need(core_)->quoted()); }, kNoBodyText); }
QString WANBody::quotedHeader() {
    return guarded("Body.quoted_header", [&] { return toQString(bridge::need(core_)->quoted_header()); }, kNoBodyText);
}
bool WANBody::isQuotedLoading() { return guarded("Body.is_quoted_loading", [&] { return bridge::need(core_)->is_quoted_loading(); }); }
bool WANBody::isFullBody() { return guarded("Body.is_full_body", [&] { return bridge::need(core_)->is_full_body(); }); }
void WANBody::setIsFullBody(bool full) {
    bridge::guardedVoid("Body.set_is_full_body", [&] { bridge::need(core_)->set_is_full_body(full); });
}
bool WANBody::isHtml() { return guarded("Body.is_html", [&] { return bridge::need(core_)->is_html(); }); }
void WANBody::setIsHtml(bool html) { bridge::guardedVoid("Body.set_is_html", [&] { bridge::need(core_)->set_is_html(html); }); }
QString WANBody::signature() { return guarded("Body.signature", [&] { return toQString(bridge::need(core_)->signature()); }, kNoBodyText); }

void WANBody::AddEventListener(const QString& name, QObject* receiver, bridge::StatusBlock listener) {
    auto closure = bridge::statusClosure(receiver, std::move(listener));
    bridge::guardedAsync("Body.AddEventListener", [&] { bridge::need(core_)->AddEventListener(toStd(name), closure); },
                         [&](const WANError& error) { bridge::failWith(closure, error); });
}
