#pragma once

#include <QProxyStyle>

// The window's flat look: boxes with a one-pixel border (blue while they have
// the focus) on white, grey when disabled or read-only; flat buttons as grey
// panels that light up under the mouse; a hover shade on item views.
// A proxy style given to those controls alone, rather than a style sheet: a
// sheet sends the polish and paint of every widget of the window through Qt's
// sheet engine, which made start-up half as slow again.
class FlatStyle : public QProxyStyle {
    Q_OBJECT
  public:
    // The one instance, owned by the application.
    static FlatStyle* instance();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;

  private:
    FlatStyle();
};
