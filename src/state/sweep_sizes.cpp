#include "state/sweep_sizes.h"

#include <QRegularExpression>
#include <algorithm>

#include "run/sweep.h"
#include "state/simulation_state.h"

namespace rhox {

namespace {

QString CountError(long long count) {
    return QStringLiteral("A sweep takes at most %1 sample sizes; this one has %2.").arg(kMaxSweepPoints).arg(count);
}

// Every size within the limits of a run; the first one outside is named.
QString LimitError(const std::vector<long long>& sizes, int num_vars) {
    for (long long n : sizes)
        if (n < num_vars + 1 || n > kMaxSampleSize)
            return QStringLiteral("Every sample size must lie from %1 to %2 with %3 variables; %4 does not.")
                .arg(num_vars + 1)
                .arg(kMaxSampleSize)
                .arg(num_vars)
                .arg(n);
    return {};
}

SweepSizes Accept(const std::vector<long long>& sizes, int num_vars) {
    SweepSizes out;
    out.error = LimitError(sizes, num_vars);
    if (out.ok())
        for (long long n : sizes) out.sizes.push_back(static_cast<int>(n));
    return out;
}

}  // namespace

SweepSizes SweepRange(long long from, long long to, long long step, int num_vars) {
    SweepSizes out;
    if (step < 1) {
        out.error = QStringLiteral("The step of a sample-size range must be at least 1.");
    } else if (from > to) {
        out.error = QStringLiteral("The sample-size range from %1 to %2 is empty.").arg(from).arg(to);
    } else if (const long long count = (to - from) / step + 1; count > kMaxSweepPoints) {
        out.error = CountError(count);
    } else {
        std::vector<long long> sizes;
        for (long long n = from; n <= to; n += step) sizes.push_back(n);
        return Accept(sizes, num_vars);
    }
    return out;
}

SweepSizes ParseSweepSizes(const QString& text, int num_vars) {
    static const QRegularExpression range(QStringLiteral("^n=(-?\\d{1,9}):(-?\\d{1,9}):(-?\\d{1,9})$"));
    static const QRegularExpression list(QStringLiteral("^n=(-?\\d{1,9}(,-?\\d{1,9})*)$"));
    if (const auto m = range.match(text); m.hasMatch())
        return SweepRange(m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong(),
                          num_vars);
    if (const auto m = list.match(text); m.hasMatch()) {
        std::vector<long long> sizes;
        for (const QString& v : m.captured(1).split(QLatin1Char(','))) sizes.push_back(v.toLongLong());
        std::sort(sizes.begin(), sizes.end());
        sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
        if (sizes.size() > static_cast<size_t>(kMaxSweepPoints)) return {{}, CountError(static_cast<long long>(sizes.size()))};
        return Accept(sizes, num_vars);
    }
    return {{}, QStringLiteral("A sweep is written n=FROM:TO:STEP (e.g. n=20:200:20) or n=N1,N2,... "
                               "(e.g. n=30,50,100).")};
}

}  // namespace rhox
