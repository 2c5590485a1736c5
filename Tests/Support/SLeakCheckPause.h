#pragma once

// Holds the leak checker off for what a third-party library allocates and keeps for the life of the program
// (font caches, platform plug-ins). Without AddressSanitizer or LeakSanitizer there is nothing to pause.

#if defined(__SANITIZE_ADDRESS__)
    #define SONARIUM_HAS_LEAK_CHECKER 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
        #define SONARIUM_HAS_LEAK_CHECKER 1
    #endif
#endif

#if defined(SONARIUM_HAS_LEAK_CHECKER)
    #include <sanitizer/lsan_interface.h>
#endif

struct SLeakCheckPause {
#if defined(SONARIUM_HAS_LEAK_CHECKER)
    SLeakCheckPause() { __lsan_disable(); }
    ~SLeakCheckPause() { __lsan_enable(); }
#else
    SLeakCheckPause() {}
#endif
    SLeakCheckPause(const SLeakCheckPause&) = delete;
    SLeakCheckPause& operator=(const SLeakCheckPause&) = delete;
};
