/*
 * Lists the process's threads from /proc, works out which core each raster thread gets, and asks
 * the kernel to apply it. SpreadRasterThreads does the system calls and hands plain lists to
 * PlanRasterPins, which works on its arguments alone. Outside Linux the result is an empty list.
 */
#include "engine/render/RasterThreads.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#ifdef __linux__
#include <sched.h>

#include <filesystem>
#include <fstream>
#endif

namespace engine::render {
namespace {

constexpr std::string_view kRasterPrefix = "llvmpipe-";

// The number of a raster thread's name, or -1 for any other thread.
int RasterNumber(std::string_view name) {
    if (!name.starts_with(kRasterPrefix)) return -1;
    name.remove_prefix(kRasterPrefix.size());
    int n = -1;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    // The whole rest of the name has to be a number: "llvmpipe-3" gives 3, while "llvmpipe-",
    // "llvmpipe-3x" and "llvmpipe--3" give -1.
    if (ec != std::errc() || end != name.data() + name.size() || n < 0) return -1;
    return n;
}

}  // namespace

std::vector<ThreadPin> PlanRasterPins(const std::vector<ThreadInfo>& threads,
                                      const std::vector<int>& allowedCpus) {
    struct Raster {
        int number, id;
    };
    std::vector<Raster> raster;
    for (const auto& t : threads)
        if (int n = RasterNumber(t.name); n >= 0) raster.push_back({n, t.id});
    if (raster.size() < 2 || raster.size() > allowedCpus.size()) return {};
    // Sorted as numbers, so 10 comes after 2. With cores 2 and 5 allowed, thread 0 goes to core 2
    // and thread 1 to core 5.
    std::sort(raster.begin(), raster.end(),
              [](const Raster& a, const Raster& b) { return a.number < b.number; });
    std::vector<ThreadPin> pins;
    for (std::size_t i = 0; i < raster.size(); ++i) pins.push_back({raster[i].id, allowedCpus[i]});
    return pins;
}

std::vector<ThreadPin> SpreadRasterThreads() {
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Id 0 means the calling thread, so its own mask decides which cores are shared out.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return {};
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
    std::vector<ThreadInfo> threads;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        ThreadInfo t;
        const std::string id = entry.path().filename().string();
        if (std::from_chars(id.data(), id.data() + id.size(), t.id).ec != std::errc()) continue;
        std::ifstream comm(entry.path() / "comm");
        // A thread can end between the listing and this read; it is then skipped.
        if (!std::getline(comm, t.name)) continue;
        threads.push_back(t);
    }
    std::vector<ThreadPin> done;
    for (const auto& pin : PlanRasterPins(threads, cpus)) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(pin.cpu, &one);
        if (sched_setaffinity(pin.id, sizeof one, &one) == 0) done.push_back(pin);
    }
    return done;
#else
    return {};
#endif
}

}  // namespace engine::render
