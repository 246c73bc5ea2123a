#include "ui/platform/windows10_look.h"

#include <QListView>
#include <QPainter>
#include <QStyleFactory>

namespace {

bool IsListBox(const QWidget* widget)
{
    return qobject_cast<const QListView*>(widget) != nullptr;
}

// The outermost pixels of `rect`, one wide.
void FillRing(QPainter& painter, const QRect& rect, const QColor& colour)
{
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), colour);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), colour);
    painter.fillRect(QRect(rect.left(), rect.top() + 1, 1, rect.height() - 2), colour);
    painter.fillRect(QRect(rect.right(), rect.top() + 1, 1, rect.height() - 2), colour);
}

}  // namespace

TWindows10Look::TWindows10Look() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int TWindows10Look::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // Fixed logical pixels, as the entries' own sizes are, whatever font
    // resolution the desktop sets.
    if (metric == PM_ScrollBarExtent)
        return ScrollBarWidth;
    if (metric == PM_DefaultFrameWidth && IsListBox(widget))
        return ListFieldInset;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

// A list box's frame: a one-pixel line in Fusion's colour for frames, then
// the padding in the field's colour, or the window's gradient would show
// through between the line and the entries. Both are filled as rectangles:
// Fusion's stroke of the line cost as much as all the rest of the list's
// first paint, and at twice the density it drew the line one device pixel
// thin at the top and left and one pixel in from the edge at the right and
// bottom.
void TWindows10Look::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    if (element != PE_Frame || !IsListBox(widget)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QColor line = option->palette.window().color().darker(140).lighter(108);
    for (int ring = 0; ring < ListFieldInset; ++ring)
        FillRing(*painter, option->rect.adjusted(ring, ring, -ring, -ring), ring == 0 ? line : option->palette.base().color());
}
