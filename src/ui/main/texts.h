// The main window's own texts that more than one command writes.
#pragma once

#include <QLocale>
#include <QString>

namespace rhox::ui::texts {

inline const QString kCaption = QStringLiteral("RHOX: Corrimatic (version 18.9.8)");

inline const QString kGroupBox1 = QStringLiteral("Population Parameters");
inline const QString kGroupBox2 = QStringLiteral("Monte Carlo Parameters");
inline const QString kGroupBox3 = QStringLiteral("Population Correlations (Rho)");
inline const QString kGroupBox5 = QStringLiteral("Additional Monte Carlo Results");

// Captions of the result grid (GroupBox4).
inline const QString kGridCounts = QStringLiteral("Number of Rejections (H0:Rho=0)");
inline const QString kGridSingle = QStringLiteral("Single Sample Analysis (H0:Rho=0)");
inline const QString kGridCountsUnadjusted = QStringLiteral("Number of Rejections (H0:Rho=0) ---- UNADJUSTED ALPHA");
inline const QString kGridCountsBonferroni = QStringLiteral("Number of Rejections (H0:Rho=0) ---- BONFERRONI ADJUSTED");
inline const QString kGridPropsUnadjusted = QStringLiteral("Proportion Rejected (H0:Rho=0) ---- UNADJUSTED ALPHA");
inline const QString kGridPropsBonferroni = QStringLiteral("Proportion Rejected (H0:Rho=0) ---- BONFERRONI ADJUSTED");

// Captions of the two view buttons.
inline const QString kShowProportions = QStringLiteral("Show Proportions");
inline const QString kShowRejections = QStringLiteral("Show Rejections");
inline const QString kShowBonferroni = QStringLiteral("Show Bonferroni");
inline const QString kShowUnadjusted = QStringLiteral("Show Unadjusted");

inline const QString kAtLeastOne = QStringLiteral(
    "Number of Samples (i.e., Monte Carlo simulations) in which AT LEAST one (1) correlation was statistically "
    "significant.  Scholars call this the \"family-wise\" or \"experiment-wise\" Type I error rate when null "
    "hypotheses are true---i.e., population correlations are 0.00):");

// A decimal number the program writes itself (a default, an initial text, a
// preset), given with a point, in the user's locale: "0.05" stays "0.05"
// where the point is the decimal separator and becomes "0,05" where the comma
// is, so that the program can always read back what it wrote.
inline QString Own(const char* number) {
    QString t = QString::fromLatin1(number);
    t.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return t;
}

}  // namespace rhox::ui::texts
