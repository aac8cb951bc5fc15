#pragma once

namespace daemontest {

// A port nobody listens on right now, outside the range the kernel hands
// out to outgoing connections.
int FreePort();

}  // namespace daemontest
