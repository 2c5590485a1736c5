// Full case folding, the form in which CText::contains() compares under the case-insensitive option alone: a
// folded text contains a folded key, searched literally, exactly when contains() ignoring case says so. A searcher
// that tries one key against many texts folds the key once.

#pragma once

namespace Host {

class CText;

// A new text with one reference that the caller owns.
const CText* createCaseFolded(const CText& text);

} // namespace Host
