#pragma once

#include <QProxyStyle>

// The built-in Windows 10 look. Qt carries no artwork for it: its flat
// Fusion style draws the controls, with the Windows 10 look's own measures
// wherever the window's layout depends on them. A list box is a field
// framed with an inner padding of ListFieldInset on every side (the frame's
// line, then the field's colour), so the designed 351 x 280 list has a
// 347 x 276 viewport; every scroll bar is ScrollBarWidth wide, and a list's
// vertical one lies along the padding's inner right edge, narrowing the
// entries by its width while it shows.
class TWindows10Look : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int ListFieldInset = 2;
    static constexpr int ScrollBarWidth = 16;

    TWindows10Look();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
