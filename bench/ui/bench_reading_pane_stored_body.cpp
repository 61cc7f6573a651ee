// Opening a conversation whose bodies are stored to its first painted body:
// the reading pane's column of mail cells, bound to a conversation of three
// mails, each body read as the program reads a stored one (the detail view
// model, its background read, the reader's handler, page and script), warm
// (engine, profile and renderers up), the column showing the other
// conversation before; beside `setHtml` of the same body into a plain view
// of the cell's size, in the same run. Each iteration shows the other of
// two conversations, whose text colours differ, and ends when the first
// cell's pixels show its mail's text.
// Goal: under 300 ms; the ratio to the baseline is printed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QImage>
#include <QThreadPool>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <map>

#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_column.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_page.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"
#include "account.h"
#include "acd/manual_list_model.h"
#include "attendee.h"
#include "bench/support/stored_body_sources.h"
#include "bench/support/recording_reporter.h"
#include "bench/support/web_paint.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/records/wan_mail_body.h"
#include "mail.h"
#include "mail_body.h"

namespace {

const QColor kColours[2] = {QColor(200, 20, 20), QColor(20, 20, 200)};
constexpr int kMails = 3;
constexpr int kTextPixels = 400;
const QString kAccount = QStringLiteral("bench@quenrak.test");

std::string mailIdOf(int set, int mail) { return "stored-" + std::to_string(set) + "-" + std::to_string(mail); }

QString bodyOf(int set, int mail) {
    QString html = QStringLiteral("<div style=\"color:%1\">").arg(kColours[set].name());
    for (int i = 0; i < 6; ++i) {
        html += QStringLiteral("<p>Mail %1, paragraph %2 of the quarterly plan: figures, remarks and the next "
                               "steps for the team, with <b>bold</b> words.</p>")
                    .arg(mail + 1)
                    .arg(i + 1);
    }
    return html + QStringLiteral("</div>");
}

acd::ACDVariant mailObject(int set, int mail) {
    auto sender = std::make_shared<wan::MutableAttendee>();
    sender->setName("Ann");
    sender->setEmail("ann@x.test");
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(mailIdOf(set, mail));
    row->setSubject("Quarterly plan");
    row->setSendDate(1000 * set + mail);
    row->setSender(sender);
    row->setIsRead(true);
    return acd::ACDVariant(std::shared_ptr<acd::IACDKV>(row));
}

template <typename View>
bool waitForText(View view, const QColor& colour) {
    return quenrak::bench::waitForText(view, colour, kTextPixels);
}

std::shared_ptr<acd::ManualListModel> conversations[2];

void BM_StoredConversationToFirstPaintedBody(benchmark::State& state) {
    kvm::ConversationDetailColumn column({}, 0, nullptr, kvm::ConversationDetailColumn::mailCellFactory());
    column.resize(720, 900);
    column.show();
    auto firstBody = [&]() -> QWidget* {
        const auto rows = column.rowWidgets();
        auto* cell = rows.isEmpty() ? nullptr : qobject_cast<kvm::KVMMailComplexCellView*>(rows.first());
        return cell ? &cell->readerView()->webView() : nullptr;
    };
    // Warm: both conversations once.
    for (int set = 0; set < 2; ++set) {
        column.table()->updateWithModel(conversations[set]);
        if (!waitForText(firstBody, kColours[set])) state.SkipWithError("the warm-up never painted");
    }
    int set = 1;
    for (auto _ : state) {
        set ^= 1;
        column.table()->updateWithModel(conversations[set]);
        if (!waitForText(firstBody, kColours[set])) {
            state.SkipWithError("the first body never painted");
            break;
        }
    }
}

void BM_SetHtmlOfTheSameBody(benchmark::State& state) {
    QWebEngineView view;
    view.resize(688, 200);
    view.show();
    QString html[2];
    for (int s = 0; s < 2; ++s) {
        html[s] = zorvel::buildReaderMailPage({kAccount, QString::fromStdString(mailIdOf(s, kMails - 1))},
                                              bodyOf(s, kMails - 1))
                      .html;
    }
    const QUrl base(QStringLiteral("https://bench.invalid/"));
    auto shown = [&]() -> QWidget* { return &view; };
    for (int s = 0; s < 2; ++s) {
        view.setHtml(html[s], base);
        waitForText(shown, kColours[s]);
    }
    int s = 1;
    for (auto _ : state) {
        s ^= 1;
        view.setHtml(html[s], base);
        if (!waitForText(shown, kColours[s])) {
            state.SkipWithError("the page's text never painted");
            break;
        }
    }
}

BENCHMARK(BM_SetHtmlOfTheSameBody)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_StoredConversationToFirstPaintedBody)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    quenrak::bench::prepareWebViews();
    QApplication app(argc, argv);
    quenrak::bench::useBenchFont();
    bridge::mail::loadMailClassMap();

    // The stored bodies, read on the pool as the program reads them.
    std::map<QString, QString> stored;
    for (int s = 0; s < 2; ++s) {
        conversations[s] = std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{});
        std::vector<acd::ACDVariant> rows;
        for (int m = 0; m < kMails; ++m) {
            rows.push_back(mailObject(s, m));
            stored[QString::fromStdString(mailIdOf(s, m))] = bodyOf(s, m);
        }
        conversations[s]->appendObjects(rows);
    }
    quenrak::bench::installStoredBodySources(kAccount, &stored);

    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto reader = reporter.realTime("BM_StoredConversationToFirstPaintedBody");
    const auto plain = reporter.realTime("BM_SetHtmlOfTheSameBody");
    if (reader && plain) {
        std::printf("A conversation of %d stored mails to its first painted body, warm: reading pane %.1f ms, "
                    "setHtml of the same body %.1f ms, ratio %.2f (goal: under 300 ms)\n",
                    kMails, *reader, *plain, *reader / *plain);
    }
    benchmark::Shutdown();
    zorvel::readerSchemeHandler().setMailSource(nullptr);
    kvm::setMailDetailSources({});
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
