#pragma once

// `orvane extract …`: the extraction without a window, on the engine and a
// QCoreApplication alone. `argv[1]` is "extract". Gives the exit status:
// 0 every PDF done (or passed over as done before), 1 some failed, 2 bad
// usage.
int extractMain(int argc, char* argv[]);
