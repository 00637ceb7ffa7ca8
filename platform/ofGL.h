#pragma once
// The one place that picks the GL flavour: OpenGL ES 1.1 on the board, desktop GL here.
// Only the fixed-function subset the two share may be used anywhere in the program.
#ifdef QUILLMERE_GLES
#include <GLES/gl.h>
#else
#include <GL/gl.h>
#endif
