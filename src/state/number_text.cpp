#include "state/number_text.h"

#include <charconv>
#include <cmath>

namespace rhox {

namespace {

QLocale Strict(const QLocale& loc) {
    QLocale l(loc);
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

}  // namespace

QString FixedText(double v, int decimals, const QLocale& loc) {
    if (!std::isfinite(v)) return NonFiniteText(v);
    // A value that rounds to zero is written without a sign.
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) v = 0.0;
    return Strict(loc).toString(v, 'f', decimals);
}

QString GeneralText(double v, const QLocale& loc) {
    if (!std::isfinite(v)) return NonFiniteText(v);
    return Strict(loc).toString(v, 'g', 15);
}

QString LevelText(double v, const QLocale& loc) {
    if (!std::isfinite(v)) return NonFiniteText(v);
    if (v > 0.0 && v < 0.00001) return Strict(loc).toString(v, 'g', 3);
    return FixedText(v, 5, loc);
}

QString NonFiniteText(double v) {
    if (std::isnan(v)) return QStringLiteral("undefined");
    return v > 0 ? QStringLiteral("infinite") : QStringLiteral("-infinite");
}

QString IntText(long long v) { return QString::number(v); }

QString RoundTripText(double v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    QString t = QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')) && !t.contains(QLatin1Char('n')))
        t += QStringLiteral(".0");
    return t;
}

std::optional<double> ReadReal(const QString& text, const QLocale& loc) {
    bool ok = false;
    const double v = Strict(loc).toDouble(text, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> ReadInt(const QString& text, const QLocale& loc) {
    bool ok = false;
    const int v = Strict(loc).toInt(text, &ok);
    if (!ok) return std::nullopt;
    return v;
}

}  // namespace rhox
