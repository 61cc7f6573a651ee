/*
 * Writes values and elements handed over by a page to the log. Both slots first ask the base class
 * whether the call may go ahead and otherwise do nothing.
 */
#include "UI/Components/Zorvel/H5/wan_web_debugger.h"

#include <QLoggingCategory>

#include "UI/Components/Zorvel/H5/kvm_js_caller.h"

namespace zorvel {

Q_LOGGING_CATEGORY(lcWebDebugger, "quenrak.web.debugger")

WANWebDebugger::WANWebDebugger(QObject* parent) : BridgeObject(parent) {}

WANWebDebugger::~WANWebDebugger() { qCDebug(lcWebDebugger) << "WANWebDebugger dealloc"; }

void WANWebDebugger::print(const QVariant& value) {
    if (!mayCall()) return;
    // Text is logged as it is; only other values become JSON, so a plain string gains no quotes.
    const QString text = value.typeId() == QMetaType::QString ? value.toString() : jsonText(value, false);
    qCInfo(lcWebDebugger).noquote() << QStringLiteral("<WebDebugger> log: %1").arg(text);
}

void WANWebDebugger::printElement(const QString& idName, const QString& innerHTML) {
    if (!mayCall()) return;
    // One `arg` call fills both places in a single pass, so a "%2" inside the id is not taken for
    // a placeholder.
    qCInfo(lcWebDebugger).noquote() << QStringLiteral("<WebDebugger> element id %1, innerHtml = %2").arg(idName, innerHTML);
}

}  // namespace zorvel
