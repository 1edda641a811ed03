#pragma once

// Our road and its anchors timed by turns, run by run, in one process: a
// figure measured once, or every run of one before every run of the other,
// follows whatever else the machine does meanwhile and the order the
// benchmarks run in. The ratios are of the medians.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nivaro::bench {

// Seconds `run` takes.
template <typename Run> double secondsOf(Run&& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

class Alternation
{
public:
    // An anchor, timed by `run` in seconds (negative: it could not be).
    void addAnchor(std::string name, std::function<double()> run)
    {
        m_anchors.push_back({ std::move(name), std::move(run), {} });
    }

    // One turn: every anchor, then ours (timed by `ours` in seconds), whose
    // time the turn returns (for State::SetIterationTime).
    double turn(const std::function<double()>& ours)
    {
        for (Anchor& anchor : m_anchors)
            anchor.seconds.push_back(anchor.run());
        m_ours.push_back(ours());
        return m_ours.back();
    }

    // Counters: "vs_<anchor>" (median of ours / median of the anchor's),
    // "<anchor>_ms" and "ms" (the medians).
    void report(benchmark::State& state) const
    {
        const double ours = median(m_ours);
        state.counters["ms"] = ours * 1e3;
        for (const Anchor& anchor : m_anchors) {
            const double seconds = median(anchor.seconds);
            if (seconds <= 0) {
                state.SkipWithError(("the anchor " + anchor.name + " could not be measured").c_str());
                return;
            }
            state.counters["vs_" + anchor.name] = ours / seconds;
            state.counters[anchor.name + "_ms"] = seconds * 1e3;
        }
    }

private:
    struct Anchor
    {
        std::string name;
        std::function<double()> run;
        std::vector<double> seconds;
    };
    std::vector<Anchor> m_anchors;
    std::vector<double> m_ours;
};

} // namespace nivaro::bench
