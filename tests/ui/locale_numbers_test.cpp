// The window's number texts come from the core in the locale's symbols: they
// must be the texts QLocale itself writes, and read what QLocale reads.
#include <QLocale>
#include <QtTest>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "ui/common/locale_numbers.h"

namespace {

QLocale Strict(const char* name) {
    QLocale l(QString::fromLatin1(name));
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

// Values of every size: a table of awkward ones, then doubles with random
// bits (finite ones) and random decimals of random size.
std::vector<double> Values() {
    std::vector<double> v = {0.0,   -0.0,   0.05,   0.1,    0.125,  2.675,   -12.345, 1e20,     1e15,
                             1e16,  1e-5,   1.5e-6, 1e-300, 5e-324, 0.99995, 0.999995, -0.00049, 0.0005,
                             123456.789, 999999999999999.0, 1.0 / 3.0, -2147483647.0, 4.76e-06,
                             // exact ties
                             -0.03125, 9.5, -6328195234418.203125, 100000000000000.5, 999999999999999.5};
    std::mt19937_64 gen(20261215);
    while (v.size() < 3000) {
        const uint64_t bits = gen();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d) && std::fabs(d) < 1e22) v.push_back(d);
        const double mantissa = std::uniform_real_distribution<double>(-10.0, 10.0)(gen);
        v.push_back(mantissa * std::pow(10.0, std::uniform_int_distribution<int>(-12, 12)(gen)));
    }
    return v;
}

const char* const kLocales[] = {"C",     "de_DE", "en_US", "fr_FR", "nb_NO", "bn_BD",
                                "sv_SE", "ar_EG", "fa_IR", "he_IL", "my_MM", "de_CH"};
// The locales whose texts QLocale reads back (it cannot read its own
// exponents in some others).
const char* const kReadable[] = {"C", "de_DE", "en_US", "fr_FR", "nb_NO", "bn_BD", "my_MM", "de_CH"};

}  // namespace

class LocaleNumbersTest : public QObject {
    Q_OBJECT
private slots:
    void textsAreQLocales() {
        const auto values = Values();
        for (const char* name : kLocales) {
            const QLocale loc = Strict(name);
            for (double v : values) {
                for (int d : {0, 2, 3, 4, 5, 6}) {
                    // Below half a unit of the last decimal the text has no sign.
                    const double shown = std::fabs(v) < 0.5 * std::pow(10.0, -d) ? 0.0 : v;
                    QCOMPARE(rhox::FixedText(v, d, loc), loc.toString(shown, 'f', d));
                }
                QCOMPARE(rhox::GeneralText(v, loc), loc.toString(v, 'g', 15));
                if (v > 0.0 && v < 0.00001) QCOMPARE(rhox::LevelText(v, loc), loc.toString(v, 'g', 3));
            }
        }
    }

    void readsWhatQLocaleReads() {
        const auto values = Values();
        for (const char* name : kReadable) {
            const QLocale loc = Strict(name);
            QStringList texts = {"1", " 2 ", "+3", "-0", "1e5", "1E-3", ".5", "5.", ",5", "5,", "1,000", "1.000",
                                 "1,5", "1.5", "0x10", "1e", "--1", "", "-", "1e400", "1e-400", "1 000", "12a",
                                 "\u22121", "2147483648", "-2147483648", "00012", "1e-310"};
            for (double v : values) {
                texts << loc.toString(v, 'g', 15) << loc.toString(v, 'f', 6) << loc.toString(v, 'e', 17);
                texts << loc.toString(static_cast<qlonglong>(std::fmod(v, 4e9)));
            }
            for (const QString& t : texts) {
                bool ok = false;
                const double expected = loc.toDouble(t, &ok);
                const auto got = rhox::ReadReal(t, loc);
                QVERIFY2(got.has_value() == (ok && std::isfinite(expected)), qPrintable(QString(name) + ": " + t));
                if (got) QCOMPARE(*got, expected);
                const int expected_int = loc.toInt(t, &ok);
                const auto got_int = rhox::ReadInt(t, loc);
                QVERIFY2(got_int.has_value() == ok, qPrintable(QString(name) + ": " + t));
                if (got_int) QCOMPARE(*got_int, expected_int);
            }
        }
    }
};

QTEST_GUILESS_MAIN(LocaleNumbersTest)
#include "locale_numbers_test.moc"
