#pragma once

#include "PngFile.h"

namespace tess::artgen {

// Every image of the art library on one dark sheet, named, followed by a strip that uses the art the way
// the screens will (tinted tiles with marks on cells, highlights, 9-sliced buttons and panel) at the
// reference display size.
class ContactSheet {
public:
    static Image Build();
    // Only the strip of art in use, at full size.
    static Image BuildPreview();
};

}  // namespace tess::artgen
