// Sorting and filtering the message list: 100,000 rows of realistic header texts in the list's
// model, sorted by each column and filtered as a user types, through the same proxy the list
// view shows. The list must answer a click on a heading or a typed word within 300 ms.
//
//   list_sort_filter [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <random>
#include <vector>

#include "gui/recovery/CMessageListModel.h"
#include "gui/recovery/MessageListFilter.h"

namespace {

constexpr int kRows = 100000;

std::vector<MessageRow> MakeRows() {
    const char* const names[] = {"Alice Martin",  "Bob Stone",   "Chlo\u00e9 Dubois",
                                 "Dmitri Volkov", "Eva Nilsson", "Farid Haddad",
                                 "Grace Lee",     "Hiro Tanaka"};
    const char* const words[] = {"meeting", "report",   "invoice", "holiday", "budget",   "draft",
                                 "minutes", "schedule", "review",  "photos",  "contract", "update"};
    std::mt19937 rng(1);
    std::vector<MessageRow> rows(kRows);
    for (int i = 0; i < kRows; ++i) {
        MessageRow& row = rows[static_cast<size_t>(i)];
        row.from = QString("\"%1\" <user%2@example.org>").arg(names[rng() % 8]).arg(rng() % 500);
        row.to = QString("%1 <team%2@example.org>").arg(names[rng() % 8]).arg(rng() % 50);
        row.subject = QString("Re: %1 %2 #%3").arg(words[rng() % 12], words[rng() % 12]).arg(i);
        row.dateSeconds = 1600000000 + static_cast<int64_t>(rng() % 100000000);
        row.date = QString::number(*row.dateSeconds);
        row.deleted = rng() % 30 == 0;
    }
    return rows;
}

struct Fixture {
    Fixture() : filter(model) { model.Append(MakeRows()); }
    CMessageListModel model;
    MessageListFilter filter;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_Sort(benchmark::State& state) {
    Fixture& f = Shared();
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        f.filter.sort(-1);
        f.filter.sort(column, Qt::AscendingOrder);
        benchmark::DoNotOptimize(f.filter.rowCount());
    }
    f.filter.sort(-1);
}
BENCHMARK(BM_Sort)
    ->ArgName("column")
    ->Arg(CMessageListModel::kNumber)
    ->Arg(CMessageListModel::kFrom)
    ->Arg(CMessageListModel::kSubject)
    ->Arg(CMessageListModel::kDate)
    ->Unit(benchmark::kMillisecond);

// One word typed letter by letter, each letter filtering all rows again, while sorted by date.
void BM_FilterTyping(benchmark::State& state) {
    Fixture& f = Shared();
    f.filter.sort(CMessageListModel::kDate, Qt::DescendingOrder);
    const QString word = "budget";
    for (auto _ : state) {
        for (qsizetype n = 1; n <= word.size(); ++n) {
            f.filter.SetFilterText(word.left(n));
        }
        f.filter.SetFilterText({});
        benchmark::DoNotOptimize(f.filter.rowCount());
    }
    state.counters["per_letter_ms"] = benchmark::Counter(
        static_cast<double>(word.size() + 1),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    f.filter.sort(-1);
}
BENCHMARK(BM_FilterTyping)->Unit(benchmark::kMillisecond);

void BM_HideDeleted(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        f.filter.SetDeletedView(DeletedView::HideDeleted);
        f.filter.SetDeletedView(DeletedView::All);
        benchmark::DoNotOptimize(f.filter.rowCount());
    }
}
BENCHMARK(BM_HideDeleted)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
