#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

// The shape a glow surrounds: the alpha of what a container's children
// cover, in device pixels. What was drawn is an image of the shape's first
// rows (all of them, or as far down as anything but opaque rectangles
// reaches); below it only opaque rectangles are left, whose rows are kept
// once for every stretch of rows that the same rectangles cover. A
// window-sized container's silhouette can then take a small image instead
// of a window-sized one, whose memory, fresh each time, is costly to touch
// while the window starts.
class TSilhouette {
public:
    // `drawn`: Format_Alpha8, `size`'s width, at most its height, with the
    // device pixel ratio of the drawing in it; `below`: the opaque
    // rectangles (device pixels), as much of them as lies below it.
    TSilhouette(QSize size, QImage drawn, const std::vector<QRect>& below);

    QSize Size() const { return size_; }
    qreal DevicePixelRatio() const { return drawn_.devicePixelRatio(); }

    // Row `y`'s alpha, the shape's width; the rows of one stretch below the
    // drawn ones share it.
    const uchar* Row(int y) const;

private:
    // Rows [top, bottom) and their alpha.
    struct TStretch {
        int top;
        int bottom;
        std::vector<uchar> row;
    };

    TStretch Stretch(int top, int bottom, const std::vector<QRect>& below) const;

    QSize size_;
    QImage drawn_;
    std::vector<TStretch> stretches_;  // from the drawn rows down, in order
};
