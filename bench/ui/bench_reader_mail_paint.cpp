// Opening a mail in the reader to painted text, warm (engine, profile and
// renderer up, the mail in memory): the mail's own address through the
// reader's handler, sanitiser, page policy and request filter, beside
// `setHtml` of the same page's HTML in a plain page of the same size, in
// the same run. Each iteration shows the other of two mails, whose text
// colours differ, and ends when the view's pixels show that mail's text.
// Goal: under 150 ms; the ratio to the baseline is printed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QImage>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <map>

#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_page.h"
#include "bench/support/reader_mails.h"
#include "bench/support/recording_reporter.h"
#include "bench/support/web_paint.h"

namespace {

const QColor kColours[2] = {QColor(200, 20, 20), QColor(20, 20, 200)};
constexpr int kTextPixels = 400;

QString body(int which) {
    QString html = QStringLiteral("<div style=\"color:%1\">").arg(kColours[which].name());
    for (int i = 0; i < 12; ++i) {
        html += QStringLiteral("<p>Paragraph %1 of the quarterly report: figures, remarks and the next steps "
                               "for the team, with <b>bold</b> and <i>italic</i> words.</p>")
                    .arg(i + 1);
    }
    return html + QStringLiteral("</div>");
}

zorvel::ReaderMailAddress mailOf(int which) {
    return {QStringLiteral("bench@quenrak.test"), QStringLiteral("bench-mail-%1").arg(which)};
}

// Runs the event loop until `view` paints text of `colour`; false after 10 s.
bool waitForText(QWidget& view, const QColor& colour) {
    return quenrak::bench::waitForText([&view] { return &view; }, colour, kTextPixels);
}

std::shared_ptr<quenrak::bench::MemoryReaderMails> source;

void BM_ReaderMailToPaintedText(benchmark::State& state) {
    zorvel::KVMMailReaderView view;
    view.resize(700, 500);
    view.show();
    int which = 0;
    // Warm: both mails once.
    for (int i = 0; i < 2; ++i) {
        view.showMail(mailOf(i));
        waitForText(view, kColours[i]);
    }
    for (auto _ : state) {
        which ^= 1;
        view.showMail(mailOf(which));
        if (!waitForText(view, kColours[which])) {
            state.SkipWithError("the mail's text never painted");
            break;
        }
    }
}

void BM_SetHtmlOfTheSamePage(benchmark::State& state) {
    QWebEngineView view;
    view.resize(700, 500);
    view.show();
    QString html[2];
    for (int i = 0; i < 2; ++i) html[i] = zorvel::buildReaderMailPage(mailOf(i), body(i)).html;
    const QUrl base(QStringLiteral("https://bench.invalid/"));
    int which = 0;
    for (int i = 0; i < 2; ++i) {
        view.setHtml(html[i], base);
        waitForText(view, kColours[i]);
    }
    for (auto _ : state) {
        which ^= 1;
        view.setHtml(html[which], base);
        if (!waitForText(view, kColours[which])) {
            state.SkipWithError("the page's text never painted");
            break;
        }
    }
}

BENCHMARK(BM_SetHtmlOfTheSamePage)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();
BENCHMARK(BM_ReaderMailToPaintedText)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    quenrak::bench::prepareWebViews();
    QApplication app(argc, argv);
    quenrak::bench::useBenchFont();
    source = std::make_shared<quenrak::bench::MemoryReaderMails>();
    for (int i = 0; i < 2; ++i) {
        source->mails[mailOf(i).itemId] =
            zorvel::ReaderMail{.bodyHtml = body(i), .inlineSources = {}, .forwardedBody = {}, .forwardHeader = {}};
    }
    zorvel::readerSchemeHandler().setMailSource(source);

    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto reader = reporter.realTime("BM_ReaderMailToPaintedText");
    const auto plain = reporter.realTime("BM_SetHtmlOfTheSamePage");
    if (reader && plain) {
        std::printf("A mail to painted text, warm: reader %.1f ms, setHtml of the same HTML %.1f ms, ratio %.2f "
                    "(goal: under 150 ms)\n",
                    *reader, *plain, *reader / *plain);
    }
    benchmark::Shutdown();
    zorvel::readerSchemeHandler().setMailSource(nullptr);
    return 0;
}
