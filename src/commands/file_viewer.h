// The paged file viewer of TYPE: a text file 23 of its lines at a time.
#pragma once

#include "core/shell.h"

namespace vex::commands {

// Lines of the file per page (file lines, not screen rows).
inline constexpr int kViewerPageLines = 23;

// Shows shell.viewerFile page by page, then the home screen.
core::Step showFileViewer(core::Shell& shell);

}  // namespace vex::commands
