// THelpform2: the family-wise Type I error calculator (modeless).
#pragma once

#include <QDialog>
#include <QLocale>
#include <functional>

#include "run/run.h"

namespace rhox::ui {

class THelpform2 : public QDialog {
    Q_OBJECT
public:
    // `scope20Selected` tells, when Calculate runs, whether the main window's
    // "Use 20 correlations" is selected.
    explicit THelpform2(std::function<bool()> scope20Selected, QWidget* parent = nullptr);

    // The opening command's pre-fill: alpha text, number of variables, the main
    // window's correlation scope and the Bonferroni view flag. Shows the window.
    void openFrom(const QString& alphaText, const QLocale& loc, int numVars, Scope scope, bool showBonf);

public slots:
    void BitBtn1Click();  // Calculate
    void BitBtn2Click();  // Close (also Esc)
    void rdo_allpClick();
    void rdo_userClick();
};

}  // namespace rhox::ui
