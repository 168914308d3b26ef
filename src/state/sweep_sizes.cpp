/*
 * Turns the text of a sweep, or the three numbers of a range, into a checked list of sample sizes.
 * ParseSweepSizes splits the text into whole numbers and hands a triple to SweepRange, while a
 * list is sorted and freed of duplicates on the spot. Both routes end in Accept, which applies the
 * limits of a run. A refusal comes back as an error text with no sizes.
 */
#include "state/sweep_sizes.h"

#include <algorithm>

#include "run/sweep.h"
#include "state/number_text.h"
#include "state/simulation_state.h"
#include "state/text.h"

namespace rhox {

namespace {

std::string CountError(long long count) {
    return Fill("A sweep takes at most %1 sample sizes; this one has %2.", {IntText(kMaxSweepPoints), IntText(count)});
}

// Every size within the limits of a run; the first one outside is named.
std::string LimitError(const std::vector<long long>& sizes, int num_vars) {
    for (long long n : sizes)
        if (n < num_vars + 1 || n > kMaxSampleSize)
            return Fill("Every sample size must lie from %1 to %2 with %3 variables; %4 does not.",
                        {IntText(num_vars + 1), IntText(kMaxSampleSize), IntText(num_vars), IntText(n)});
    return {};
}

SweepSizes Accept(const std::vector<long long>& sizes, int num_vars) {
    SweepSizes out;
    out.error = LimitError(sizes, num_vars);
    if (out.ok())
        for (long long n : sizes) out.sizes.push_back(static_cast<int>(n));
    return out;
}

// An optional '-' and 1 to 9 decimal digits at `pos`, which moves past them.
bool ReadWhole(std::string_view text, size_t& pos, long long& v) {
    const bool negative = pos < text.size() && text[pos] == '-';
    size_t i = pos + negative, digits = 0;
    v = 0;
    // Reading stops after a tenth digit, enough to tell that the number is too long while v stays
    // far below the long long limit. Leading zeros count as digits, so 0000000020 is refused.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 10) {
        v = v * 10 + (text[i++] - '0');
        ++digits;
    }
    if (digits < 1 || digits > 9) return false;
    if (negative) v = -v;
    pos = i;
    return true;
}

}  // namespace

SweepSizes SweepRange(long long from, long long to, long long step, int num_vars) {
    SweepSizes out;
    if (step < 1) {
        out.error = "The step of a sample-size range must be at least 1.";
    } else if (from > to) {
        // The count is known before a size is stored, so an enormous range is refused without
        // filling memory. 20:50:20 gives 30 / 20 + 1 = 2 sizes, 20 and 40. The step check above
        // keeps the divisor from being zero.
        out.error = Fill("The sample-size range from %1 to %2 is empty.", {IntText(from), IntText(to)});
    } else if (const long long count = (to - from) / step + 1; count > kMaxSweepPoints) {
        out.error = CountError(count);
    } else {
        std::vector<long long> sizes;
        for (long long n = from; n <= to; n += step) sizes.push_back(n);
        return Accept(sizes, num_vars);
    }
    return out;
}

SweepSizes ParseSweepSizes(std::string_view text, int num_vars) {
    const SweepSizes malformed{{},
                               "A sweep is written n=FROM:TO:STEP (e.g. n=20:200:20) or n=N1,N2,... "
                               "(e.g. n=30,50,100)."};
    if (text.substr(0, 2) != "n=") return malformed;
    size_t pos = 2;
    std::vector<long long> values;
    char separator = 0;  // ':' for a range, ',' for a list
    for (;;) {
        long long v = 0;
        if (!ReadWhole(text, pos, v)) return malformed;
        values.push_back(v);
        // The text may end only after a number; a separator sends the loop back to ReadWhole, so a
        // trailing comma is malformed.
        if (pos == text.size()) break;
        const char c = text[pos++];
        if ((c != ':' && c != ',') || (separator && c != separator)) return malformed;
        separator = c;
    }
    if (separator == ':') {
        if (values.size() != 3) return malformed;
        return SweepRange(values[0], values[1], values[2], num_vars);
    }
    // std::unique drops only equal neighbours, hence the sort. Duplicates are gone before the
    // count is checked. A lone n=50 lands here too, as a list of one.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    if (values.size() > static_cast<size_t>(kMaxSweepPoints))
        return {{}, CountError(static_cast<long long>(values.size()))};
    return Accept(values, num_vars);
}

}  // namespace rhox
