// How the windows name the tests' alternative.
#pragma once

#include <QString>

#include "stats/significance.h"

namespace rhox::ui {

// "two-tailed", "one-tailed (ρ > 0)" or "one-tailed (ρ < 0)".
inline QString TailCaption(Tail tail) {
    switch (tail) {
        case Tail::TwoSided: break;
        case Tail::Greater: return QStringLiteral("one-tailed (\u03C1 > 0)");
        case Tail::Less: return QStringLiteral("one-tailed (\u03C1 < 0)");
    }
    return QStringLiteral("two-tailed");
}

}  // namespace rhox::ui
