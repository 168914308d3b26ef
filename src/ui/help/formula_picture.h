// A formula drawn on a line: plain runs, superscripts and stacked fractions.
#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

namespace rhox::ui {

class TFormulaPicture : public QWidget {
    Q_OBJECT
public:
    struct Piece {
        enum Kind { Text, Superscript, Fraction } kind = Text;
        QString text;         // Text, Superscript: the run; Fraction: numerator
        QString denominator;  // Fraction only
    };

    explicit TFormulaPicture(QVector<Piece> pieces, QWidget* parent = nullptr);

    // The formula as one line of plain text ("1 − (1 − α)^k"), also its
    // accessible name.
    QString plainText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont formulaFont() const;
    QFont superscriptFont() const;
    int pieceWidth(const Piece& p) const;

    QVector<Piece> pieces_;
};

}  // namespace rhox::ui
