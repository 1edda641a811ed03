// The page document model on a generated 5 MB board page: parse, a walk of
// the live element list (plain, and with row deletions on the way), the body's
// serialisation, and the three together; then markup that is hostile to the
// parser, under a time limit.
//
// Counters: vs_plain_walk (walk with deletions / plain walk), vs_bare_parse
// (our time / MyHTML's bare parse of the same markup, the parser the model is
// built by), vs_chromium (our time / Chromium's innerHTML set and serialise of
// the same markup, measured in this run in an offscreen page; below 1 is faster).

#include "BoardPage.h"

#include "html/Document.h"

#include "common/ChromiumInnerHtml.h"

#include <benchmark/benchmark.h>
#include <myhtml/tree.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

using namespace nivaro;
using namespace nivaro::html;

namespace {

constexpr qsizetype kPageSize = 5 * 1024 * 1024;

const QString& page()
{
    static const QString markup = bench::boardPage(kPageSize);
    return markup;
}

const QByteArray& pageUtf8()
{
    static const QByteArray utf8 = page().toUtf8();
    return utf8;
}

double chromiumSeconds()
{
    static const double seconds = bench::chromium().setAndSerialiseSeconds(page());
    return seconds;
}

double medianSeconds(const std::function<void()>& run, const std::function<void()>& prepare = {})
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        if (prepare)
            prepare();
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The parser alone, as its own documentation runs it: one call on the whole
// buffer, the tree made and destroyed.
void bareParse()
{
    static myhtml_t* const myhtml = [] {
        myhtml_t* made = myhtml_create();
        myhtml_init(made, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0);
        return made;
    }();
    myhtml_tree_t* tree = myhtml_tree_create();
    myhtml_tree_init(tree, myhtml);
    myhtml_parse(tree, MyENCODING_UTF_8, pageUtf8().constData(), std::size_t(pageUtf8().size()));
    benchmark::DoNotOptimize(myhtml_tree_get_document(tree));
    myhtml_tree_destroy(tree);
}

std::unique_ptr<Document> parsePage()
{
    return Document::parse(page()).document;
}

int walk(Document& document, int deletions)
{
    ElementList& all = document.all();
    int tables = 0;
    for (int i = 0; i < all.length(); ++i) {
        Element* element = all.item(i);
        if (element->tagName() == u"TABLE" && ++tables <= deletions)
            benchmark::DoNotOptimize(element->deleteRow(0));
    }
    return tables;
}

double plainWalkSeconds()
{
    static const double seconds = [] {
        std::unique_ptr<Document> document;
        return medianSeconds([&] { walk(*document, 0); }, [&] { document = parsePage(); });
    }();
    return seconds;
}

double bareParseSeconds()
{
    static const double seconds = medianSeconds(bareParse);
    return seconds;
}

// Times the timed part of each iteration, so that ratios can be reported.
class Stopwatch {
public:
    void start() { m_start = std::chrono::steady_clock::now(); }
    void stop() { m_total += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(); }
    double perIteration(const benchmark::State& state) const { return m_total / double(state.iterations()); }

private:
    std::chrono::steady_clock::time_point m_start;
    double m_total = 0;
};

void setRatio(benchmark::State& state, const char* name, const Stopwatch& watch, double referenceSeconds)
{
    if (referenceSeconds <= 0) {
        state.SkipWithError("the reference could not be measured");
        return;
    }
    state.counters[name] = watch.perIteration(state) / referenceSeconds;
}

void BM_ChromiumInnerHtml(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(bench::chromium().setAndSerialiseSeconds(page(), 1));
    state.SetBytesProcessed(state.iterations() * pageUtf8().size());
}
BENCHMARK(BM_ChromiumInnerHtml)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareParse(benchmark::State& state)
{
    Stopwatch watch;
    for (auto _ : state) {
        watch.start();
        bareParse();
        watch.stop();
    }
    state.SetBytesProcessed(state.iterations() * pageUtf8().size());
    setRatio(state, "vs_chromium", watch, chromiumSeconds());
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State& state)
{
    Stopwatch watch;
    for (auto _ : state) {
        watch.start();
        auto document = parsePage();
        benchmark::DoNotOptimize(document.get());
        watch.stop();
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * pageUtf8().size());
    setRatio(state, "vs_chromium", watch, chromiumSeconds());
    setRatio(state, "vs_bare_parse", watch, bareParseSeconds());
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void walkBenchmark(benchmark::State& state, int deletions)
{
    std::unique_ptr<Document> document;
    Stopwatch watch;
    for (auto _ : state) {
        // A fresh document each time: the list's first build is part of the walk.
        state.PauseTiming();
        document = parsePage();
        state.ResumeTiming();
        watch.start();
        benchmark::DoNotOptimize(walk(*document, deletions));
        watch.stop();
    }
    state.counters["elements"] = document->all().length();
    if (deletions > 0)
        setRatio(state, "vs_plain_walk", watch, plainWalkSeconds());
}

void BM_WalkAll(benchmark::State& state)
{
    walkBenchmark(state, 0);
}
BENCHMARK(BM_WalkAll)->Unit(benchmark::kMillisecond);

void BM_WalkAllDeleting10Rows(benchmark::State& state)
{
    walkBenchmark(state, 10);
}
BENCHMARK(BM_WalkAllDeleting10Rows)->Unit(benchmark::kMillisecond);

void BM_SerializeBody(benchmark::State& state)
{
    auto document = parsePage();
    qsizetype size = 0;
    for (auto _ : state) {
        const QString markup = document->body()->innerHTML();
        size = markup.size();
        benchmark::DoNotOptimize(markup.constData());
    }
    state.SetBytesProcessed(state.iterations() * size * 2);
}
BENCHMARK(BM_SerializeBody)->Unit(benchmark::kMillisecond);

void BM_ParseWalkSerialize(benchmark::State& state)
{
    Stopwatch watch;
    for (auto _ : state) {
        watch.start();
        auto document = parsePage();
        walk(*document, 10);
        const QString markup = document->body()->innerHTML();
        benchmark::DoNotOptimize(markup.constData());
        watch.stop();
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * pageUtf8().size());
    setRatio(state, "vs_bare_parse", watch, bareParseSeconds());
    setRatio(state, "vs_chromium", watch, chromiumSeconds());
}
BENCHMARK(BM_ParseWalkSerialize)->Unit(benchmark::kMillisecond);

// Hostile markup, parsed under a 1 s limit: the time shows both the parser's
// cost on it and that the limit holds.
void BM_Hostile(benchmark::State& state)
{
    const auto kind = bench::Hostile(state.range(0));
    const QString markup = bench::hostileMarkup(kind, int(state.range(1)));
    bool timedOut = false;
    for (auto _ : state) {
        ParseResult result = Document::parse(markup, ParseOptions { std::chrono::milliseconds(1000) });
        timedOut = result.timedOut;
        benchmark::DoNotOptimize(result.document.get());
    }
    state.counters["timed_out"] = timedOut;
    state.SetBytesProcessed(state.iterations() * markup.size());
}
BENCHMARK(BM_Hostile)
    ->ArgNames({ "kind", "depth" })
    ->Args({ int(bench::Hostile::NestedDivs), 20000 })
    ->Args({ int(bench::Hostile::NestedDivs), 100000 })
    ->Args({ int(bench::Hostile::NestedFormatting), 100000 })
    ->Args({ int(bench::Hostile::NestedTables), 3000 })
    ->Args({ int(bench::Hostile::NestedTables), 100000 })
    ->Args({ int(bench::Hostile::UnclosedCells), 100000 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
