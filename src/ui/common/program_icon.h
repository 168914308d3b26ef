// The program's icon: the emblem of rhox.svg, rendered at build time into the
// sizes a window icon, the main window's corner and the About box use.
#pragma once

#include <QIcon>

namespace rhox::ui {

// Every rendered size (16 to 256 pixels) of the emblem.
QIcon ProgramIcon();

}  // namespace rhox::ui
