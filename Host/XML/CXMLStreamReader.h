// An XML document read in one pass, in document order, through libxml2's parser and callbacks of our own, holding
// no tree: the nodes given are those CXMLTree would build from the same bytes (same parser rules: no network, no
// document type definitions loaded, no entities substituted; whitespace-only text and the document type are passed
// over; adjacent text and adjacent CDATA sections are one node each, as the tree joins them). Elements are given as
// their start and, after their children, their end; every other node as one step.
//
// The bytes come from the caller's read procedure in pieces of any size. Any well-formedness error, a failing
// read or a stop ends the walk with kError (after the nodes parsed before it), so that a caller can discard what
// it built.

#pragma once

#include "CXMLTree.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace Host {

class CXMLStreamReader {
public:
    enum EStep { kNodeStart, kElementEnd, kEnd, kError };
    // The bytes read into buffer (at most size), 0 at the end, -1 on a failure.
    using ReadProc = std::function<long(uint8_t* buffer, size_t size)>;
    // One step, kNodeStart or kElementEnd. A node: its type, its name as SXMLNode holds it (an element's local
    // name, a text's text, a processing instruction's target, an entity reference's name, else empty; valid during
    // the call), and whether an element has no children (no kElementEnd follows then).
    using NodeProc = std::function<void(EStep step, SXMLNode::EType type, std::string_view name,
            bool isEmptyElement)>;

    // Walks the whole document: kEnd, or kError after the nodes before the fault.
    static EStep walk(const ReadProc& read, const NodeProc& node);
};

} // namespace Host
