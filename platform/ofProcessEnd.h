#pragma once

namespace ofProcessEnd {
// Flushes standard output and error and ends the process at once with `status`. The libraries' own
// clean-up at exit (freeing what the image, video and GL libraries hold) takes hundreds of
// milliseconds and changes nothing anyone sees, so it is skipped.
[[noreturn]] void now(int status);
} // namespace ofProcessEnd
