// Writes, as raw doubles on standard output, the polar factors of the first
// COUNT accepted pairs of seed 1 ("factors COUNT"), or the p values of COUNT
// sample correlations ("pvalues COUNT": r drawn uniformly, n from 3 to 2000,
// both tails). Run by two builds, the outputs show how often their results
// differ: tools/compare_layers.sh.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "state/simulation_state.h"
#include "stats/random.h"
#include "stats/significance.h"

using namespace rhox;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s factors|pvalues COUNT\n", argv[0]);
        return 2;
    }
    const long long count = std::atoll(argv[2]);
    auto s = std::make_unique<GeneratorState>();
    int32_t state = -1;
    constexpr size_t kBlock = 1 << 16;
    std::vector<PolarPair> pairs(kBlock);
    std::vector<double> out(kBlock);
    if (std::strcmp(argv[1], "factors") == 0) {
        for (long long done = 0; done < count;) {
            const size_t n = static_cast<size_t>(std::min<long long>(kBlock, count - done));
            DrawPolarPairs(*s, state, pairs.data(), n);
            PolarFactors(pairs.data(), n, out.data());
            std::fwrite(out.data(), sizeof(double), n, stdout);
            done += static_cast<long long>(n);
        }
        return 0;
    }
    if (std::strcmp(argv[1], "pvalues") == 0) {
        for (long long i = 0; i < count; ++i) {
            const double u = UniformDeviate(*s, state), w = UniformDeviate(*s, state);
            // Every other p one-tailed in the direction of r: half the two-tailed p.
            const double r = 2.0 * u - 1.0;
            const Tail tail = (i & 1) == 0 ? Tail::TwoSided : (r < 0.0 ? Tail::Less : Tail::Greater);
            const double p = PValueFromR(r, 3 + static_cast<int>(w * 1998.0), tail);
            std::fwrite(&p, sizeof p, 1, stdout);
        }
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
