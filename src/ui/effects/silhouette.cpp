/*
 * Builds a silhouette whose rows below the drawn image are cut into stretches at every top and
 * bottom edge of the opaque rectangles, so the same rectangles cover every row of a stretch. Each
 * stretch keeps one shared alpha row: 255 under a rectangle, 0 elsewhere. Row then serves drawn
 * rows from the image and the rest from the first stretch whose bottom lies past y.
 */
#include "ui/effects/silhouette.h"

#include <algorithm>

TSilhouette::TSilhouette(QSize size, QImage drawn, const std::vector<QRect>& below)
    : size_(size), drawn_(std::move(drawn))
{
    // For a height of 100 with 40 drawn rows, this spans rows 40 to 99, giving edges 40 and 100.
    const QRect area(0, drawn_.height(), size_.width(), size_.height() - drawn_.height());
    std::vector<int> edges{area.top(), area.bottom() + 1};
    for (const QRect& rect : below) {
        const QRect inside = rect & area;
        if (!inside.isEmpty())
            edges.insert(edges.end(), {inside.top(), inside.bottom() + 1});
    }
    std::sort(edges.begin(), edges.end());
    // Equal edges would make stretches with no rows.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (std::size_t k = 0; k + 1 < edges.size(); ++k)
        stretches_.push_back(Stretch(edges[k], edges[k + 1], below));
}

// The rectangles are opaque: where they overlap, a painter would have left
// them opaque too.
TSilhouette::TStretch TSilhouette::Stretch(int top, int bottom, const std::vector<QRect>& below) const
{
    TStretch stretch{top, bottom, std::vector<uchar>(static_cast<std::size_t>(size_.width()), 0)};
    for (const QRect& rect : below) {
        const QRect inside = rect & QRect(0, top, size_.width(), bottom - top);
        if (!inside.isEmpty())
            std::fill_n(stretch.row.begin() + inside.left(), inside.width(), uchar(255));
    }
    return stretch;
}

const uchar* TSilhouette::Row(int y) const
{
    if (y < drawn_.height())
        return drawn_.constScanLine(y);
    // y must lie below the shape's height, or no stretch matches.
    const auto stretch = std::ranges::find_if(stretches_, [y](const TStretch& s) { return y < s.bottom; });
    return stretch->row.data();
}
