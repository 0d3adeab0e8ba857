#pragma once

#include <gtest/gtest.h>

#include "match/Data.h"
#include "match/GameParam.h"
#include "platform/core/ServiceContext.h"
#include "support/TempFolder.h"

namespace tess::test {

// A test that runs the game in-process: the match state that lives process-wide starts fresh, and is
// cleared after, with a data folder of its own.
class FreshGameTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceContext::ResetStatics(); }
    void TearDown() override { ServiceContext::ResetStatics(); }
    TempFolder dir;
};

}  // namespace tess::test
