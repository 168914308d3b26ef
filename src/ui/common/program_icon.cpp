#include "ui/common/program_icon.h"

#include <QString>

namespace rhox::ui {

QIcon ProgramIcon() {
    // The sizes rendered into the resource (src/CMakeLists.txt, RHOX_ICON_SIZES).
    static constexpr int kSizes[] = {16, 22, 24, 32, 39, 48, 64, 128, 256};
    QIcon icon;
    for (int size : kSizes)
        icon.addFile(QStringLiteral(":/rhox/icons/rhox-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace rhox::ui
