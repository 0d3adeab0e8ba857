#pragma once

namespace tess {

// What a dot view may ask before it offers its dot to the chain or takes it back.
class IDotViewSelectionDataSource {
public:
    virtual ~IDotViewSelectionDataSource() = default;
    virtual bool CanBeSelected() = 0;
    virtual bool CanBeDeselected() = 0;
};

}  // namespace tess
