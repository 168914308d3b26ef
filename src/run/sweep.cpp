/*
 * Runs one simulation study at several sample sizes and answers which n reaches a target power.
 * Worker threads claim points from a shared counter, each simulating its own copy of the base
 * state, and a completed run is stored in its point before that point's flag is published. The
 * free functions then read results: FindTarget scans the simulated points in n order, while
 * FindExactTargets needs no simulation and searches the exact power by bisection. Progress and
 * stop requests pass through atomics.
 */
#include "run/sweep.h"

#include <algorithm>
#include <numeric>
#include <thread>


namespace rhox {

// The flags in done_ start out false, one per size. points_ gets its full length here and does not
// grow afterwards, so references to its elements stay valid while workers fill them. The work
// total counts rows: sizes 50 and 100 with 1000 simulations give 150000.
Sweep::Sweep(const SimulationState& base, std::vector<int> pairs, std::vector<int> sizes, bool procedures)
    : base_(std::make_unique<SimulationState>(base)),
      pairs_(std::move(pairs)),
      procedures_(procedures),
      done_(std::make_unique<std::atomic<bool>[]>(sizes.size())) {
    for (int n : sizes) {
        points_.push_back(SweepPoint{n, nullptr, {}, nullptr});
        work_total_ += static_cast<long long>(n) * base.num_sims;
    }
}

Sweep::~Sweep() = default;

void Sweep::runPoint(SweepPoint& point, RunThreads threads) {
    auto s = std::make_unique<SimulationState>(*base_);
    s->sample_size = point.n;
    // Progress is handed on in batches, so the workers seldom touch the
    // shared counter.
    constexpr int kBatch = 64;
    int pending = 0;
    auto procedures = procedures_ ? std::make_unique<ProcedureTallies>() : nullptr;
    RunSimulations(
        *s, pairs_,
        [&](int) {
            // The stop reaches a running simulation through its private copy of the state, so
            // base_ stays untouched.
            if (stop_.load(std::memory_order_relaxed)) s->stop_requested = true;
            if (++pending == kBatch) {
                work_done_.fetch_add(static_cast<long long>(pending) * point.n, std::memory_order_relaxed);
                pending = 0;
            }
        },
        nullptr, procedures.get(), threads);
    // Adds what the last partial batch left over: after 1000 calls, 15 batches have credited 960
    // and the other 40 are credited here.
    work_done_.fetch_add(static_cast<long long>(pending) * point.n, std::memory_order_relaxed);
    // A run cut short is dropped with its state, and the point keeps its null run, which is how
    // later readers recognise it as not completed.
    if (s->sims_done == s->num_sims) finishPoint(point, std::move(s), std::move(procedures));
}

void Sweep::finishPoint(SweepPoint& point, std::unique_ptr<SimulationState> run,
                        std::unique_ptr<ProcedureTallies> procedures) {
    // Computed while `run` still owns the state; the next line moves it away.
    point.exact = ExactForPairs(*run, pairs_);
    point.run = std::move(run);
    point.procedures = std::move(procedures);
    // The release store must come after all writes to the point: it pairs with the acquire load in
    // pointDone, so a thread that sees true also sees the finished results. The index is the
    // element's offset within points_.
    done_[static_cast<size_t>(&point - points_.data())].store(true, std::memory_order_release);
    points_done_.fetch_add(1, std::memory_order_relaxed);
}

void Sweep::recordPoint(size_t i, const SimulationState& run, const ProcedureTallies* procedures) {
    finishPoint(points_[i], std::make_unique<SimulationState>(run),
                procedures_ && procedures ? std::make_unique<ProcedureTallies>(*procedures) : nullptr);
}

void Sweep::run(int workers) {
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    if (workers <= 0) workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    workers = std::min<int>(workers, static_cast<int>(points_.size()));
    if (workers <= 0) return;
    // Largest first: the last points to start are the shortest.
    std::vector<int> order(points_.size());
    std::iota(order.begin(), order.end(), 0);
    // Only indices are sorted, so points_ itself stays in ascending n, as FindTarget and the done
    // flags require.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return points_[a].n > points_[b].n; });
    // A lone run may use a second core; runs side by side take one each.
    const RunThreads threads = workers > 1 ? RunThreads::CallingOnly : RunThreads::Machine;
    std::atomic<size_t> next{0};
    auto work = [&] {
        // fetch_add hands each index to exactly one worker; a worker leaves once its claim is past
        // the end.
        for (size_t i; (i = next.fetch_add(1)) < order.size();) {
            if (stopRequested()) return;
            runPoint(points_[order[i]], threads);
        }
    };
    std::vector<std::thread> helpers;
    for (int w = 1; w < workers; ++w) helpers.emplace_back(work);
    // The calling thread is one of the workers, so only workers - 1 helpers are started.
    work();
    for (auto& t : helpers) t.join();
}

long long CurveCount(const SimulationState& run, PowerCurve curve) {
    switch (curve) {
        case PowerCurve::AllEffects: return run.effect_all;
        case PowerCurve::AllEffectsBonf: return run.bonf_effect_all;
        case PowerCurve::AnyEffect: return run.effect_any;
        case PowerCurve::AnyEffectBonf: return run.bonf_effect_any;
    }
    return 0;
}

// fdp[r][v] is indexed by rejections r and true nulls rejected v. With r = 3, the cells v = 0 to 2
// count and v = 3 does not, since then every rejection was a true null.
long long EffectAnyCount(const ProcedureCounts& c) {
    long long count = 0;
    for (int r = 1; r <= kNumPairs; ++r)
        for (int v = 0; v < r; ++v) count += c.fdp[r][v];
    return count;
}

bool CurveAtBonferroni(PowerCurve curve) {
    return curve == PowerCurve::AllEffectsBonf || curve == PowerCurve::AnyEffectBonf;
}

// The order of the tests matters, each relying on the earlier ones having failed. For target 0.80,
// a rate of 0.81 with interval 0.78 to 0.84 fails the first test and gives Reached.
Verdict Judge(const ProportionEstimate& rate, double target) {
    if (rate.lo >= target) return Verdict::Above;
    if (rate.p >= target) return Verdict::Reached;
    if (rate.hi >= target) return Verdict::Short;
    return Verdict::Below;
}

std::vector<TargetFinding> FindTarget(const std::vector<SweepPoint>& points, double target) {
    std::vector<TargetFinding> out;
    for (PowerCurve curve : kPowerCurves) {
        TargetFinding f;
        f.curve = curve;
        f.status = points.empty() ? TargetStatus::NotDetermined : TargetStatus::NotReached;
        // Below any possible rate, so even a first point with rate 0 is recorded as best.
        double best_rate = -1.0;
        for (size_t i = 0; i < points.size(); ++i) {
            const SimulationState* run = points[i].run.get();
            if (!run) {
                // Discards the best point gathered so far: with a gap at this n, the smallest n
                // reaching the target cannot be known.
                f = TargetFinding();
                f.curve = curve;
                f.missing = static_cast<int>(i);
                break;
            }
            if (run->num_effects == 0) {
                f = TargetFinding();
                f.curve = curve;
                f.status = TargetStatus::NoEffects;
                break;
            }
            const ProportionEstimate e = EstimateProportion(CurveCount(*run, curve), run->sims_done);
            if (e.p >= target) {
                f.status = i == 0 ? TargetStatus::AtOrBelow : TargetStatus::Reached;
                f.point = static_cast<int>(i);
                f.rate = e;
                f.verdict = Judge(e, target);
                f.best = -1;
                break;
            }
            if (e.p > best_rate) {
                best_rate = e.p;
                f.best = static_cast<int>(i);
                f.rate = e;
                f.verdict = Judge(e, target);
            }
        }
        out.push_back(f);
    }
    return out;
}

std::vector<ExactTarget> FindExactTargets(const SimulationState& base, const std::vector<int>& pairs, int from,
                                          int to, double target) {
    std::vector<ExactTarget> out;
    for (double rho : DistinctRhos(base, pairs)) {
        // With a single test the Bonferroni level adds nothing, so only alpha is searched.
        for (int level = 0; level < (base.num_tests > 1 ? 2 : 1); ++level) {
            ExactTarget t;
            t.rho = rho;
            t.bonferroni = level == 1;
            const double a = t.bonferroni ? BonferroniAlpha(base.alpha, base.num_tests) : base.alpha;
            // Each probability is a numerical integration: the search keeps
            // those it has.
            std::vector<std::pair<int, double>> known;
            auto power = [&](int n) {
                for (const auto& [m, v] : known)
                    if (m == n) return v;
                known.emplace_back(n, RejectionProbability(rho, n, a, TailOf(base)));
                return known.back().second;
            };
            const std::optional<int> n = ExactReach(rho, a, TailOf(base), from, to, target, power);
            t.status = !n ? TargetStatus::NotReached : *n == from ? TargetStatus::AtOrBelow : TargetStatus::Reached;
            t.n = n ? *n : to;
            // Usually a lookup, as the search has already evaluated this n; it is computed here if
            // the search returned before evaluating anything, as for a target of 1.
            t.power = power(t.n);
            out.push_back(t);
        }
    }
    return out;
}

std::vector<PairExact> ExactForPairs(const SimulationState& run, const std::vector<int>& pairs) {
    // The exact values take a numerical integration each: once per distinct
    // population correlation.
    std::vector<std::pair<double, PairExact>> known;
    std::vector<PairExact> out;
    for (int k : pairs) {
        auto it = std::find_if(known.begin(), known.end(), [&](const auto& e) { return e.first == run.pop_r[k]; });
        if (it == known.end()) it = known.insert(known.end(), {run.pop_r[k], ExactForPair(run, k)});
        out.push_back(it->second);
    }
    return out;
}

std::vector<double> DistinctRhos(const SimulationState& s, const std::vector<int>& pairs) {
    std::vector<double> out;
    for (int k : pairs)
        if (std::find(out.begin(), out.end(), s.pop_r[k]) == out.end()) out.push_back(s.pop_r[k]);
    return out;
}

// Bisection relies on the probability being monotone in n. If it falls with n, a failure at `from`
// implies one at `to`, so the result is empty. From 10 to 100 the first midpoint is 55, which
// replaces whichever end it agrees with, until the ends are adjacent.
std::optional<int> ExactReach(double rho, double level, Tail tail, int from, int to, double target,
                              const std::function<double(int)>& power) {
    // A test of |rho| < 1 rejects with a probability below 1, however close
    // to 1 the double it rounds to: a target of 1 is never reached.
    if (from > to || target >= 1.0) return std::nullopt;
    auto reaches = [&](int n) { return (power ? power(n) : RejectionProbability(rho, n, level, tail)) >= target; };
    if (reaches(from)) return from;
    if (!reaches(to)) return std::nullopt;
    // reaches(lo) is false, reaches(hi) true.
    int lo = from, hi = to;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (reaches(mid) ? hi : lo) = mid;
    }
    return hi;
}

}  // namespace rhox
