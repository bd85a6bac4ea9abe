/*
 * A proxy style that paints line edits, frames, combo boxes, push buttons and item-view rows flat,
 * and hands every other element to the base style. drawBox fills a background chosen from the
 * enabled and read-only state, then drawBorder strokes a one-pixel outline, blue while focused.
 * The single instance is created on first use and parented to the application object, so every
 * widget given it shares it.
 */
#include "gui/app/FlatStyle.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOption>

namespace {
const QColor frameGrey(128, 128, 128);
const QColor focusBlue(0, 0, 160);
const QColor disabledBox(224, 224, 224);
const QColor readOnlyBox(236, 236, 236);
const QColor buttonGrey(212, 212, 212);
const QColor hoverGrey(232, 232, 232);
const QColor pressedGrey(176, 176, 176);
const QColor itemHover(150, 150, 150);

bool has(const QStyleOption* option, QStyle::StateFlag state) {
    return option->state.testFlag(state);
}

// Disabled wins over read-only. Only a QLineEdit is checked for read-only; other widgets get
// white.
QColor boxBackground(const QStyleOption* option, const QWidget* widget) {
    if (!has(option, QStyle::State_Enabled))
        return disabledBox;
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget); edit && edit->isReadOnly())
        return readOnlyBox;
    return Qt::white;
}

void drawBorder(QPainter* painter, const QRect& rect, const QColor& colour) {
    // Save and restore keep the pen and brush changes from leaking into the base style's later
    // painting.
    painter->save();
    painter->setPen(colour);
    painter->setBrush(Qt::NoBrush);
    // Shrinking by one pixel keeps the right and bottom lines inside the rectangle. A 100x20
    // rectangle is outlined on columns 0..99 and rows 0..19.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

void drawBox(QPainter* painter, const QStyleOption* option, const QWidget* widget) {
    painter->fillRect(option->rect, boxBackground(option, widget));
    drawBorder(painter, option->rect, has(option, QStyle::State_HasFocus) ? focusBlue : frameGrey);
}
} // namespace

FlatStyle::FlatStyle() {
    // The application object must exist before the first call to instance().
    setParent(qApp);
}

FlatStyle* FlatStyle::instance() {
    static FlatStyle* const style = new FlatStyle;
    return style;
}

void FlatStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
    switch (element) {
    case PE_PanelLineEdit:
        drawBox(painter, option, widget);
        return;
    case PE_Frame:
        drawBorder(painter, option->rect, has(option, State_HasFocus) ? focusBlue : frameGrey);
        return;
    case PE_PanelItemViewItem:
        // The shade goes only under rows that are hovered but not selected. The base style then
        // paints the selection and focus on top.
        if (has(option, State_MouseOver) && !has(option, State_Selected))
            painter->fillRect(option->rect, itemHover);
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void FlatStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    if (element != CE_PushButtonBevel) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool hovered = has(option, State_MouseOver) && has(option, State_Enabled);
    // Pressed beats hover, and hover counts only when enabled. The border turns blue on hover, not
    // on focus.
    const QColor fill =
        has(option, State_Sunken) ? pressedGrey : (hovered ? hoverGrey : buttonGrey);
    painter->fillRect(option->rect, fill);
    drawBorder(painter, option->rect, hovered ? focusBlue : frameGrey);
}

void FlatStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                   QPainter* painter, const QWidget* widget) const {
    if (control != CC_ComboBox) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    drawBox(painter, option, widget);
    // The arrow is drawn through a copy of the option whose rectangle is the arrow sub-control's
    // area.
    QStyleOption arrow = *option;
    arrow.rect = subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget);
    drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
}
