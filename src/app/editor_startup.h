#pragma once

namespace tsw {

// The whole run of the editor: start-up, the event loop, shutdown. Returns
// the process exit code.
int RunEditor(int argc, char** argv);

}  // namespace tsw
