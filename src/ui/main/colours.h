// The colours of the main window: variable colour coding, container
// backgrounds and the colours that carry meaning in the result area.
#pragma once

#include <QColor>

namespace rhox::ui::colours {

// Result area.
inline const QColor kYellow{255, 255, 0};   // grid and the family-wise column in force
inline const QColor kSilver{192, 192, 192}; // family-wise column not in force
inline const QColor kAqua{0, 255, 255};     // family-wise fields after a run
inline const QColor kLime{0, 255, 0};       // significant results of a single sample

// Backgrounds.
inline const QColor kTeal{0, 128, 128};          // the window
inline const QColor kCream{255, 251, 240};       // GroupBox1, Panel2, Panel3
inline const QColor kSkyBlue{166, 202, 240};     // GroupBox2, the gauge's face
inline const QColor kMoneyGreen{192, 220, 192};  // GroupBox3, Panel1
inline const QColor kWhite{255, 255, 255};       // GroupBox4
inline const QColor kMenuBar{240, 240, 240};     // GroupBox5
inline const QColor kPanelSilver{192, 192, 192}; // Panel4

// Texts.
inline const QColor kMaroon{128, 0, 0};  // lbl_per
inline const QColor kBlue{0, 0, 255};    // the gauge's needle

// Text colour of variable k (1..7).
inline QColor Variable(int k) {
    switch (k) {
        case 1: return {128, 0, 128};  // purple
        case 2: return {0, 0, 128};    // navy
        case 3: return {0, 128, 0};    // green
        case 5: return {128, 0, 0};    // maroon
        case 6: return {255, 0, 0};    // red
        default: return {0, 0, 0};     // 4 and 7: black
    }
}

}  // namespace rhox::ui::colours
