#pragma once

#include "pictures/metafile/emfplus/objects/emfplusbrush.h"
#include "pictures/metafile/emfplus/objects/emfplusfont.h"
#include "pictures/metafile/emfplus/objects/emfplusimages.h"
#include "pictures/metafile/emfplus/objects/emfpluspath.h"
#include "pictures/metafile/emfplus/objects/emfpluspen.h"
#include "pictures/metafile/emfplus/objects/emfplusregion.h"
#include "pictures/metafile/emfplus/objects/emfplusstringformat.h"

#include <memory>
#include <variant>

namespace metafile {

// One entry of the EMF+ object table: nothing (never set, or its data was
// damaged) or one of the objects records name by id.
using EmfPlusObject
        = std::variant<std::monostate, EmfPlusBrush, EmfPlusPen, EmfPlusPath, EmfPlusRegion,
                       std::shared_ptr<const EmfPlusImage>, EmfPlusFont, EmfPlusStringFormat>;

} // namespace metafile
