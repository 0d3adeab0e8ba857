#pragma once

#include "platform/core/ServiceContext.h"

namespace tess::test {

// What every test starts from: a fresh engine-layer context (services, input, cameras, event systems,
// font cache, clock) and the game's static classes put back as at process start.
class TestContext {
public:
    TestContext() { ServiceContext::ResetStatics(); }
    ~TestContext() { ServiceContext::ResetStatics(); }
    TestContext(const TestContext&) = delete;
    TestContext& operator=(const TestContext&) = delete;

private:
    ServiceContext services_;
};

}  // namespace tess::test
