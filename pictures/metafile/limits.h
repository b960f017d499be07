#pragma once

#include <QtGlobal>

// Bounds on what one metafile may ask of us. They are far above what real
// producers write and keep hostile files from exhausting time or memory.
namespace metafile::limits {

constexpr qint64 MaxFileBytes = 256ll * 1024 * 1024;
constexpr int MaxImageSide = 16384;
constexpr qint64 MaxImageBytes = 256ll * 1024 * 1024; // as ARGB32
constexpr qint64 MaxRecords = 2'000'000;
constexpr qint64 MaxPointsTotal = 20'000'000;
constexpr qint64 MaxPointsPerCall = 4'000'000;
constexpr int MaxObjects = 65536;
constexpr int MaxSaveDepth = 1024;
constexpr int MaxBitmapSide = 32768;
constexpr qint64 MaxBitmapPixels = 64ll * 1024 * 1024;
constexpr qint64 MaxBitmapPixelsTotal = 256ll * 1024 * 1024;
constexpr qint64 MaxTextChars = 500'000;
constexpr int MaxRegionRects = 20'000;
// EMF+ regions: nodes of one region and how deeply they nest.
constexpr int MaxRegionNodes = 4096;
constexpr int MaxRegionDepth = 64;
// Points of a custom line cap's outline.
constexpr qint64 MaxCapPoints = 1024;
// Painted area summed over all drawing calls, in multiples of the picture.
constexpr qint64 MaxPaintedPictures = 4000;

} // namespace metafile::limits
