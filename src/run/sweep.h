// A sweep over sample sizes: one study run at each of several n, for
// planning a sample size. Each point is exactly the run a single Run makes
// with that n and the same seed (the same random numbers, the same tallies to
// the bit), so the curve is smooth and any point can be checked alone.
// Standard C++ only; the batch tool and the Power Curve window drive it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "run/procedure_tallies.h"
#include "run/run.h"
#include "state/simulation_state.h"
#include "stats/exact_power.h"
#include "stats/proportion_interval.h"

namespace rhox {

// At most this many sample sizes in one sweep.
inline constexpr int kMaxSweepPoints = 200;

// One sample size of a sweep and, once its run has completed every
// simulation, the state as that run left it and the exact rejection
// probability of each tested pair at that n.
struct SweepPoint {
    int n = 0;
    std::unique_ptr<SimulationState> run;  // null until the run has completed
    std::vector<PairExact> exact;          // by tested-list position, once done
    std::unique_ptr<ProcedureTallies> procedures;  // with a sweep of the procedures, once done
    bool done() const { return run != nullptr; }
};

class Sweep {
public:
    // `base`: a validated state (seed bookkeeping recorded), as a single run
    // would start from; each point runs a copy of it with sample_size = n.
    // `sizes`: ascending, distinct, within the validation's limits.
    // `procedures`: each run also decides its samples under the
    // multiple-testing procedures, as a run with procedures does.
    Sweep(const SimulationState& base, std::vector<int> pairs, std::vector<int> sizes, bool procedures = false);
    ~Sweep();
    Sweep(const Sweep&) = delete;
    Sweep& operator=(const Sweep&) = delete;

    // Runs the points, up to `workers` side by side (0: one per core), the
    // largest n first so that the cores finish together. Returns when every
    // point has completed or a stop was asked for; the points then running
    // are left without a result. Call once.
    void run(int workers = 0);

    // From any thread, during or before run().
    void requestStop() { stop_.store(true, std::memory_order_relaxed); }
    bool stopRequested() const { return stop_.load(std::memory_order_relaxed); }
    // Progress from any thread: rows simulated (sample size times
    // simulations) and in all, and the points completed.
    long long workDone() const { return work_done_.load(std::memory_order_relaxed); }
    long long workTotal() const { return work_total_; }
    int pointsDone() const { return points_done_.load(std::memory_order_relaxed); }
    // Records point i (n order) from a run of it made elsewhere, as run()
    // would have made it (for a caller that runs each point in steps of its
    // own): `run` as that run left the state, every simulation completed;
    // `procedures` as it decided them, when the sweep has the procedures.
    void recordPoint(size_t i, const SimulationState& run, const ProcedureTallies* procedures);
    // From any thread: whether point i (n order) has completed. Once true the
    // point is final and may be read while the other points still run.
    bool pointDone(size_t i) const { return done_[i].load(std::memory_order_acquire); }

    // After run(): the points in n order.
    const std::vector<SweepPoint>& points() const { return points_; }
    const std::vector<int>& pairs() const { return pairs_; }
    const SimulationState& base() const { return *base_; }
    bool withProcedures() const { return procedures_; }

private:
    void runPoint(SweepPoint& point, RunThreads threads);
    void finishPoint(SweepPoint& point, std::unique_ptr<SimulationState> run,
                     std::unique_ptr<ProcedureTallies> procedures);

    std::unique_ptr<SimulationState> base_;
    std::vector<int> pairs_;
    std::vector<SweepPoint> points_;
    long long work_total_ = 0;
    bool procedures_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<long long> work_done_{0};
    std::atomic<int> points_done_{0};
    std::unique_ptr<std::atomic<bool>[]> done_;  // per point, set once it is final
};

// The rates a sample-size plan looks at: the share of samples in which every
// effect (tested pair whose population correlation is not 0), or at least
// one of them, was found, at alpha and at the Bonferroni level.
enum class PowerCurve { AllEffects, AllEffectsBonf, AnyEffect, AnyEffectBonf };
inline constexpr PowerCurve kPowerCurves[] = {PowerCurve::AllEffects, PowerCurve::AllEffectsBonf,
                                              PowerCurve::AnyEffect, PowerCurve::AnyEffectBonf};
long long CurveCount(const SimulationState& run, PowerCurve curve);

// Samples of a run in which a procedure found at least one effect: it
// rejected more pairs than it rejected true nulls.
long long EffectAnyCount(const ProcedureCounts& c);
bool CurveAtBonferroni(PowerCurve curve);

// Where a rate stands against a target, judged by its 95 % Wilson interval.
enum class Verdict {
    Above,    // the whole interval lies at or above the target
    Reached,  // rate >= target, but the interval reaches below it
    Short,    // rate < target, but the interval reaches the target
    Below     // the whole interval lies below the target
};
Verdict Judge(const ProportionEstimate& rate, double target);

// Where a curve of a sweep stands against a target power. The smallest n
// that reaches it is known only where every smaller n of the sweep has
// completed (a stopped sweep, which runs the largest n first, may lack the
// small ones); and when the first n of the sweep already reaches it, a
// smaller n might too.
enum class TargetStatus {
    Reached,        // first reached at `point`, every smaller n below the target
    AtOrBelow,      // the first n of the sweep (`point` 0) reaches it already
    NotReached,     // every n completed and none reaches it
    NotDetermined,  // `missing` has not completed and no smaller n reaches it
    NoEffects       // every tested correlation is 0: no effect to find
};

// The smallest n of a sweep whose rate of one curve reaches a target.
struct TargetFinding {
    PowerCurve curve = PowerCurve::AllEffects;
    TargetStatus status = TargetStatus::NotDetermined;
    int point = -1;            // Reached, AtOrBelow: index into the points
    ProportionEstimate rate;   // at `point`, or at `best`
    Verdict verdict = Verdict::Below;
    int best = -1;             // NotReached: the point with the highest rate
    int missing = -1;          // NotDetermined: the first point not completed
};
// One finding per curve, in kPowerCurves order, from the points in n order.
std::vector<TargetFinding> FindTarget(const std::vector<SweepPoint>& points, double target);

// Where the exact power of one test reaches a target over every n from
// `from` to `to`: per distinct population correlation of the tested pairs,
// at alpha and (with several tests) at the Bonferroni level. Theory needs no
// completed point: the status is Reached, AtOrBelow or NotReached.
struct ExactTarget {
    double rho = 0.0;
    bool bonferroni = false;
    TargetStatus status = TargetStatus::NotReached;
    int n = 0;           // the n that reaches it, or `to` when none does
    double power = 0.0;  // the exact power at n
};
std::vector<ExactTarget> FindExactTargets(const SimulationState& base, const std::vector<int>& pairs, int from,
                                          int to, double target);

// The exact rejection probabilities of the tested pairs of a run, by
// tested-list position (one computation per distinct correlation).
std::vector<PairExact> ExactForPairs(const SimulationState& run, const std::vector<int>& pairs);

// The distinct population correlations of the tested pairs, in the order
// they first occur.
std::vector<double> DistinctRhos(const SimulationState& s, const std::vector<int>& pairs);

// Smallest n from `from` to `to` at which the exact rejection probability of
// one test reaches `target`, or nullopt. The probability grows with n when
// rho points the way of the alternative (any rho != 0 two-sided) and falls
// with n when it points against it: then only `from` can reach the target.
// `power`, when given, gives that probability for an n.
std::optional<int> ExactReach(double rho, double level, Tail tail, int from, int to, double target,
                              const std::function<double(int)>& power = {});

}  // namespace rhox
