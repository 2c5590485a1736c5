// The droplets' save panel: what the program installs for the engine's Droplet, over the file panels. It asks
// application-modally for the droplet's place, the name field holding the default name, new folders allowed,
// and the suffix "app" given to a name typed without it, so that the panel's question about replacing an item
// names the bundle that will be made. Main thread only.

#pragma once

namespace DropletSavePanel {

void install();

} // namespace DropletSavePanel
