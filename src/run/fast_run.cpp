// The run as it is normally performed: the same decisions and figures as the
// literal evaluation (RunSimulationsReference), reached faster.
//
// - The correlation factor is formed once per run.
// - The generator's stream is sequential, but it does not depend on anything
//   computed from it: the calling thread draws the accepted tries of a chunk
//   of samples ahead, as bare output values (DrawRawPairs, integer work
//   only), while both threads turn the tries already drawn into coordinates,
//   samples and tests (Pipeline).
// - The polar factors of a sample are formed together in double-double
//   arithmetic (PolarFactors).
// - Each column's mean, centred values and sum of squares are formed once
//   and shared by every pair that uses the column, each exactly as the test
//   forms them; independent accumulations advance side by side.
// - Whether p falls below a level is decided from |r| (from r itself for a
//   one-tailed test) outside a narrow band around the critical value
//   (RejectionRule); inside it, and for the sample that stays on show, p is
//   computed in full.
// The per-sample outcomes are committed in order on the calling thread, which
// also calls `before` for each simulation and honours a stop exactly as the
// literal loop does.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "run/run.h"
#include "run/run_internal.h"
#include "run/sample_sums.h"
#include "state/pair_index.h"
#include "stats/extended.h"
#include "stats/multiple_testing.h"
#include "stats/random.h"
#include "stats/sample.h"
#include "stats/significance.h"

namespace rhox {

namespace {

// The bands of the rules made last on this thread: a run in chunks (the
// web page's) makes the same rules for every chunk, each of them a few
// dozen p values.
struct KnownRule {
    uint64_t level;  // its bits
    int n;
    Tail tail;
    double lo, hi;
};
constexpr size_t kKnownRules = 256;
thread_local std::vector<KnownRule> known_rules;

}  // namespace

RejectionRule::RejectionRule(double level, int n, Tail tail) {
    uint64_t bits;
    std::memcpy(&bits, &level, sizeof bits);
    for (const KnownRule& k : known_rules) {
        if (k.level == bits && k.n == n && k.tail == tail) {
            lo_ = k.lo;
            hi_ = k.hi;
            return;
        }
    }
    Find(level, n, tail);
    if (known_rules.size() >= kKnownRules) known_rules.clear();
    known_rules.push_back({bits, n, tail, lo_, hi_});
}

void RejectionRule::Find(double level, int n, Tail tail) {
    // p as a function of the statistic x, falling as x grows: x is |r| from
    // 0 to 1 two-sided, r (or -r for Less) from -1 to 1 one-tailed.
    auto p = [&](double x) { return PValueFromR(tail == Tail::Less ? -x : x, n, tail); };
    const double least = tail == Tail::TwoSided ? 0.0 : -1.0;
    if (!(p(least) >= level)) {  // every p is below the level
        // (below every statistic and the -2 a NaN r sorts as)
        lo_ = hi_ = -2.0;
        return;
    }
    if (p(1.0) >= level) {  // none is
        lo_ = hi_ = 2.0;
        return;
    }
    // p(a) >= level > p(b): bisect to the crossing.
    double a = least, b = 1.0;
    for (int i = 0; i < 200 && b - a > 1e-15; ++i) {
        const double m = 0.5 * (a + b);
        (p(m) >= level ? a : b) = m;
    }
    // Widen until p is clearly beyond the level on both sides: the p value's
    // own wobble (its continued fraction stops at a relative 3e-7, of p or,
    // where p is near 1, of 1 - p) stays far inside 1e-5 of the smaller of
    // the level and 1 - level.
    const double margin = 1e-5 * std::min(level, 1.0 - level);
    double lo = a, hi = b;
    for (double d = 1e-9; lo > least && !(p(lo) > level + margin); d *= 2) lo = std::max(least, a - d);
    for (double d = 1e-9; hi < 1.0 && !(p(hi) < level - margin); d *= 2) hi = std::min(1.0, b + d);
    lo_ = lo;
    hi_ = hi;
}

namespace {

struct SampleResult {
    uint32_t reject_mask = 0;  // bit per tested-list position, at alpha
    uint32_t bonf_mask = 0;    // the same at the Bonferroni level
    double r[kNumPairs] = {};  // by tested-list position
};

// Everything a sample needs that stays fixed for the run.
struct Plan : SumsPlan {
    Plan(const Study& s, const double (&factor)[kMaxVars][kMaxVars], const std::vector<int>& tested,
         bool with_procedures)
        : SumsPlan(s, factor, tested),
          normals(n * p),
          pairs_per_sample((normals + 1) / 2),
          pairs(tested),
          tail(TailOf(s)),
          at_alpha(s.alpha, n, tail),
          alpha(s.alpha),
          bonf_alpha(BonferroniAlpha(s.alpha, s.num_tests)),
          at_bonf(bonf_alpha, n, tail),
          procedures(with_procedures),
          levels(MakeProcedureLevels(s.alpha, static_cast<int>(tested.size()))),
          // (a level of 2 is decided at once: every p is below it)
          at_sidak(with_procedures ? levels.sidak : 2.0, n, tail) {
        if (procedures) {
            for (int j = 0; j < levels.k; ++j) {
                at_step.emplace_back(levels.step[j], n, tail);
                at_bh.emplace_back(levels.bh[j], n, tail);
            }
        }
    }
    int normals, pairs_per_sample;
    std::vector<int> pairs;
    Tail tail;
    RejectionRule at_alpha;
    double alpha, bonf_alpha;
    RejectionRule at_bonf;
    // Multiple-testing procedures: their levels and a rule for each.
    bool procedures;
    ProcedureLevels levels;
    RejectionRule at_sidak;
    std::vector<RejectionRule> at_step, at_bh;
};

// The p value of a test, computed once when a decision needs it.
struct LazyP {
    LazyP(const double* r_in, int n_in, Tail tail_in) : r(r_in), n(n_in), tail(tail_in) {}
    const double* r;
    int n;
    Tail tail;
    uint32_t have = 0;
    double p[kNumPairs];
    double operator()(int pos) {
        if (!(have >> pos & 1u)) {
            p[pos] = PValueFromR(r[pos], n, tail);
            have |= 1u << pos;
        }
        return p[pos];
    }
};

// The tests whose p is below `level`: from the tail statistic x where the
// rule decides, from p inside its band (seldom: the band is narrow).
inline uint32_t Below(const RejectionRule& rule, double level, const double* x, int k, LazyP& p) {
    uint32_t above = 0, band = 0;
    const double lo = rule.lo(), hi = rule.hi();
    for (int pos = 0; pos < k; ++pos) {
        above |= static_cast<uint32_t>(x[pos] > hi) << pos;
        band |= static_cast<uint32_t>(!(x[pos] < lo) && !(x[pos] > hi)) << pos;
    }
    for (; band; band &= band - 1) {
        const int pos = std::countr_zero(band);
        if (p(pos) < level) above |= 1u << pos;
    }
    return above;
}

// The procedures' decisions for one sample. A step procedure compares the
// j-th smallest p with a level c; p(j) < c exactly when at least j of the
// p are below c. Within a sample all tests share n and the tail, so p falls
// as the tail statistic x grows: with the j-th largest x beyond the rule's
// band for c at least j p are below c, and with it short of the band fewer
// are; only inside the band are the p below c counted. The R tests a
// procedure rejects are then exactly those whose p is below its R-th level.
void DecideProcedures(const Plan& plan, const SampleResult& out, uint32_t* m) {
    const int k = static_cast<int>(plan.pairs.size());
    double x[kNumPairs], key[kNumPairs], sorted[kNumPairs];
    for (int pos = 0; pos < k; ++pos) {
        x[pos] = TailStatistic(out.r[pos], plan.tail);
        // A NaN r (never rejected) sorts last, as -2.
        key[pos] = std::isnan(x[pos]) ? -2.0 : x[pos];
    }
    // Largest first, each placed by counting (no data-dependent branches):
    // before it go the larger keys and the equal keys earlier in the list.
    for (int pos = 0; pos < k; ++pos) {
        const double kp = key[pos];
        int rank = 0;
        for (int q = 0; q < k; ++q) rank += (key[q] > kp) | ((key[q] == kp) & (q < pos));
        sorted[rank] = kp;
    }
    LazyP p(out.r, plan.n, plan.tail);
    const ProcedureLevels& L = plan.levels;
    // At least j of the p below the level of `rule`.
    auto at_least = [&](int j, const RejectionRule& rule, double level) {
        const int d = rule.decide(sorted[j - 1]);
        if (d != 0) return d > 0;
        return CountBits(Below(rule, level, x, k, p)) >= j;
    };
    m[static_cast<int>(Procedure::None)] = out.reject_mask;
    m[static_cast<int>(Procedure::Bonferroni)] = out.bonf_mask;
    m[static_cast<int>(Procedure::Sidak)] = Below(plan.at_sidak, L.sidak, x, k, p);
    // The tests below the R-th of a family of levels; the first of each
    // family is the Bonferroni level and the last alpha, whose tests are known.
    auto below_level = [&](int r, const std::vector<RejectionRule>& rules, const double* levels) {
        if (r == 0) return 0u;
        if (r == 1) return out.bonf_mask;
        if (r == k) return out.reject_mask;
        return Below(rules[r - 1], levels[r - 1], x, k, p);
    };
    int holm = 0;
    while (holm < k && at_least(holm + 1, plan.at_step[holm], L.step[holm])) ++holm;
    m[static_cast<int>(Procedure::Holm)] = below_level(holm, plan.at_step, L.step);
    int hoch = k;
    while (hoch > holm && !at_least(hoch, plan.at_step[hoch - 1], L.step[hoch - 1])) --hoch;
    m[static_cast<int>(Procedure::Hochberg)] =
        hoch == holm ? m[static_cast<int>(Procedure::Holm)] : below_level(hoch, plan.at_step, L.step);
    int bh = k;
    while (bh > hoch && !at_least(bh, plan.at_bh[bh - 1], L.bh[bh - 1])) --bh;
    m[static_cast<int>(Procedure::BenjaminiHochberg)] =
        bh == hoch ? m[static_cast<int>(Procedure::Hochberg)] : below_level(bh, plan.at_bh, L.bh);
}

// Working arrays of one thread, column-major (variable j at j * n).
struct Scratch {
    explicit Scratch(const Plan& plan)
        : z(plan.normals + 1),
          x(plan.normals),
          centred(plan.normals),
          factor(plan.pairs_per_sample),
          pairs(plan.pairs_per_sample) {}
    std::vector<double> z, x, centred, factor;
    std::vector<PolarPair> pairs;
};

// One sample from its polar pairs: coordinates, deviates, correlated values,
// tests.
// With `procedures` (the run counts them), each procedure's rejections too.
void ProcessSample(const Plan& plan, const RawPair* raw, Scratch& w, SampleResult& out, uint32_t* procedures) {
    const int n = plan.n;
    PolarPair* pairs = w.pairs.data();
    PolarPairsFromRaw(raw, plan.pairs_per_sample, pairs);
    // Deviates in stream order: variable 1 observations 1..n, then variable 2...
    double* z = w.z.data();
    double* fac = w.factor.data();
    PolarFactors(pairs, plan.pairs_per_sample, fac);
    PolarDeviates(pairs, fac, plan.pairs_per_sample, z);  // one past the end when n p is odd
    double sums[kMaxVars + kNumPairs];
    SampleSums(plan, z, w.x.data(), w.centred.data(), sums);
    const double* sxy_of = sums + plan.first_pair_chain;

    out.reject_mask = out.bonf_mask = 0;
    for (size_t pos = 0; pos < plan.pairs.size(); ++pos) {
        const int ca = kPairs[plan.pairs[pos]].lo - 1, cb = kPairs[plan.pairs[pos]].hi - 1;
        const double r =
            CorrelationFromSums(sxy_of[pos], sums[plan.square_chain[ca]], sums[plan.square_chain[cb]]);
        out.r[pos] = r;
        const double x = TailStatistic(r, plan.tail);
        int at_a = plan.at_alpha.decide(x);
        int at_b = plan.at_bonf.decide(x);
        if (at_a == 0 || at_b == 0) {
            const double pv = PValueFromR(r, n, plan.tail);
            at_a = pv < plan.alpha ? 1 : -1;
            at_b = pv < plan.bonf_alpha ? 1 : -1;
        }
        if (at_a > 0) out.reject_mask |= 1u << pos;
        if (at_b > 0) out.bonf_mask |= 1u << pos;
    }
    if (procedures) DecideProcedures(plan, out, procedures);
}

// Samples of a run, numbered from 0, pass through three buffers by chunks:
// chunk c is drawn into buffer c % 3. The calling thread draws chunk c + 1
// while both threads process the samples of chunk c; a sample is processed
// by whichever thread claims it first, and the second thread goes on into
// chunk c + 1 as soon as it is drawn. Having worked through chunk c, the
// calling thread commits chunk c - 1 (rarely still waiting for its last
// sample) and draws chunk c + 2 into the buffer chunk c - 1 has left.
class Pipeline {
public:
    Pipeline(const Plan& plan, int chunk_size)
        : plan_(plan), chunk_size_(chunk_size) {
        for (auto& d : drawn_) d.resize(static_cast<size_t>(chunk_size) * plan.pairs_per_sample);
        for (auto& r : results_) r.resize(chunk_size);
        if (plan.procedures)
            for (auto& m : masks_) m.resize(static_cast<size_t>(chunk_size) * kNumProcedures);
    }

    RawPair* buffer(int chunk) { return drawn_[chunk % 3].data(); }
    const SampleResult& result(int sample) const {
        return results_[(sample / chunk_size_) % 3][sample % chunk_size_];
    }
    // The procedures' rejections of a sample (when the run counts them).
    const uint32_t* masks(int sample) const {
        return masks_[(sample / chunk_size_) % 3].data() + static_cast<size_t>(sample % chunk_size_) * kNumProcedures;
    }
    // Samples 0 .. upto - 1 are drawn.
    void publish(int upto) { available_.store(upto, std::memory_order_release); }
    // Claims and processes samples below `end` until none is left or
    // `end` is reached; false when nothing could be claimed.
    bool work(Scratch& w, int end) {
        bool any = false;
        for (;;) {
            int i = claimed_.load(std::memory_order_relaxed);
            const int limit = std::min(end, available_.load(std::memory_order_acquire));
            if (i >= limit) return any;
            if (!claimed_.compare_exchange_weak(i, i + 1, std::memory_order_relaxed)) continue;
            const int c = i / chunk_size_, k = i % chunk_size_;
            ProcessSample(plan_, drawn_[c % 3].data() + static_cast<size_t>(k) * plan_.pairs_per_sample, w,
                          results_[c % 3][k],
                          plan_.procedures ? masks_[c % 3].data() + static_cast<size_t>(k) * kNumProcedures : nullptr);
            done_[c % 3].fetch_add(1, std::memory_order_release);
            any = true;
        }
    }
    // Waits until `count` samples of chunk `c` are processed, then clears
    // its count for chunk c + 3.
    void finish(int c, int count) {
        while (done_[c % 3].load(std::memory_order_acquire) < count) std::this_thread::yield();
        done_[c % 3].store(0, std::memory_order_relaxed);
    }

    std::atomic<bool> quit{false};

private:
    const Plan& plan_;
    int chunk_size_;
    std::vector<RawPair> drawn_[3];
    std::vector<SampleResult> results_[3];
    std::vector<uint32_t> masks_[3];
    std::atomic<int> available_{0};
    std::atomic<int> claimed_{0};
    std::atomic<int> done_[3] = {0, 0, 0};
};

// The second thread: processes whatever is drawn until told to quit.
class Helper {
public:
    Helper(const Plan& plan, Pipeline& line)
        : thread_([&plan, &line] {
              Scratch scratch(plan);
              while (!line.quit.load(std::memory_order_acquire))
                  if (!line.work(scratch, INT32_MAX)) std::this_thread::yield();
          }),
          line_(line) {}
    ~Helper() {
        line_.quit.store(true, std::memory_order_release);
        thread_.join();
    }

private:
    std::thread thread_;
    Pipeline& line_;
};

}  // namespace

void RunSimulations(const Study& s, const std::vector<int>& pairs, GeneratorState& g, RunTallies& tallies,
                    LastSample& last_sample, const RunControl& control, RObserver* observer,
                    ProcedureTallies* procedures, RunThreads threads) {
    detail::StartRun(s, pairs, tallies, observer, procedures);
    double factor[kMaxVars][kMaxVars];
    FactorCorrelation(s, factor);
    const Plan plan(s, factor, pairs, procedures != nullptr);

    // Chunks of about 65536 pairs: a few milliseconds of work, so that a
    // stop request is answered promptly, and long enough that the threads
    // seldom wait for each other.
    const int chunk_size = std::clamp(65536 / plan.pairs_per_sample, 1, 256);
    Pipeline line(plan, chunk_size);
    Scratch scratch(plan);
    const bool two_threads = threads == RunThreads::Machine && std::thread::hardware_concurrency() > 1 &&
                             s.num_sims > chunk_size;

    // The generator as it stood before each of the three chunks in flight,
    // so that a stopped run can leave it where the literal loop leaves it.
    struct ChunkStart {
        GeneratorState generator;
        RawPair last_drawn;  // the pair drawn last before the chunk
    };
    ChunkStart before_chunk[3];
    RawPair last_drawn{};
    auto draw = [&](int chunk, int samples) {
        before_chunk[chunk % 3] = {g, last_drawn};
        if (samples == 0) return;
        const size_t total = static_cast<size_t>(samples) * plan.pairs_per_sample;
        RawPair* into = line.buffer(chunk);
        DrawRawPairs(g, g.sample_rng_state, into, total);
        last_drawn = into[total - 1];
    };

    int sim = 1;  // the next simulation to commit
    const int chunks = (s.num_sims + chunk_size - 1) / chunk_size;
    auto samples_in = [&](int c) { return std::min(chunk_size, s.num_sims - c * chunk_size); };
    if (chunks > 0) {
        draw(0, samples_in(0));
        line.publish(samples_in(0));
    }
    std::unique_ptr<Helper> helper;
    if (two_threads) helper = std::make_unique<Helper>(plan, line);
    SampleResult last;
    bool any = false;
    // Commits chunk c once every sample of it is processed; false on a stop.
    auto commit = [&](int c) {
        const int count = samples_in(c);
        line.finish(c, count);
        for (int i = 0; i < count; ++i) {
            if (detail::StopAsked(control)) return false;
            if (control.before) control.before(sim);
            const SampleResult& res = line.result(c * chunk_size + i);
            detail::StartSample(last_sample);
            for (size_t pos = 0; pos < pairs.size(); ++pos)
                detail::Count(s, tallies, last_sample, pairs[pos], res.reject_mask >> pos & 1u,
                              res.bonf_mask >> pos & 1u);
            if (observer) observer->addSample(res.r, static_cast<int>(pairs.size()));
            detail::CountFamily(s, tallies, last_sample);
            if (procedures) procedures->add(line.masks(c * chunk_size + i));
            last = res;
            any = true;
            ++sim;
        }
        return true;
    };
    // Chunk c + 1 is drawn, chunk c is worked through, and chunk c - 1,
    // which the second thread has usually finished by then, is committed.
    bool stopped = false;
    for (int c = 0; c < chunks && !stopped; ++c) {
        if (c + 1 < chunks) {
            draw(c + 1, samples_in(c + 1));
            line.publish((c + 1) * chunk_size + samples_in(c + 1));
        }
        line.work(scratch, c * chunk_size + samples_in(c));
        if (c > 0) stopped = !commit(c - 1);
    }
    if (!stopped && chunks > 0) stopped = !commit(chunks - 1);
    helper.reset();
    if (stopped) {
        // The draw ran ahead of the stop: back to the generator as it stood
        // before the chunk the stop fell in (still one of the three in
        // flight), then draw again up to the last simulation that counted.
        const int done = sim - 1;
        const int c = done / chunk_size;
        g = before_chunk[c % 3].generator;
        last_drawn = before_chunk[c % 3].last_drawn;
        draw(c, done - c * chunk_size);
    }
    tallies.sims_done = sim - 1;

    // The sample that stays on show (its rejections are counted above): its
    // r and p in full.
    if (any) {
        for (size_t pos = 0; pos < pairs.size(); ++pos) {
            last_sample.r[pos] = last.r[pos];
            last_sample.p[pos] = PValueFromR(last.r[pos], plan.n, plan.tail);
        }
    }
    // The generator's cache as the sample-by-sample draw leaves it: the
    // partner of the last pair, still cached when a sample takes an odd
    // number of deviates.
    const PolarPair last_pair = PolarPairFromRaw(last_drawn);
    g.normal_spare = PolarSecond(last_pair, PolarFactor(last_pair.s));
    g.normal_cached = plan.normals % 2;
}

void SkipSimulations(const Study& study, GeneratorState& g, int count) {
    if (count <= 0) return;
    const int normals = study.sample_size * study.num_vars;
    const size_t per_sample = static_cast<size_t>((normals + 1) / 2);
    // The tries in blocks, each block's accepted pairs overwriting the last.
    constexpr size_t kBlock = 2048;
    std::vector<RawPair> block(kBlock);
    RawPair last{};
    for (size_t left = static_cast<size_t>(count) * per_sample; left > 0;) {
        const size_t now = std::min(left, kBlock);
        DrawRawPairs(g, g.sample_rng_state, block.data(), now);
        last = block[now - 1];
        left -= now;
    }
    // The generator's cache as a run leaves it (see RunSimulations).
    const PolarPair last_pair = PolarPairFromRaw(last);
    g.normal_spare = PolarSecond(last_pair, PolarFactor(last_pair.s));
    g.normal_cached = normals % 2;
}

}  // namespace rhox
