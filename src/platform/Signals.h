// Signal dispositions every program sets before it does anything else.
#pragma once

namespace plat {

// A write beyond the process's file-size limit (ulimit -f) raises SIGXFSZ, whose default
// action kills the process half way through a save: the unsaved changes are lost and the
// temporary file stays. Ignored, the write fails with EFBIG instead, which a save reports
// and cleans up after.
void IgnoreFileSizeSignal();

}  // namespace plat
