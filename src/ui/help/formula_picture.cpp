/*
 * Draws a row of formula pieces, centred in a white widget, and offers the same formula as plain
 * text. The pieces are set once in the constructor. Measuring and painting both go through
 * pieceWidth() and the two font methods, so the size reported to a layout matches what
 * paintEvent() draws; a change to spacing in one has to be followed in the other.
 */
#include "ui/help/formula_picture.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace rhox::ui {

namespace {
constexpr int kPad = 8;      // space around the formula
constexpr int kBarPad = 3;   // space between a fraction's bar and its parts
constexpr int kGap = 2;      // space on either side of a fraction
}  // namespace

TFormulaPicture::TFormulaPicture(QVector<Piece> pieces, QWidget* parent) : QWidget(parent), pieces_(std::move(pieces)) {
    // Relies on pieces_ having been filled in the initialiser list, since plainText() reads it.
    setAccessibleName(plainText());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The background is filled in white with black text whatever the theme, so the formula stays
    // readable on a dark desktop.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
}

// No brackets are added around a piece: a fraction of "a" over "b" becomes "a / b", and a
// superscript "k" after "(1 − α)" gives "(1 − α)^k". Brackets needed for the reading must be in
// the pieces themselves.
QString TFormulaPicture::plainText() const {
    QString s;
    for (const Piece& p : pieces_) {
        switch (p.kind) {
            case Piece::Text: s += p.text; break;
            case Piece::Superscript: s += QLatin1Char('^') + p.text; break;
            case Piece::Fraction: s += p.text + QStringLiteral(" / ") + p.denominator; break;
        }
    }
    return s;
}

// Scales the widget's own font, so 10 points become 15 here and 9.75 in superscriptFont(). The
// style hint lets Qt choose another serif face if the family is not found.
QFont TFormulaPicture::formulaFont() const {
    QFont f = font();
    f.setFamily(QStringLiteral("Serif"));
    f.setStyleHint(QFont::Serif);
    f.setPointSizeF(f.pointSizeF() * 1.5);
    return f;
}

QFont TFormulaPicture::superscriptFont() const {
    QFont f = formulaFont();
    f.setPointSizeF(f.pointSizeF() * 0.65);
    return f;
}

int TFormulaPicture::pieceWidth(const Piece& p) const {
    const QFontMetrics fm(formulaFont());
    switch (p.kind) {
        case Piece::Text: return fm.horizontalAdvance(p.text);
        case Piece::Superscript: return QFontMetrics(superscriptFont()).horizontalAdvance(p.text) + 1;
        case Piece::Fraction:
            // The wider part decides. A numerator of 30 and a denominator of 50 give 50 + 4 + 4 =
            // 58; the bar drawn by paintEvent() is then 54 wide and overhangs the denominator by 2
            // on either side.
            return std::max(fm.horizontalAdvance(p.text), fm.horizontalAdvance(p.denominator)) + 2 * kGap + 4;
    }
    return 0;
}

QSize TFormulaPicture::sizeHint() const {
    const QFontMetrics fm(formulaFont());
    int width = 0;
    bool hasFraction = false;
    for (const Piece& p : pieces_) {
        width += pieceWidth(p);
        hasFraction = hasFraction || p.kind == Piece::Fraction;
    }
    // A fraction needs two text lines, padding on both sides of the bar and the bar's own pixel.
    // Otherwise half an ascent is added for a raised superscript. With a height of 20 and an
    // ascent of 16 that is 47 or 28, before the outer padding.
    const int height = hasFraction ? 2 * fm.height() + 2 * kBarPad + 1 : fm.height() + fm.ascent() / 2;
    return {width + 2 * kPad, height + 2 * kPad};
}

void TFormulaPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFont main = formulaFont();
    const QFont sup = superscriptFont();
    const QFontMetrics fm(main);

    // The fraction bars sit on the middle line; plain runs are centred on it.
    const int mid = height() / 2;
    // Drawing starts from the baseline, not the middle. An ascent of 16 and a descent of 4 put it
    // 6 below mid, so the text reaches equally far, 10 pixels, above and below.
    const int baseline = mid + (fm.ascent() - fm.descent()) / 2;
    // Takes the padding off the size hint to get the bare formula width, then centres that in
    // whatever width the widget has.
    int x = (width() - (sizeHint().width() - 2 * kPad)) / 2;
    for (const Piece& p : pieces_) {
        const int w = pieceWidth(p);
        switch (p.kind) {
            case Piece::Text:
                painter.setFont(main);
                painter.drawText(x, baseline, p.text);
                break;
            case Piece::Superscript:
                painter.setFont(sup);
                painter.drawText(x + 1, baseline - fm.ascent() / 2, p.text);
                break;
            case Piece::Fraction: {
                painter.setFont(main);
                const int numW = fm.horizontalAdvance(p.text);
                const int denW = fm.horizontalAdvance(p.denominator);
                // Shifted up by the descent so that the numerator's lowest strokes stop kBarPad
                // above the middle line; the denominator is moved down by the ascent for the same
                // reason.
                painter.drawText(x + (w - numW) / 2, mid - kBarPad - fm.descent(), p.text);
                painter.drawText(x + (w - denW) / 2, mid + kBarPad + fm.ascent(), p.denominator);
                // The half pixel centres the one-pixel line on a pixel row; on a whole coordinate,
                // antialiasing would smear it over two.
                painter.drawLine(QPointF(x + kGap, mid + 0.5), QPointF(x + w - kGap, mid + 0.5));
                break;
            }
        }
        x += w;
    }
}

}  // namespace rhox::ui
