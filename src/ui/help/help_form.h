// THelpForm: the two-test probability help (modeless).
#pragma once

#include <QDialog>
#include <QLocale>

class QLabel;
class QLineEdit;
class QPushButton;

#include "ui/main/view_flags.h"

namespace rhox::ui {

class THelpForm : public QDialog {
    Q_OBJECT
public:
    explicit THelpForm(ViewFlags& view, QWidget* parent = nullptr);

    // Fills the window for alpha read from `alphaText` in `loc` (divided by
    // numTests when showBonf) and shows it modelessly, raised. Returns false,
    // leaving the window untouched and unshown, when the text is not a number.
    bool showFor(const QString& alphaText, const QLocale& loc, bool showBonf, int numTests);

public slots:
    void BitBtn1Click();  // Close: clears help2_open and hides

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildWindow();

    ViewFlags& view_;
    // Outcome table: cells, row and column probabilities.
    QLabel* lbl_cella_ = nullptr;
    QLabel* lbl_cellb_ = nullptr;
    QLabel* lbl_cellc_ = nullptr;
    QLabel* lbl_celld_ = nullptr;
    QLabel* pnl_row1_ = nullptr;
    QLabel* pnl_row2_ = nullptr;
    QLabel* pnl_col1_ = nullptr;
    QLabel* pnl_col2_ = nullptr;
    // Worked probabilities.
    QLineEdit* edit_all_ = nullptr;
    QLineEdit* edit_atleast1_ = nullptr;
    QLineEdit* edit_atleast2_ = nullptr;
    QLineEdit* edit_atleast3_ = nullptr;
    QLineEdit* edit_exactly1_ = nullptr;
    QLineEdit* edit_exactly2_ = nullptr;
    QLineEdit* edit_exactly3_ = nullptr;
    QPushButton* BitBtn1_ = nullptr;
};

}  // namespace rhox::ui
