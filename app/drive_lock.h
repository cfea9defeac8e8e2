// One vex per drive folder: two would overwrite each other's hand-off batch and settings.
#pragma once

#include <string>

namespace vex::app {

// Takes an exclusive lock on a host folder for the life of the process (the kernel drops it
// on any exit, so a killed process leaves nothing stale). False when another process holds it.
bool lockDriveFolder(const std::string& folder);

}  // namespace vex::app
