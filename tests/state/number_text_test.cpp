// Number texts: significance levels in the headers.
#include "state/number_text.h"

#include <gtest/gtest.h>

#include <limits>

using namespace rhox;

namespace {

TEST(LevelText, FiveDecimalsOrSignificantDigitsBelowThem) {
    const QLocale c = QLocale::c(), de(QLocale::German);
    struct {
        double v;
        const char* c_text;
        const char* de_text;
    } cases[] = {
        {0.025, "0.02500", "0,02500"},
        {0.05 / 21, "0.00238", "0,00238"},
        {0.00001, "0.00001", "0,00001"},
        {0.0001 / 21, "4.76e-06", "4,76E-06"},
        {0.0002 / 21, "9.52e-06", "9,52E-06"},
        {0.000009999, "1e-05", "1E-05"},
        {0.0001 / 20, "5e-06", "5E-06"},
        {0.9999, "0.99990", "0,99990"},
        {0.0, "0.00000", "0,00000"},
        {std::numeric_limits<double>::quiet_NaN(), "undefined", "undefined"},
    };
    for (const auto& t : cases) {
        EXPECT_EQ(LevelText(t.v, c), QLatin1String(t.c_text)) << t.v;
        EXPECT_EQ(LevelText(t.v, de), QLatin1String(t.de_text)) << t.v;
    }
}

}  // namespace
