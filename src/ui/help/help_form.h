// THelpForm: the two-test probability help (modeless).
#pragma once

#include <QDialog>
#include <QLocale>

#include "state/simulation_state.h"

namespace rhox::ui {

class THelpForm : public QDialog {
    Q_OBJECT
public:
    explicit THelpForm(SimulationState& state, QWidget* parent = nullptr);

    // Fills the window for alpha read from `alphaText` in `loc` (divided by
    // numTests when showBonf) and shows it modelessly, raised. Returns false,
    // leaving the window untouched and unshown, when the text is not a number.
    bool showFor(const QString& alphaText, const QLocale& loc, bool showBonf, int numTests);

public slots:
    void BitBtn1Click();  // Close: clears help2_open and hides

private:
    SimulationState& state_;
    // controls are created in the .cpp; each carries its objectName
};

}  // namespace rhox::ui
