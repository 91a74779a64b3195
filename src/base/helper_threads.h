// Threads the process keeps to help with the pieces of one large document: started when first
// needed and then kept waiting for the next run, instead of being started and ended for each
// run (a thread's end gives its stack back to the system, and every thread of the process pays
// for that; more so in a virtual machine).
#pragma once

#include <cstddef>
#include <functional>

namespace lorvane {

// Runs helper() on up to `wanted` kept threads while caller(helpers) runs on the calling thread,
// `helpers` being how many threads the run has: fewer than wanted, or none, when no more could
// be started or another run has them (a run from inside a run, or from another thread). Returns
// once caller returned and every helper() that began has returned; a thread that had not begun
// by then does not run helper(). helper() must not throw. An exception from caller is thrown
// again once the helpers are done.
void run_with_helpers(std::size_t wanted, const std::function<void()>& helper,
                      const std::function<void(std::size_t helpers)>& caller);

}  // namespace lorvane
