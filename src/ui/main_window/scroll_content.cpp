#include "ui/main_window/scroll_content.h"

#include "ui/effects/glow_effect.h"
#include "ui/effects/shadow_effect.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

TScrollContent::TScrollContent(TGlowEffect& glow, QWidget* parent) : QWidget(parent), glow_(glow) {}

void TScrollContent::AddShadow(QWidget& caster, TShadowEffect& shadow)
{
    shadows_.push_back({&caster, &shadow});
}

// Children render into an image of their own, not onto this widget, so
// taking the silhouette here is safe; it happens only after a layout change
// or when the window has moved to a screen of another pixel density.
void TScrollContent::paintEvent(QPaintEvent*)
{
    TSilhouetteKey key{VisibleChildGeometries(), devicePixelRatioF()};
    if (key != silhouetteOf_) {
        glow_.SetSilhouette(ChildrenSilhouette(), OpaqueInteriors());
        silhouetteOf_ = std::move(key);
    }
    QPainter painter(this);
    glow_.Paint(painter);
    for (const TShadowedChild& child : shadows_) {
        if (child.caster && child.caster->isVisible())
            child.shadow->Paint(painter, child.caster->geometry(), devicePixelRatioF());
    }
}

bool TScrollContent::CastsShadow(const QWidget& child) const
{
    return std::ranges::any_of(shadows_, [&](const TShadowedChild& shadowed) { return shadowed.caster == &child; });
}

std::vector<QRect> TScrollContent::VisibleChildGeometries() const
{
    std::vector<QRect> geometries;
    for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            geometries.push_back(child->geometry());
    }
    return geometries;
}

// The children with a drop shadow are opaque rectangles (as their shadows
// assume). At a whole pixel ratio they cover exactly their logical pixels
// times the ratio; at any other, all but their outermost pixel: a frame
// drawn there may leave device pixels partly transparent.
std::vector<QRect> TScrollContent::OpaqueInteriors() const
{
    const int inset = WholeRatio() ? 0 : 1;
    std::vector<QRect> interiors;
    for (const TShadowedChild& child : shadows_) {
        if (child.caster && child.caster->isVisible())
            interiors.push_back(child.caster->geometry().adjusted(inset, inset, -inset, -inset));
    }
    return interiors;
}

// At a whole pixel ratio the children with a drop shadow, opaque
// rectangles, cover exactly their logical pixels times the ratio, so only
// the rows down to the lowest other child are drawn, and the rectangles
// below are handed over as rectangles. At any other ratio where their edges
// fall is the painter's to round, and it draws them all.
TSilhouette TScrollContent::ChildrenSilhouette() const
{
    const qreal ratio = devicePixelRatioF();
    const QSize size = this->size() * ratio;
    const int whole = WholeRatio();
    const int rows = whole ? std::clamp(DrawnBottom() * whole, 1, size.height()) : size.height();
    // Only its alpha counts. The title's rows alone are drawn in colour:
    // Qt blends text into a colour image on its fast path, and into an
    // alpha-only one pixel by pixel through a conversion, which cost more
    // than taking the alpha out afterwards. The whole content, drawn at
    // any other ratio, is drawn in alpha only, a quarter of the memory.
    QImage drawn(size.width(), rows, whole ? QImage::Format_ARGB32_Premultiplied : QImage::Format_Alpha8);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible())
            continue;
        // A child with a drop shadow is an opaque rectangle (as its shadow
        // assumes): its outline is known without drawing it.
        if (CastsShadow(*child))
            painter.fillRect(child->geometry(), Qt::black);
        else
            child->render(&painter, child->pos(), QRegion(), QWidget::DrawChildren);
    }
    painter.end();
    drawn.convertTo(QImage::Format_Alpha8);  // nothing to do if drawn so
    std::vector<QRect> below;
    for (const TShadowedChild& child : shadows_) {
        if (whole && child.caster && child.caster->isVisible())
            below.push_back(QRect(child.caster->pos() * whole, child.caster->size() * whole));
    }
    return TSilhouette(size, std::move(drawn), below);
}

// The device pixel ratio when it is a whole number, else 0: only then do
// the children's logical pixels fall on whole device pixels.
int TScrollContent::WholeRatio() const
{
    const qreal ratio = devicePixelRatioF();
    return ratio >= 1 && ratio == std::floor(ratio) ? int(ratio) : 0;
}

// Where the visible children without a drop shadow end (logical pixels).
int TScrollContent::DrawnBottom() const
{
    int bottom = 0;
    for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && !CastsShadow(*child))
            bottom = std::max(bottom, child->geometry().bottom() + 1);
    }
    return bottom;
}
