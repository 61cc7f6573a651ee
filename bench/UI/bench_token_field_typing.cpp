// 200 characters typed into a token field holding 100 tokens, each key a
// completion query the source answers at once (with no rows), against the
// baseline of a plain QTextEdit given the same keys after 100 characters.
// The baseline edit is shown at the field's size and holds the focus like
// the field's editor: a QTextEdit never shown has no page size and lays
// nothing out, so it would time bare insertions.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextEdit>

#include "UI/Components/Common/MTTokenField/mt_token_field.h"
#include "UI/Components/Common/MTTokenField/mt_token_text_view.h"
#include "bench/support/recording_reporter.h"

namespace {

constexpr int kTokens = 100;
constexpr int kKeys = 200;

class NoRows final : public MTTokenFieldCompletionSource {
public:
    int searchResultsCount() override { return 0; }
    QString titleForSearchResultAtRow(int) override { return {}; }
    QVariant representedObjectFromSelectedResultAtRow(int) override { return {}; }
    QString matchedCompletionForTerm(const QString&, int, std::optional<MTRange>&) override { return {}; }
};

void typeKeys(QWidget* target) {
    for (int i = 0; i < kKeys; ++i) {
        const QChar c(u'a' + i % 26);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

void BM_PlainTextEdit(benchmark::State& state) {
    QWidget window;
    auto* edit = new QTextEdit(&window);
    edit->resize(600, 400);
    window.show();
    edit->setFocus();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        edit->setPlainText(QString(kTokens, u'x'));
        edit->moveCursor(QTextCursor::End);
        state.ResumeTiming();
        typeKeys(edit);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_PlainTextEdit);

void BM_TokenFieldTyping(benchmark::State& state) {
    QWidget window;
    auto* field = new MTTokenField(&window);
    field->resize(600, 400);
    NoRows source;
    field->completionSource = &source;
    QVariantList tokens;
    for (int i = 0; i < kTokens; ++i) tokens.append(QStringLiteral("person%1@example.com").arg(i));
    field->setObjectValue(tokens);
    window.show();
    field->setFocus();
    QCoreApplication::processEvents();
    MTTokenTextView* view = field->textView();
    for (auto _ : state) {
        state.PauseTiming();
        view->setTokenArray(tokens);
        state.ResumeTiming();
        typeKeys(view);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_TokenFieldTyping);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    quenrak::bench::RecordingReporter reporter(quenrak::bench::RecordingReporter::Key::FunctionName);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRealTimeRatio("BM_TokenFieldTyping", "BM_PlainTextEdit",
                                "200 keys into a 100-token field / a plain QTextEdit", "<= 3");
    benchmark::Shutdown();
    return 0;
}
