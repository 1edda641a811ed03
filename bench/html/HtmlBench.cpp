// The page document model on a generated 5 MB board page: parse, a walk of
// the live element list (plain, and with row deletions on the way), the body's
// serialisation, and the three together; then markup that is hostile to the
// parser, under a time limit.
//
// Counters: vs_plain_walk (walk with deletions / plain walk), vs_bare_parse
// (our time / MyHTML's bare parse of the same markup, the parser the model is
// built by), vs_chromium (our time / Chromium's innerHTML set and serialise of
// the same markup, in an offscreen page; below 1 is faster). Each anchor runs
// by turns with ours, run by run; the ratios are of the medians.

#include "BoardPage.h"
#include "common/Alternation.h"
#include "common/ChromiumInnerHtml.h"
#include "html/Document.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <myhtml/tree.h>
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

// The anchors, one run each: Chromium's innerHTML set and serialisation of
// the page, MyHTML's bare parse, a plain walk of a freshly parsed page.
double chromiumRun()
{
    return bench::chromium().setAndSerialiseSeconds(page(), 1);
}

double bareParseRun()
{
    return bench::secondsOf(bareParse);
}

double plainWalkRun()
{
    std::unique_ptr<Document> document = parsePage();
    return bench::secondsOf([&] { walk(*document, 0); });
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
    bench::Alternation runs;
    runs.addAnchor("chromium", chromiumRun);
    for (auto _ : state)
        state.SetIterationTime(runs.turn([] { return bench::secondsOf(bareParse); }));
    state.SetBytesProcessed(state.iterations() * pageUtf8().size());
    runs.report(state);
}
BENCHMARK(BM_BareParse)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State& state)
{
    bench::Alternation runs;
    runs.addAnchor("chromium", chromiumRun);
    runs.addAnchor("bare_parse", bareParseRun);
    for (auto _ : state) {
        state.SetIterationTime(runs.turn([] {
            std::unique_ptr<Document> document;
            const double seconds = bench::secondsOf([&] { document = parsePage(); });
            benchmark::DoNotOptimize(document.get());
            return seconds;
        }));
    }
    state.SetBytesProcessed(state.iterations() * pageUtf8().size());
    runs.report(state);
}
BENCHMARK(BM_Parse)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

void walkBenchmark(benchmark::State& state, int deletions)
{
    bench::Alternation runs;
    if (deletions > 0)
        runs.addAnchor("plain_walk", plainWalkRun);
    int elements = 0;
    for (auto _ : state) {
        // A fresh document each time: the list's first build is part of the walk.
        std::unique_ptr<Document> document = parsePage();
        state.SetIterationTime(runs.turn([&] { return bench::secondsOf([&] { walk(*document, deletions); }); }));
        elements = document->all().length();
    }
    state.counters["elements"] = elements;
    runs.report(state);
}

void BM_WalkAll(benchmark::State& state)
{
    walkBenchmark(state, 0);
}
BENCHMARK(BM_WalkAll)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_WalkAllDeleting10Rows(benchmark::State& state)
{
    walkBenchmark(state, 10);
}
BENCHMARK(BM_WalkAllDeleting10Rows)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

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
    bench::Alternation runs;
    runs.addAnchor("chromium", chromiumRun);
    runs.addAnchor("bare_parse", bareParseRun);
    for (auto _ : state) {
        state.SetIterationTime(runs.turn([] {
            return bench::secondsOf([] {
                auto document = parsePage();
                walk(*document, 10);
                const QString markup = document->body()->innerHTML();
                benchmark::DoNotOptimize(markup.constData());
            });
        }));
    }
    state.SetBytesProcessed(state.iterations() * pageUtf8().size());
    runs.report(state);
}
BENCHMARK(BM_ParseWalkSerialize)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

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
