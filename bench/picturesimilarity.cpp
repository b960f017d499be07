/*
 * Scores a rendering against a reference by SSIM on luminance. compareTrimmed() crops both to
 * their ink bounds, stretches the rendering to the reference's cropped size and hands the pair to
 * ssim(). That function flattens each picture onto white, makes a luminance plane, and compares
 * local Gaussian-weighted means, variances and covariance, averaging the per-pixel index over the
 * picture.
 */
#include "picturesimilarity.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace similarity {

namespace {

// A pixel is ink once any channel falls below 250; lighter pixels count as paper, so near-white
// noise does not widen the bounds.
constexpr int NearWhite = 250;
constexpr int WindowRadius = 5; // an 11x11 window
constexpr double WindowSigma = 1.5;
// The usual SSIM stabilisers for 8-bit values, keeping each ratio finite where both means or both
// variances are near zero.
constexpr double C1 = (0.01 * 255) * (0.01 * 255);
constexpr double C2 = (0.03 * 255) * (0.03 * 255);

using Plane = std::vector<double>;

// Transparent parts read as the white page they are shown on.
QImage onWhite(const QImage &image)
{
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

Plane luminance(const QImage &image)
{
    const QImage rgb = onWhite(image);
    Plane out(size_t(rgb.width()) * size_t(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            out[size_t(y) * size_t(rgb.width()) + size_t(x)]
                    = 0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x]);
    }
    return out;
}

std::array<double, 2 * WindowRadius + 1> gaussianWeights()
{
    std::array<double, 2 * WindowRadius + 1> w {};
    double sum = 0;
    for (int i = -WindowRadius; i <= WindowRadius; ++i)
        sum += w[size_t(i + WindowRadius)] = std::exp(-(i * i) / (2 * WindowSigma * WindowSigma));
    // Normalised to sum to 1, so blurring a flat plane leaves its values unchanged.
    for (double &v : w)
        v /= sum;
    return w;
}

// Separable Gaussian blur; edges repeat the border pixel.
Plane blur(const Plane &in, int width, int height)
{
    static const auto w = gaussianWeights();
    Plane across(in.size()), out(in.size());
    // The horizontal pass runs first, then the vertical pass over its result. Together they make
    // one 11 x 11 Gaussian at 22 rather than 121 multiplies per pixel.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double s = 0;
            for (int i = -WindowRadius; i <= WindowRadius; ++i)
                s += w[size_t(i + WindowRadius)]
                     * in[size_t(y) * size_t(width) + size_t(std::clamp(x + i, 0, width - 1))];
            across[size_t(y) * size_t(width) + size_t(x)] = s;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double s = 0;
            for (int i = -WindowRadius; i <= WindowRadius; ++i)
                s += w[size_t(i + WindowRadius)]
                     * across[size_t(std::clamp(y + i, 0, height - 1)) * size_t(width) + size_t(x)];
            out[size_t(y) * size_t(width) + size_t(x)] = s;
        }
    return out;
}

} // namespace

QRect inkBounds(const QImage &image)
{
    const QImage rgb = onWhite(image);
    int left = rgb.width(), top = rgb.height(), right = -1, bottom = -1;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = line[x];
            if (qRed(p) >= NearWhite && qGreen(p) >= NearWhite && qBlue(p) >= NearWhite)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Corners are inclusive, so a single dark pixel at (3, 4) gives a 1 x 1 rectangle; no ink
    // gives a null, empty rectangle.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

double ssim(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    const int w = a.width(), h = a.height();
    const Plane x = luminance(a), y = luminance(b);
    Plane xx(x.size()), yy(x.size()), xy(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        xx[i] = x[i] * x[i];
        yy[i] = y[i] * y[i];
        xy[i] = x[i] * y[i];
    }
    const Plane mx = blur(x, w, h), my = blur(y, w, h);
    const Plane sxx = blur(xx, w, h), syy = blur(yy, w, h), sxy = blur(xy, w, h);
    double total = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        // Variance and covariance come from blurred products less the product of blurred means,
        // E[xy] - E[x]E[y], so five blurs cover every window.
        const double vx = sxx[i] - mx[i] * mx[i];
        const double vy = syy[i] - my[i] * my[i];
        const double cov = sxy[i] - mx[i] * my[i];
        total += ((2 * mx[i] * my[i] + C1) * (2 * cov + C2))
                 / ((mx[i] * mx[i] + my[i] * my[i] + C1) * (vx + vy + C2));
    }
    return total / double(x.size());
}

double compareTrimmed(const QImage &rendered, const QImage &reference, int longSide)
{
    const QRect inkRendered = inkBounds(rendered), inkReference = inkBounds(reference);
    if (inkRendered.isEmpty() || inkReference.isEmpty())
        return inkRendered.isEmpty() && inkReference.isEmpty() ? 1 : 0;
    QImage ref = reference.copy(inkReference);
    // Only the reference is shrunk, keeping its aspect. With longSide 1000, a 3000 x 1500 ink box
    // becomes 1000 x 500, and ours is stretched to 1000 x 500 whatever its own shape.
    if (std::max(ref.width(), ref.height()) > longSide)
        ref = ref.scaled(longSide, longSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QImage ours
            = rendered.copy(inkRendered)
                      .scaled(ref.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return ssim(ours, ref);
}

} // namespace similarity
