#include "gui/app/FlatCtlHelper.h"

#include "gui/app/FlatStyle.h"

void FlatCtlHelper::attachControl(QWidget& control) {
    control_ = &control;
    control.setStyle(FlatStyle::instance());
    // A list paints its own background; the style draws only its border.
    QPalette palette = control.palette();
    palette.setColor(QPalette::Active, QPalette::Base, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::Base, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(224, 224, 224));
    control.setPalette(palette);
}
