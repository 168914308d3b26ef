#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "stats/random.h"

using namespace rhox;

namespace {

// The fast factor must give the reference's double for every s; these are
// the regions where the fast logarithm is most delicate, plus the values the
// generator itself produces.
TEST(PolarFactor, AgreesWithTheReferenceToTheBit) {
    std::vector<double> values;
    for (double s = 1e-18; s < 1.0; s *= 1.37) values.push_back(s);
    for (int k = 1; k < 2000; ++k) {
        values.push_back(1.0 - k * 1e-12);
        values.push_back(1.0 - k * 1.1e-6);
        values.push_back(0.5 + (k - 1000) * 1.3e-7);
        values.push_back(0.70710678118654752 + (k - 1000) * 3.1e-9);
        values.push_back((181.5 + k % 182) / 256.0 * std::ldexp(1.0, -(k % 9)));
        values.push_back(std::nextafter((180.5 + k % 183) / 256.0, 0.0));
    }
    values.push_back(std::nextafter(1.0, 0.0));
    values.push_back(std::ldexp(1.0, -62));
    for (double s : values) {
        if (!(s > 0.0 && s < 1.0)) continue;
        ASSERT_EQ(PolarFactor(s), PolarFactorReference(s)) << std::hexfloat << s;
    }
}

TEST(PolarFactor, AgreesOnTheGeneratorsOwnStream) {
    auto st = std::make_unique<GeneratorState>();
    int32_t state = -314159;
    for (int i = 0; i < 3000000; ++i) {
        const double v1 = RoundedDifference(2.0 * UniformDeviate(*st, state), 1.0);
        const double v2 = RoundedDifference(2.0 * UniformDeviate(*st, state), 1.0);
        const double s = RoundedSquareSum(v1, v2);
        if (s >= 1.0 || s <= 0.0) continue;
        ASSERT_EQ(PolarFactor(s), PolarFactorReference(s)) << std::hexfloat << s;
    }
}

// The batch form gives every factor as the reference does, including the
// ones it redoes near a rounding boundary and a block's odd last element.
TEST(PolarFactors, BatchAgreesWithTheReference) {
    auto st = std::make_unique<GeneratorState>();
    int32_t state = -2718;
    for (size_t count : {size_t{1}, size_t{2}, size_t{255}, size_t{256}, size_t{257}, size_t{100001}}) {
        std::vector<PolarPair> pairs(count);
        DrawPolarPairs(*st, state, pairs.data(), count);
        std::vector<double> out(count);
        PolarFactors(pairs.data(), count, out.data());
        for (size_t t = 0; t < count; ++t)
            ASSERT_EQ(out[t], PolarFactorReference(pairs[t].s)) << count << " " << t << std::hexfloat << pairs[t].s;
    }
}

// Both routes of the batch form (four lanes where the processor has AVX2 and
// FMA, two lanes always) give the reference's double on the delicate values
// and on a long stretch of the generator's own, at every lane position.
TEST(PolarFactors, EveryRouteAgreesWithTheReference) {
    std::vector<PolarPair> pairs;
    for (double s = 1e-18; s < 1.0; s *= 1.37) pairs.push_back({0.0, 0.0, s});
    for (int k = 1; k < 2000; ++k) {
        for (double s : {1.0 - k * 1e-12, 1.0 - k * 1.1e-6, 0.5 + (k - 1000) * 1.3e-7,
                         0.70710678118654752 + (k - 1000) * 3.1e-9,
                         (181.5 + k % 182) / 256.0 * std::ldexp(1.0, -(k % 9)),
                         std::nextafter((180.5 + k % 183) / 256.0, 0.0)})
            if (s > 0.0 && s < 1.0) pairs.push_back({0.0, 0.0, s});
    }
    pairs.push_back({0.0, 0.0, std::nextafter(1.0, 0.0)});
    pairs.push_back({0.0, 0.0, std::ldexp(1.0, -62)});
    const size_t special = pairs.size();
    auto st = std::make_unique<GeneratorState>();
    int32_t state = -8191;
    pairs.resize(special + 1000003);
    DrawPolarPairs(*st, state, pairs.data() + special, pairs.size() - special);
    for (size_t offset : {size_t{0}, size_t{1}, size_t{2}, size_t{3}}) {
        const size_t count = pairs.size() - offset;
        std::vector<double> fast(count), portable(count);
        PolarFactors(pairs.data() + offset, count, fast.data());
        PolarFactorsPortable(pairs.data() + offset, count, portable.data());
        for (size_t t = 0; t < count; ++t) {
            const double s = pairs[offset + t].s;
            const double ref = PolarFactorReference(s);
            ASSERT_EQ(fast[t], ref) << offset << " " << t << std::hexfloat << " " << s;
            ASSERT_EQ(portable[t], ref) << offset << " " << t << std::hexfloat << " " << s;
        }
    }
}

// Pairs drawn in bulk are the pairs drawn one by one, and the generator ends
// in the same state, whatever the count (blocks, partial blocks, retries).
// 40000 pairs take about 100000 uniforms, some fifty of them below 2^-11,
// where 2u - 1 is formed in extended precision.
TEST(DrawPolarPairs, BulkDrawEqualsOneByOne) {
    for (int seed : {-1, -12345, -2147483647}) {
        auto a = std::make_unique<GeneratorState>();
        auto b = std::make_unique<GeneratorState>();
        int32_t sa = seed, sb = seed;
        for (size_t count : {size_t{1}, size_t{3}, size_t{511}, size_t{512}, size_t{513}, size_t{40000}}) {
            std::vector<PolarPair> bulk(count);
            DrawPolarPairs(*a, sa, bulk.data(), count);
            for (size_t t = 0; t < count; ++t) {
                const PolarPair p = DrawPolarPair(*b, sb);
                ASSERT_EQ(bulk[t].v1, p.v1) << t;
                ASSERT_EQ(bulk[t].v2, p.v2) << t;
                ASSERT_EQ(bulk[t].s, p.s) << t;
            }
            ASSERT_EQ(sa, sb);
            ASSERT_EQ(a->uniform_aux_state, b->uniform_aux_state);
            ASSERT_EQ(a->uniform_last, b->uniform_last);
            for (int j = 0; j < kShuffleTableSize; ++j) ASSERT_EQ(a->uniform_table[j], b->uniform_table[j]);
        }
    }
}

// The slot by one multiplication is the slot by division, on both sides of
// every slot boundary and across the range.
TEST(ShuffleIndex, EqualsTheSlotLessOne) {
    auto check = [](int64_t last) {
        if (last < 1 || last > 2147483562) return;
        ASSERT_EQ(static_cast<int>(ShuffleIndex(static_cast<uint32_t>(last))) + 1,
                  ShuffleSlot(static_cast<int32_t>(last)))
            << last;
    };
    for (int64_t k = 1; k <= 32; ++k) {
        const int64_t edge = (k * 1073741797 + 15) / 16;  // the first last of slot k + 1
        for (int64_t e = -2000; e <= 2000; ++e) check(edge + e);
    }
    for (int64_t last = 1; last <= 2147483562; last += 65537) check(last);
    check(2147483562);
}

// Tries drawn as output values are the pairs drawn one by one, once
// converted, and leave the generator in the same state.
TEST(DrawRawPairs, ConvertedEqualsOneByOne) {
    for (int seed : {-1, -12345, -2147483647}) {
        auto a = std::make_unique<GeneratorState>();
        auto b = std::make_unique<GeneratorState>();
        int32_t sa = seed, sb = seed;
        for (size_t count : {size_t{1}, size_t{3}, size_t{511}, size_t{512}, size_t{513}, size_t{200000}}) {
            std::vector<RawPair> bulk(count);
            DrawRawPairs(*a, sa, bulk.data(), count);
            for (size_t t = 0; t < count; ++t) {
                const PolarPair p = DrawPolarPair(*b, sb);
                const PolarPair q = PolarPairFromRaw(bulk[t]);
                ASSERT_EQ(q.v1, p.v1) << t;
                ASSERT_EQ(q.v2, p.v2) << t;
                ASSERT_EQ(q.s, p.s) << t;
            }
            ASSERT_EQ(sa, sb);
            ASSERT_EQ(a->uniform_aux_state, b->uniform_aux_state);
            ASSERT_EQ(a->uniform_last, b->uniform_last);
            for (int j = 0; j < kShuffleTableSize; ++j) ASSERT_EQ(a->uniform_table[j], b->uniform_table[j]);
        }
    }
}

// The bulk conversion gives the pairs one conversion at a time gives, around
// the cap, at the smallest outputs (where 2u - 1 is formed in extended
// precision), across the range and at random, on the route chosen at run
// time and on the portable one.
TEST(PolarPairsFromRaw, BulkEqualsOneByOne) {
    std::vector<RawPair> raw;
    for (int32_t a = 2147483000; a <= 2147483562; ++a) raw.push_back({a, 2147483562 - (a - 2147483000)});
    for (int32_t a = 1; a < 2000000; a += 7) raw.push_back({a, 1073741781 + a % 3});
    for (int32_t a = 1; a < 2147483562 - 99991; a += 99991) raw.push_back({a, 2147483562 - a});
    std::mt19937 rng(3);
    std::uniform_int_distribution<int32_t> output(1, 2147483562);
    for (int i = 0; i < 1000000; ++i) raw.push_back({output(rng), output(rng)});
    std::vector<PolarPair> bulk(raw.size());
    for (auto convert : {&PolarPairsFromRaw, &PolarPairsFromRawPortable}) {
        convert(raw.data(), raw.size(), bulk.data());
        for (size_t t = 0; t < raw.size(); ++t) {
            const PolarPair p = PolarPairFromRaw(raw[t]);
            ASSERT_EQ(bulk[t].v1, p.v1) << raw[t].a;
            ASSERT_EQ(bulk[t].v2, p.v2) << raw[t].b;
            ASSERT_EQ(bulk[t].s, p.s) << raw[t].a << " " << raw[t].b;
        }
    }
}

// The deviates of many pairs at once equal those of one pair at a time:
// the generator's own pairs and factors, and coordinates and factors that
// send lanes the slow way (zero, tiny, huge) or put products on ties.
TEST(PolarDeviates, BulkEqualsOneByOne) {
    auto s = std::make_unique<GeneratorState>();
    int32_t state = -1;
    std::vector<PolarPair> pairs(100003);
    DrawPolarPairs(*s, state, pairs.data(), pairs.size());
    std::vector<double> factors(pairs.size());
    PolarFactors(pairs.data(), pairs.size(), factors.data());
    std::mt19937 rng(4);
    const double odd[] = {0.0, -0.0, 1e-300, 1e300, 0.5, 1.0 + 0x1p-52, 1.0 + 0x1p-27, -0.75};
    for (size_t t = 0; t < pairs.size(); t += 5) {
        pairs[t].v1 = odd[rng() % 8];
        factors[t + 1] = odd[rng() % 8];
    }
    for (auto deviates : {&PolarDeviates, &PolarDeviatesPortable}) {
        std::vector<double> z(2 * pairs.size());
        deviates(pairs.data(), factors.data(), pairs.size(), z.data());
        for (size_t t = 0; t < pairs.size(); ++t) {
            const double first = PolarFirst(pairs[t], factors[t]), second = PolarSecond(pairs[t], factors[t]);
            ASSERT_EQ(std::memcmp(&z[2 * t], &first, sizeof first), 0) << t;
            ASSERT_EQ(std::memcmp(&z[2 * t + 1], &second, sizeof second), 0) << t;
        }
    }
}

// The integer decision of a try agrees with the rounded square sum, most of
// all near s = 1 (both sides of the band it hands over to the rounded
// values), near the capped outputs and near the middle of the range.
TEST(DrawRawPairs, IntegerDecisionAgreesWithTheRoundedSum) {
    constexpr int64_t m = 2147483563;
    auto check = [](int32_t a, int32_t b) {
        const PolarPair p = PolarPairFromRaw(RawPair{a, b});
        ASSERT_EQ(PolarRawAccepted(a, b), p.s < 1.0 && p.s > 0.0) << a << " " << b;
    };
    for (int64_t a = 1; a < m; a += 104729) {
        // b with (2a - m)^2 + (2b - m)^2 closest to m^2, on both halves.
        const int64_t d1 = 2 * a - m;
        const int64_t rest = m * m - d1 * d1;
        if (rest < 0) continue;
        const int64_t d2 = static_cast<int64_t>(std::sqrt(static_cast<double>(rest)));
        // Steps of one inside the band, wide steps out across both its edges.
        for (int64_t sign : {-1, 1}) {
            for (int64_t e = -40; e <= 40; ++e) {
                const int64_t b = (sign * (d2 + e) + m) / 2;
                if (b >= 1 && b < m) check(static_cast<int32_t>(a), static_cast<int32_t>(b));
            }
            for (int64_t e = -4000000; e <= 4000000; e += 9973) {
                const int64_t b = (sign * (d2 + e) + m) / 2;
                if (b >= 1 && b < m) check(static_cast<int32_t>(a), static_cast<int32_t>(b));
            }
        }
    }
    for (int32_t a : {1, 2, 1073741781, 1073741782, 2147483305, 2147483306, 2147483562})
        for (int32_t b = 1; b < 2147483562 - 10007; b += 10007) check(a, b), check(b, a);
}

TEST(NormalDeviate, FastAndReferenceStreamsAreIdentical) {
    auto a = std::make_unique<GeneratorState>();
    auto b = std::make_unique<GeneratorState>();
    int32_t sa = -77, sb = -77;
    for (int i = 0; i < 200000; ++i) ASSERT_EQ(NormalDeviate(*a, sa), NormalDeviateReference(*b, sb));
}

}  // namespace
