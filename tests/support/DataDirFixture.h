#pragma once
// An engine test whose data files live in a fresh folder of its own (`dir`): the asset cache is
// emptied around each test, so no test reads what another one wrote.

#include "engine/assets/Assets.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace testsupport {

class DataDirTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Assets::SetDataDir(dir.path());
        engine::Assets::ClearCache();
    }
    void TearDown() override {
        engine::Assets::ClearCache();
        EngineTest::TearDown();
    }

    TempDir dir;
};

}  // namespace testsupport
