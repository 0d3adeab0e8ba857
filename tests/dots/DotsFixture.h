#pragma once

#include <memory>
#include <vector>

#include "dots/ActionChannels.h"
#include "dots/Selection.h"
#include "match/Data.h"
#include "match/Dot.h"
#include "match/MatchStateFixture.h"

namespace tess::test {

// The match state as at process start and every dot channel switched off without listeners.
class DotsFixture : public MatchStateFixture {
protected:
    void SetUp() override { MatchStateFixture::SetUp(); }
    void TearDown() override { MatchStateFixture::TearDown(); }

    // The grid's dot at (column, row); the grid is filled column by column.
    static std::shared_ptr<Dot> At(int column, int row) { return Data::Dots()[column * Data::Rows() + row]; }

    // A chain of grid dots, given by (column, row).
    static Selection Chain(std::initializer_list<std::pair<int, int>> cells) {
        Selection s;
        for (auto [c, r] : cells) s.push_back(At(c, r));
        return s;
    }

    // Gives every grid dot the type type(column, row).
    template <class F>
    static void PaintGrid(F type) {
        for (const auto& dot : Data::Dots())
            dot->type = type(static_cast<int>(dot->position.x), static_cast<int>(dot->position.y));
    }
};

}  // namespace tess::test
