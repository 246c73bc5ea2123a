#include "ui/effects/alpha_blur.h"

#include <QRegion>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using TLine = std::vector<float>;

// A row of a plane as one step of the blur hands it to the next: its values
// and a number that a row taken right after it shares only if it is equal
// to it.
struct TRowRef {
    const float* values = nullptr;
    int run = 0;
};

// One box pass of width 2 * radius + 1 along a row, with a running sum so
// its cost does not grow with the radius. `in` has `radius` zeros readable
// before and after its `length` values, so the loop needs no test for the
// row's ends.
void BoxPass(const float* in, float* out, int length, int radius)
{
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    float sum = 0;
    for (int k = -radius; k < radius; ++k)
        sum += in[k];
    for (int i = 0; i < length; ++i) {
        sum += in[i + radius];
        out[i] = sum * scale;
        sum -= in[i - radius];
    }
}

// Three box passes along lines of one length, in place, zero beyond their
// ends. The line is copied between `radius` zeros on either side first; the
// padding of the two scratch lines is never written, so it stays zero from
// one line to the next.
class TLineBlur {
public:
    TLineBlur(std::size_t length, int radius)
        : radius_(radius), first_(length + 2 * static_cast<std::size_t>(radius), 0.0f), second_(first_.size(), 0.0f)
    {
    }

    void Blur(TLine& line)
    {
        const auto r = static_cast<std::size_t>(radius_);
        const int length = static_cast<int>(line.size());
        std::copy(line.begin(), line.end(), first_.begin() + std::ptrdiff_t(r));
        BoxPass(first_.data() + r, second_.data() + r, length, radius_);
        BoxPass(second_.data() + r, first_.data() + r, length, radius_);
        BoxPass(first_.data() + r, line.data(), length, radius_);
    }

private:
    int radius_;
    TLine first_, second_;
};

// The blur runs on a half-resolution plane: a soft glow has no detail that
// the halving loses, and it costs a quarter of the work. The result is
// sampled back up once, when it is made; drawing it stays a plain blit.
constexpr int Reduction = 2;

// Where full-resolution pixel i falls between the centres of two reduced
// pixels: their indexes and the weight of the second.
struct TSamplePoint {
    int first;
    int second;
    float weight;
};

std::vector<TSamplePoint> SamplePoints(int fullLength, int reducedLength)
{
    std::vector<TSamplePoint> points(static_cast<std::size_t>(fullLength));
    for (int i = 0; i < fullLength; ++i) {
        const float position = std::max(0.0f, (static_cast<float>(i) + 0.5f) / Reduction - 0.5f);
        const int first = std::min(static_cast<int>(position), reducedLength - 1);
        points[static_cast<std::size_t>(i)] = {first, std::min(first + 1, reducedLength - 1),
                                               position - static_cast<float>(first)};
    }
    return points;
}

// The rows of the reduced plane, top to bottom, each blurred across: the
// silhouette's alpha with `margin` transparent pixels around it, averaged
// over blocks of Reduction x Reduction pixels, then three box passes along
// the row. A row made of the same silhouette rows as the one before it is
// that row again, and is not made anew: a container's children are mostly
// rectangles, so most rows repeat.
class TReducedRows {
    // The silhouette rows of one plane row, null in the margin.
    using TSources = std::array<const uchar*, Reduction>;

public:
    TReducedRows(const TSilhouette& shape, int margin, int planeWidth, int radius)
        : shape_(shape), margin_(margin), row_(static_cast<std::size_t>(planeWidth)),
          blur_(row_.size(), radius)
    {
    }

    // Row `y` of the plane; rows are asked for in order. Valid until the next.
    TRowRef Row(int y)
    {
        const TSources sources{Source(Reduction * y - margin_), Source(Reduction * y + 1 - margin_)};
        if (made_ == 0 || !SameRows(sources_, sources)) {
            std::fill(row_.begin(), row_.end(), 0.0f);
            Reduce(sources);
            blur_.Blur(row_);
            ++made_;
        }
        sources_ = sources;
        return {row_.data(), made_};
    }

private:
    const uchar* Source(int y) const { return y >= 0 && y < shape_.Size().height() ? shape_.Row(y) : nullptr; }

    bool SameRows(const TSources& a, const TSources& b) const
    {
        const auto width = static_cast<std::size_t>(shape_.Size().width());
        for (std::size_t k = 0; k < a.size(); ++k) {
            if ((a[k] == nullptr) != (b[k] == nullptr) || (a[k] != b[k] && std::memcmp(a[k], b[k], width) != 0))
                return false;
        }
        return true;
    }

    // Summed first: sums of whole alpha values are exact as floats.
    void Reduce(const TSources& sources)
    {
        for (const uchar* alpha : sources) {
            if (alpha)
                AddPairs(alpha);
        }
        const float share = 1.0f / (255.0f * Reduction * Reduction);
        for (float& value : row_)
            value *= share;
    }

    // Two pixels at a time into the block they share; an odd margin leaves
    // the first pixel to a block of its own.
    void AddPairs(const uchar* alpha)
    {
        static_assert(Reduction == 2);
        const int width = shape_.Size().width();
        int x = margin_ % Reduction;
        if (x == 1)
            row_[static_cast<std::size_t>(margin_ / Reduction)] += alpha[0];
        float* block = row_.data() + (x + margin_) / Reduction;
        for (; x + 1 < width; x += 2, ++block)
            *block += float(alpha[x] + alpha[x + 1]);
        if (x < width)
            *block += alpha[x];
    }

    const TSilhouette& shape_;
    int margin_;
    TLine row_;
    TLineBlur blur_;
    int made_ = 0;        // rows made so far
    TSources sources_{};  // the silhouette rows that row_ was made of
};

// Premultiplied pixels of one colour, for alpha 0..1 in 256 steps, made
// once per image so that colouring a pixel is a table look-up.
class TColourer {
public:
    TColourer(const QColor& color, qreal opacity)
    {
        const float strength = static_cast<float>(opacity * color.alphaF());
        for (int step = 0; step < Steps; ++step) {
            const float a = std::min(static_cast<float>(step) / (Steps - 1) * strength, 1.0f);
            table_[static_cast<std::size_t>(step)] =
                qRgba(int(static_cast<float>(color.red()) * a + 0.5f), int(static_cast<float>(color.green()) * a + 0.5f),
                      int(static_cast<float>(color.blue()) * a + 0.5f), int(255 * a + 0.5f));
        }
    }

    // The step of an alpha, clamped: a blurred alpha may stray from 0..1 by
    // rounding. Branch-free, so that a loop of these runs on vectors.
    static int Step(float alpha) { return std::clamp(static_cast<int>(alpha * (Steps - 1) + 0.5f), 0, Steps - 1); }
    QRgb Pixel(int step) const { return table_[static_cast<std::size_t>(step)]; }
    QRgb operator()(float alpha) const { return Pixel(Step(alpha)); }

private:
    static constexpr int Steps = 256;
    std::array<QRgb, Steps> table_{};
};

// One row of the plane, interpolated across to full resolution and
// coloured. With a reduction of 2, full-resolution pixel 2k lies three
// quarters of the way from plane pixel k - 1 to k, and pixel 2k + 1 a
// quarter of the way from k to k + 1 (SamplePoints, which the rows down
// use, gives the same weights); beyond the plane's ends the edge pixel
// stands, as SamplePoints clamps to it. The steps of the even and the odd
// pixels are worked out apart, in loops that run on vectors, and only the
// table look-up goes pixel by pixel.
class TRowColourer {
public:
    TRowColourer(int planeWidth, const TColourer& coloured)
        : coloured_(coloured), padded_(static_cast<std::size_t>(planeWidth) + 2),
          even_(padded_.size()), odd_(padded_.size())
    {
        static_assert(Reduction == 2);
    }

    // The plane's row, to be filled in at [0, planeWidth): the pixels of
    // it that a stretch needs.
    float* Plane() { return padded_.data() + 1; }

    // Pixels [from, to) of the full-resolution row, into `pixels`.
    void Colour(QRgb* pixels, int from, int to)
    {
        padded_.front() = padded_[1];
        padded_.back() = padded_[padded_.size() - 2];
        const int first = from / Reduction;
        const int last = (to - 1) / Reduction;
        const float* b = padded_.data();  // b[k + 1] is plane pixel k
        for (int k = first; k <= last; ++k) {
            even_[std::size_t(k)] = TColourer::Step(b[k] + (b[k + 1] - b[k]) * 0.75f);
            odd_[std::size_t(k)] = TColourer::Step(b[k + 1] + (b[k + 2] - b[k + 1]) * 0.25f);
        }
        // An odd first pixel, the pairs 2k and 2k + 1, an even last pixel.
        const auto begin = static_cast<std::size_t>(from);
        const auto end = static_cast<std::size_t>(to);
        if (begin % 2)
            *pixels++ = coloured_.Pixel(odd_[begin / 2]);
        for (std::size_t k = (begin + 1) / 2; k < end / 2; ++k) {
            *pixels++ = coloured_.Pixel(even_[k]);
            *pixels++ = coloured_.Pixel(odd_[k]);
        }
        if (end % 2)
            *pixels = coloured_.Pixel(even_[end / 2]);
    }

private:
    const TColourer& coloured_;
    TLine padded_;            // the plane's row with its edge pixel repeated at either end
    std::vector<int> even_, odd_;  // steps of the pixels 2k and 2k + 1
};

// One box pass of width 2 * radius + 1 down the columns of a plane whose
// rows arrive one at a time, top to bottom; rows beyond the plane read as
// zeros. Row y of the result is ready once row y + radius has arrived: only
// the rows the pass still reads are kept, the last 2 * radius + 1.
//
// Each step adds the row arriving to the running sums, gives them scaled as
// the result's row, and takes away the row leaving. Down a stretch of equal
// rows the same row arrives and leaves step after step, and the sums soon
// stay exactly as they were: from then on every step would give the same
// row again, so it is given without the arithmetic.
class TBoxPassDown {
public:
    TBoxPassDown(std::size_t width, int radius)
        : radius_(radius), scale_(1.0f / static_cast<float>(2 * radius + 1)),
          kept_(static_cast<std::size_t>(2 * radius + 1), TLine(width)), keptRuns_(kept_.size()),
          zeros_(width, 0.0f), sums_(width, 0.0f), result_(width)
    {
    }

    // Takes the plane's next row (zeros, once past its end) and gives the
    // result's next row when that is ready, else one without values. Valid
    // until the next.
    TRowRef Take(TRowRef row)
    {
        const int index = taken_++;
        std::copy(row.values, row.values + sums_.size(), Kept(index).begin());
        keptRuns_[Slot(index)] = row.run;
        if (index < radius_) {
            for (std::size_t x = 0; x < sums_.size(); ++x)
                sums_[x] += row.values[x];
            return {};
        }
        const TRowRef dropped = Leaving(index - radius_);
        // The same rows as in the last step, which left the sums as they
        // were: this step would give the same row again.
        if (steady_ && row.run == lastAdded_ && dropped.run == lastDropped_)
            return {result_.data(), resultRun_};
        if (row.run == dropped.run) {
            steady_ = StepStays(row.values, dropped.values);
        } else {
            Step(row.values, dropped.values);
            steady_ = false;
        }
        lastAdded_ = row.run;
        lastDropped_ = dropped.run;
        return {result_.data(), ++resultRun_};
    }

    // Rows of zeros: above the plane, and below it as its end feeds them.
    static constexpr int ZerosRun = -1;

private:
    // One step: the row arriving added, the result's row given, the row
    // leaving taken away.
    void Step(const float* added, const float* dropped)
    {
        for (std::size_t x = 0; x < sums_.size(); ++x) {
            sums_[x] += added[x];
            result_[x] = sums_[x] * scale_;
            sums_[x] -= dropped[x];
        }
    }

    // The same step, for a row leaving that equals the row arriving; whether
    // the sums are exactly as they were.
    bool StepStays(const float* added, const float* dropped)
    {
        std::uint32_t changed = 0;
        for (std::size_t x = 0; x < sums_.size(); ++x) {
            const float before = sums_[x];
            sums_[x] += added[x];
            result_[x] = sums_[x] * scale_;
            sums_[x] -= dropped[x];
            changed |= std::bit_cast<std::uint32_t>(sums_[x]) ^ std::bit_cast<std::uint32_t>(before);
        }
        return changed == 0;
    }

    // The row that leaves when row y of the result is given: y - radius,
    // zeros above the plane.
    TRowRef Leaving(int y)
    {
        if (y < radius_)
            return {zeros_.data(), ZerosRun};
        return {Kept(y - radius_).data(), keptRuns_[Slot(y - radius_)]};
    }

    std::size_t Slot(int index) const { return static_cast<std::size_t>(index) % kept_.size(); }
    TLine& Kept(int index) { return kept_[Slot(index)]; }

    int radius_;
    float scale_;
    int taken_ = 0;
    std::vector<TLine> kept_;
    std::vector<int> keptRuns_;
    TLine zeros_, sums_, result_;
    int resultRun_ = 0;
    // The last step that did the arithmetic: the rows it added and took
    // away, and whether the sums stayed as they were.
    int lastAdded_ = 0;
    int lastDropped_ = 0;
    bool steady_ = false;
};

// The blurred plane's rows, as they come, sampled back up to full resolution
// and coloured into the pieces: the silhouette's area but for the hidden
// rectangles. A full-resolution row lies between two rows of the plane; when
// those and the ones the row above lay between are all equal, the row is the
// one above again, and is copied.
class TPiecePainter {
public:
    TPiecePainter(const QRegion& shown, int margin, QSize withMargin, int planeWidth, int planeHeight,
                  const TColourer& coloured)
        : margin_(margin), height_(withMargin.height() - 2 * margin),
          rows_(SamplePoints(withMargin.height(), planeHeight)), across_(planeWidth, coloured),
          kept_{TLine(static_cast<std::size_t>(planeWidth)), TLine(static_cast<std::size_t>(planeWidth))}
    {
        for (const QRect& piece : shown)
            pieces_.push_back({piece.topLeft(), QImage(piece.size(), QImage::Format_ARGB32_Premultiplied)});
    }

    // The blurred plane's next row.
    void Take(const float* row)
    {
        const int index = taken_++;
        TLine& kept = Kept(index);
        std::copy(row, row + kept.size(), kept.begin());
        if (index == 0 || std::memcmp(kept.data(), Kept(index - 1).data(), kept.size() * sizeof(float)) != 0)
            sameSince_ = index;
        // Every row painted here lies between this plane row and the one before.
        for (; next_ < height_ && Sample(next_).second <= index; ++next_)
            PaintRow(next_);
    }

    std::vector<TImagePiece> Pieces() && { return std::move(pieces_); }

private:
    TLine& Kept(int index) { return kept_[static_cast<std::size_t>(index) % kept_.size()]; }
    const TSamplePoint& Sample(int y) const { return rows_[static_cast<std::size_t>(y + margin_)]; }

    // Row `y` of the silhouette's area, into every piece that holds it.
    void PaintRow(int y)
    {
        const TSamplePoint& row = Sample(y);
        const bool sameAsAbove = y > 0 && Sample(y - 1).first >= sameSince_;
        for (TImagePiece& piece : pieces_) {
            const int line = y - piece.at.y();
            if (line < 0 || line >= piece.image.height())
                continue;
            auto* pixels = reinterpret_cast<QRgb*>(piece.image.scanLine(line));
            if (sameAsAbove && line > 0) {
                const auto* above = reinterpret_cast<const QRgb*>(piece.image.constScanLine(line - 1));
                std::copy(above, above + piece.image.width(), pixels);
            } else {
                ColourRow(pixels, piece.at.x() + margin_, piece.image.width(), row);
            }
        }
    }

    // Down first, over the plane's columns that this stretch lies between
    // and one more on either side, then across.
    void ColourRow(QRgb* pixels, int from, int width, const TSamplePoint& row)
    {
        const float* upper = Kept(row.first).data();
        const float* lower = Kept(row.second).data();
        const int to = from + width;
        const int left = std::max(from / Reduction - 1, 0);
        const int right = std::min((to - 1) / Reduction + 1, static_cast<int>(kept_[0].size()) - 1);
        float* plane = across_.Plane();
        for (int x = left; x <= right; ++x)
            plane[x] = upper[x] + (lower[x] - upper[x]) * row.weight;
        across_.Colour(pixels, from, to);
    }

    int margin_;
    int height_;  // of the silhouette
    std::vector<TSamplePoint> rows_;
    TRowColourer across_;
    std::array<TLine, 2> kept_;  // the plane's last two rows
    int taken_ = 0;
    int sameSince_ = 0;  // the first of the plane's rows equal to the last one
    int next_ = 0;       // the next row to paint
    std::vector<TImagePiece> pieces_;
};

// Three box passes down the plane, one after another as its rows arrive:
// the plane is never held whole.
class TBlurDown {
public:
    TBlurDown(std::size_t width, int radius)
        : passes_{TBoxPassDown(width, radius), TBoxPassDown(width, radius), TBoxPassDown(width, radius)},
          radius_(radius), zeros_(width, 0.0f)
    {
    }

    // The plane's next row; the blurred plane's rows go to `painter` when ready.
    void Take(TRowRef row, TPiecePainter& painter) { Pass(0, row, painter); }

    // After the plane's last row: each pass reads zeros beyond it.
    void Finish(TPiecePainter& painter)
    {
        for (std::size_t stage = 0; stage < passes_.size(); ++stage) {
            for (int k = 0; k < radius_; ++k)
                Pass(stage, {zeros_.data(), TBoxPassDown::ZerosRun}, painter);
        }
    }

private:
    void Pass(std::size_t stage, TRowRef row, TPiecePainter& painter)
    {
        for (; stage < passes_.size(); ++stage) {
            row = passes_[stage].Take(row);
            if (!row.values)
                return;
        }
        painter.Take(row.values);
    }

    std::array<TBoxPassDown, 3> passes_;
    int radius_;
    TLine zeros_;
};

// A soft rectangle's profile across, as runs of equal values: flat across
// most of the rectangle, a run of its own for each pixel near the edges.
struct TProfileRun {
    int begin;
    int end;
    float value;
};

std::vector<TProfileRun> ProfileRuns(const float* profile, int width)
{
    std::vector<TProfileRun> runs;
    for (int x = 0; x < width; ++x) {
        if (!runs.empty() && std::bit_cast<std::uint32_t>(profile[x]) == std::bit_cast<std::uint32_t>(runs.back().value))
            runs.back().end = x + 1;
        else
            runs.push_back({x, x + 1, profile[x]});
    }
    return runs;
}

// The pixels of `piece` of a soft rectangle: the profile across times the
// profile down, coloured once for each run of the profile across. Down most
// of the rectangle's height the profile is flat, and a row with the factor
// of the row above is that row again.
QImage ColouredRectanglePiece(const QRect& piece, const TLine& across, const TLine& down, const TColourer& coloured)
{
    QImage image(piece.size(), QImage::Format_ARGB32_Premultiplied);
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const float* factors = down.data() + piece.top();
    const std::vector<TProfileRun> runs = ProfileRuns(across.data() + piece.left(), piece.width());
    for (int y = 0; y < piece.height(); ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(bits + y * stride);
        if (y > 0 && std::bit_cast<std::uint32_t>(factors[y]) == std::bit_cast<std::uint32_t>(factors[y - 1])) {
            const auto* above = reinterpret_cast<const QRgb*>(bits + (y - 1) * stride);
            std::copy(above, above + piece.width(), pixels);
            continue;
        }
        for (const TProfileRun& run : runs)
            std::fill(pixels + run.begin, pixels + run.end, coloured(run.value * factors[y]));
    }
    return image;
}

}  // namespace

// Row by row, from the silhouette to the pieces: the reduced plane is never
// held whole, and fresh memory is costly to touch while the window starts.
std::vector<TImagePiece> SoftColouredSilhouette(const TSilhouette& shape, int margin, int radius, const QColor& color,
                                                qreal opacity, const std::vector<QRect>& hidden)
{
    const int reducedRadius = std::max(1, radius / Reduction);
    const QSize withMargin = shape.Size() + QSize(2 * margin, 2 * margin);
    const int planeWidth = (withMargin.width() + Reduction - 1) / Reduction;
    const int planeHeight = (withMargin.height() + Reduction - 1) / Reduction;
    QRegion shown(QRect(QPoint(), shape.Size()));
    for (const QRect& rect : hidden)
        shown -= rect;
    const TColourer coloured(color, opacity);
    TPiecePainter painter(shown, margin, withMargin, planeWidth, planeHeight, coloured);
    TReducedRows reduced(shape, margin, planeWidth, reducedRadius);
    TBlurDown down(static_cast<std::size_t>(planeWidth), reducedRadius);
    for (int y = 0; y < planeHeight; ++y)
        down.Take(reduced.Row(y), painter);
    down.Finish(painter);
    return std::move(painter).Pieces();
}

std::vector<TImagePiece> SoftColouredRectangle(QSize size, int margin, int radius, const QColor& color,
                                               qreal opacity, const QRect& hidden)
{
    const auto profile = [&](int inside) {
        TLine line(static_cast<std::size_t>(inside + 2 * margin), 0.0f);
        std::fill(line.begin() + margin, line.begin() + margin + inside, 1.0f);
        TLineBlur(line.size(), radius).Blur(line);
        return line;
    };
    const TLine across = profile(size.width());
    const TLine down = profile(size.height());
    const TColourer coloured(color, opacity);
    std::vector<TImagePiece> pieces;
    for (const QRect& piece : QRegion(0, 0, int(across.size()), int(down.size())) - hidden)
        pieces.push_back({piece.topLeft(), ColouredRectanglePiece(piece, across, down, coloured)});
    return pieces;
}
