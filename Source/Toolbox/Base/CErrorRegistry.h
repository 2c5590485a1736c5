// The process-wide texts of error values.

#pragma once

#include "SError.h"

class CString;

class CErrorRegistry {
public:
    static void registerMessage(SError error, const CString& text);

    // The registered text, else "Domain: 'xxxx', Error: 'yyyy'" (a negative code in decimal). A POSIX error
    // gives the system's text, after the registered sentence when there is one: "The disk is full (No space left
    // on device)".
    static CString getMessage(SError error);
};
