#pragma once

#include <QtGlobal>

namespace colour {

// An ICC profile larger than this is taken as damaged and ignored. Real
// profiles, table-based ones included, stay well under it.
inline constexpr qint64 MaxProfileBytes = qint64(4) * 1024 * 1024;

} // namespace colour
