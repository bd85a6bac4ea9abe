#include "gui/app/FlatCtlHelper.h"

void FlatCtlHelper::attachControl(QWidget& control) {
    control_ = &control;
    control.setProperty("flat", true);
}
