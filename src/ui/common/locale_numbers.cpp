/*
 * Copies a locale's decimal point, signs, exponent and zero digit, as UTF-8, into the format the
 * core's number functions take.
 */
#include "ui/common/locale_numbers.h"

namespace rhox {

NumberFormat NumberFormatOf(const QLocale& loc) {
    NumberFormat f;
    f.decimal_point = loc.decimalPoint().toStdString();
    f.negative_sign = loc.negativeSign().toStdString();
    f.positive_sign = loc.positiveSign().toStdString();
    f.exponential = loc.exponential().toStdString();
    f.zero_digit = loc.zeroDigit().toStdString();
    return f;
}

}  // namespace rhox
