#pragma once

// Which sanitizer the test program carries, as 0 or 1 for #if: GCC names it in a macro, clang
// answers __has_feature.
#if defined(__SANITIZE_THREAD__)
#define QUILLMERE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILLMERE_THREAD_SANITIZER 1
#endif
#endif
#ifndef QUILLMERE_THREAD_SANITIZER
#define QUILLMERE_THREAD_SANITIZER 0
#endif

#if defined(__SANITIZE_ADDRESS__)
#define QUILLMERE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMERE_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef QUILLMERE_ADDRESS_SANITIZER
#define QUILLMERE_ADDRESS_SANITIZER 0
#endif
