#include "ui/platform/windows10_look.h"

#include <QListView>
#include <QPainter>
#include <QStyleFactory>

namespace {

bool IsListBox(const QWidget* widget)
{
    return qobject_cast<const QListView*>(widget) != nullptr;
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

// Fusion draws a one-pixel line at the frame's outer edge and nothing inside
// it: the padding within is filled with the field's colour, or the window's
// gradient would show through between the line and the entries.
void TWindows10Look::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    if (element == PE_Frame && IsListBox(widget)) {
        const QRect field = option->rect;
        const QRect inside = field.adjusted(ListFieldInset, ListFieldInset, -ListFieldInset, -ListFieldInset);
        painter->save();
        painter->setClipRegion(QRegion(field).subtracted(inside));
        painter->fillRect(field, option->palette.base());
        painter->restore();
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
