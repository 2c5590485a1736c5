// Full case folding and then canonical decomposition (NFD), the form in which CText::contains() compares under the
// case-insensitive and nonliteral options: a folded text contains a folded key, searched literally, exactly when
// contains() with those options says so, whether either was written composed or decomposed. A searcher that tries
// one key against many texts folds the key once.

#pragma once

namespace Host {

class CText;

// A new text with one reference that the caller owns.
const CText* createCaseFoldedDecomposed(const CText& text);

} // namespace Host
