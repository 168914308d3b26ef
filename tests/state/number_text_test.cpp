// Number texts: made and read in the plain format and in a locale's symbols.
#include "state/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rhox;

namespace {

// Goes through the LevelText table, where NaN has to come out as the word "undefined" in the plain
// and the German format alike.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// German symbols as the window's locale gives them.
const NumberFormat kGerman{.decimal_point = ",", .exponential = "E"};
// A locale with its own digits, minus sign and exponent (as Bengali and
// Norwegian write them).
const NumberFormat kOwnDigits{.negative_sign = "\u2212", .exponential = "E", .zero_digit = "\u09e6"};

// The form is chosen from the value before rounding. 0.00001 still gets five decimals, while
// 0.000009999, which would round to the same digits, already goes to the exponent form and gives
// 1e-05. That form keeps at most three significant digits and drops trailing zeros: 0.0001 / 21 =
// 4.7619e-06 gives 4.76e-06, and 0.0001 / 20 gives 5e-06. Zero is the exception below the limit
// and stays in the five-decimal form.
TEST(LevelText, FiveDecimalsOrSignificantDigitsBelowThem) {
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
        {kNaN, "undefined", "undefined"},
    };
    for (const auto& t : cases) {
        EXPECT_EQ(LevelText(t.v), t.c_text) << t.v;
        EXPECT_EQ(LevelText(t.v, kGerman), t.de_text) << t.v;
    }
}

// The fixed form rounds the exact binary value, with ties going away from zero. The general form
// keeps 15 significant digits and drops trailing zeros, so 100000000000000.5 becomes
// 100000000000001, and 999999999999999.5 rounds up to 1e+15, where the exponent form starts.
TEST(NumberTexts, FixedAndGeneral) {
    struct {
        double v;
        int decimals;
        const char* fixed;
        const char* general;
    } cases[] = {
        {0.05, 3, "0.050", "0.05"},
        {2.675, 2, "2.67", "2.675"},          // the double is just below 2.675
        {0.125, 2, "0.13", "0.125"},          // an exact tie rounds away from zero
        {-0.03125, 4, "-0.0313", "-0.03125"},
        {9.5, 0, "10", "9.5"},
        {-6328195234418.203125, 5, "-6328195234418.20313", "-6328195234418.2"},
        {100000000000000.5, 1, "100000000000000.5", "100000000000001"},
        {999999999999999.5, 0, "1000000000000000", "1e+15"},
        {-0.0004, 3, "0.000", "-0.0004"},     // rounds to zero: no sign
        {-0.0, 2, "0.00", "0"},
        {-12.345, 1, "-12.3", "-12.345"},
        {1e20, 0, "100000000000000000000", "1e+20"},
        {123456.789, 4, "123456.7890", "123456.789"},
        {1.5e-6, 5, "0.00000", "1.5e-06"},
        {1.0 / 3.0, 4, "0.3333", "0.333333333333333"},
        {1e15, 1, "1000000000000000.0", "1e+15"},
        {999999999999999.0, 0, "999999999999999", "999999999999999"},
    };
    for (const auto& t : cases) {
        EXPECT_EQ(FixedText(t.v, t.decimals), t.fixed) << t.v;
        EXPECT_EQ(GeneralText(t.v), t.general) << t.v;
    }
    EXPECT_EQ(FixedText(-12.345, 1, kGerman), "-12,3");
    EXPECT_EQ(GeneralText(-1.5e-6, kGerman), "-1,5E-06");
    EXPECT_EQ(GeneralText(-1.5e-6, kOwnDigits), "\u2212\u09e7.\u09eb" "E\u2212\u09e6\u09ec");
    EXPECT_EQ(IntText(-2147483648LL), "-2147483648");
    // The round-trip form keeps ".0" on a whole value, unlike the general form, which writes 1e15
    // - 1 without a point.
    EXPECT_EQ(RoundTripText(0.1), "0.1");
    EXPECT_EQ(RoundTripText(3.0), "3.0");
    EXPECT_EQ(RoundTripText(1e-5), "1e-05");
}

// Each text is read twice, and an empty optional means refused. "1,000" is 1.0 in the German
// format, since the comma is its decimal point and not a group separator. A nonzero text that
// underflows to zero is refused, while a written zero passes with any exponent.
TEST(NumberTexts, ReadRealIsStrict) {
    struct {
        const char* text;
        std::optional<double> plain, german;
    } cases[] = {
        {"1", 1.0, 1.0},
        {" 1\t", 1.0, 1.0},
        {"+1", 1.0, 1.0},
        {"-0", -0.0, -0.0},
        {"1e5", 1e5, 1e5},
        {"1E+5", 1e5, 1e5},
        {".5", 0.5, std::nullopt},
        {"5.", 5.0, std::nullopt},
        {",5", std::nullopt, 0.5},
        {"1,5", std::nullopt, 1.5},
        {"1.5", 1.5, std::nullopt},          // a German group separator: refused
        {"1,000", std::nullopt, 1.0},
        {"1,5e3", std::nullopt, 1500.0},
        {"\u22121", -1.0, -1.0},             // the minus sign
        {"00012", 12.0, 12.0},
        {"1e-310", 1e-310, 1e-310},          // subnormal
        {"1e-400", std::nullopt, std::nullopt},  // underflows to zero
        {"0e-400", 0.0, 0.0},
        {"1.8e308", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"1e", std::nullopt, std::nullopt},
        {"e5", std::nullopt, std::nullopt},
        {"--1", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"1e+-5", std::nullopt, std::nullopt},
        {"1 000", std::nullopt, std::nullopt},
        {"1_0", std::nullopt, std::nullopt},
        {"12a", std::nullopt, std::nullopt},
    };
    for (const auto& t : cases) {
        const auto plain = ReadReal(t.text), german = ReadReal(t.text, kGerman);
        EXPECT_EQ(plain, t.plain) << '"' << t.text << '"';
        EXPECT_EQ(german, t.german) << '"' << t.text << '"';
        // -0.0 == 0.0 holds, so the comparison above cannot see a lost sign; signbit can.
        if (plain && *plain == 0.0) {
            EXPECT_EQ(std::signbit(*plain), std::signbit(*t.plain)) << t.text;
        }
    }
    // A locale's own digits and signs read back as written.
    for (double v : {-1.5e-6, 0.05, 123456.789, -2147483647.0})
        EXPECT_EQ(ReadReal(GeneralText(v, kOwnDigits), kOwnDigits), v) << v;
}

// The whole int range is accepted and the first value beyond either end refused. Texts with a
// point or an exponent are refused even when their value is whole. The lowest int is written as
// -2147483647 - 1 because 2147483648 does not fit in an int.
TEST(NumberTexts, ReadIntIsStrict) {
    struct {
        const char* text;
        std::optional<int> v;
    } cases[] = {
        {"28", 28},
        {" +28 ", 28},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"28.0", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"2 8", std::nullopt},
    };
    for (const auto& t : cases) EXPECT_EQ(ReadInt(t.text), t.v) << '"' << t.text << '"';
    // Digits 2 and 8 are the locale's zero digit plus 2 and plus 8.
    EXPECT_EQ(ReadInt("\u2212\u09e8\u09ee", kOwnDigits), -28);
}

}  // namespace
