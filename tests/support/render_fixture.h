// The toolkit on a null device seen through a spy, reading an asset store of its own: for the tests of
// the drawing operations, which look at the calls made and the draws recorded.
#pragma once

#include <memory>
#include <string>

#include "assets/asset_store.h"
#include "platform/gpu/device.h"
#include "render/toolkit.h"
#include "support/draw_records.h"
#include "support/spy_device.h"

namespace testrender {

using testsupport::SpyDevice;

struct SpiedToolkit : testsupport::SpiedNullDevice {
  explicit SpiedToolkit(const std::string& dataDir = "/nonexistent-brindle-data") : assets(spy, dataDir) {}
  AssetStore assets;
  Toolkit toolkit{spy, assets};
};

// A toolkit with its device objects made, and the spy's log and the draws emptied.
struct ReadyToolkit : SpiedToolkit {
  ReadyToolkit() {
    toolkit.CreateDeviceObjects();
    inner->TakeDrawRecords();
    spy.log.clear();
  }
};

}  // namespace testrender
