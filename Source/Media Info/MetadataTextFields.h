// Texts in the fixed-size and counted fields of file chunks. Reading stops at the first NUL and takes the bytes as
// UTF-8 when they are valid UTF-8 (our own files), else in the encoding other programs used. Writing gives UTF-8
// cut after the last whole character that fits, so that a field never ends inside a character.

#pragma once

#include "CString.h"

#include <vector>

bool sIsValidUTF8(const UInt8* bytes, size_t count);
CString sGetTextField(const UInt8* bytes, size_t count, UInt32 fallbackEncoding);
std::vector<UInt8> sGetUTF8Field(const CString& text, size_t maximumByteCount);
