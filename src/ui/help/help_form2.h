// THelpform2: the family-wise Type I error calculator (modeless).
#pragma once

#include <QDialog>
#include <QLocale>
#include <functional>

#include "run/run.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace rhox::ui {

// The message of a text that is not a number: "'abc' is not a valid number".
QString InvalidNumberMessage(const QString& text);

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

    // Close is the only way out: Esc and any request to close come here.
    void reject() override;

private:
    void buildWindow();
    void setRadio(QRadioButton* button);

    std::function<bool()> scope20Selected_;
    QLocale loc_;
    QRadioButton* rdo_allp_ = nullptr;
    QRadioButton* rdo_user_ = nullptr;
    QLabel* Label1_ = nullptr;
    QLabel* Label2_ = nullptr;
    QLineEdit* Edit1_ = nullptr;
    QLineEdit* Edit2_ = nullptr;
    QLineEdit* Edit3_ = nullptr;
    QLineEdit* Edit4_ = nullptr;
    QPushButton* BitBtn1_ = nullptr;
    QPushButton* BitBtn2_ = nullptr;
};

}  // namespace rhox::ui
