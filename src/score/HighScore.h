#pragma once

#include "score/StatView.h"

namespace tess {

// The stored best score, with thousands separators. Data::AddScore stores a new best before it announces
// the change, so a new record shows during the match.
class HighScore : public StatView {
public:
    void UpdateUI() override;
};

}  // namespace tess
