#pragma once

// Standard input, output and error as the program was started with them.
namespace ofStandardStreams {
// Puts /dev/null in place of any of the three that was closed (`quillmere 2>&-`, as some launchers
// start programs). Otherwise the next file or connection opened takes its number, and whatever is
// written to the stream lands in it: the log's errors in the X connection, which then hangs.
void keepOpen();
} // namespace ofStandardStreams
