#pragma once
// A software rasterizer (Mesa's llvmpipe) shades on threads of its own, named "llvmpipe-<n>",
// while the game's thread waits for them at the end of each frame. On a machine with few cores
// the scheduler sometimes leaves two of them on one core for a whole time slice (~20 ms) while
// the other core idles, and that frame takes twice as long. Giving each raster thread a core of
// its own, among the cores the game may run on, prevents it.

#include <string>
#include <vector>

namespace engine::render {

struct ThreadInfo {
    int id = 0;        // the kernel's thread id
    std::string name;  // as the thread named itself
};

struct ThreadPin {
    int id = 0;
    int cpu = 0;
};

// The raster threads in the order of their numbers, the first to the first allowed core, the
// second to the second, and so on. Nothing when there are fewer than two raster threads or more
// of them than allowed cores (then no core could be theirs alone).
std::vector<ThreadPin> PlanRasterPins(const std::vector<ThreadInfo>& threads,
                                      const std::vector<int>& allowedCpus);

// Pins this process's raster threads as planned and returns the pins made (none where threads
// cannot be pinned). Call once the GL context exists: the rasterizer starts its threads with it.
std::vector<ThreadPin> SpreadRasterThreads();

}  // namespace engine::render
