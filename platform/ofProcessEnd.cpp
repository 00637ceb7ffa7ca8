#include "ofProcessEnd.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#if defined(__SANITIZE_ADDRESS__)
#define QUILLMERE_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMERE_LEAK_CHECK 1
#endif
#endif
#ifdef QUILLMERE_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

void ofProcessEnd::now(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#ifdef QUILLMERE_LEAK_CHECK
    // The leak check a sanitizer build runs at exit, which _Exit would skip.
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}
