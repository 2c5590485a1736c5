// An XML document read one node at a time, in document order, through libxml2's push parser and callbacks of our
// own, holding no tree: the nodes seen are those CXMLTree would build from the same bytes (same parser rules: no
// network, no document type definitions loaded, no entities substituted; whitespace-only text and the document
// type are passed over; adjacent text and adjacent CDATA sections are one node each, as the tree joins them).
// Elements are given as their start and, after their children, their end; every other node as one step.
//
// The bytes come from the caller's read procedure in pieces of any size. Any well-formedness error, a failing
// read or a stop ends the walk with kError (after the nodes parsed before it), so that a caller can discard what
// it built.

#pragma once

#include "CXMLTree.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace Host {

struct CXMLStreamReaderInternals;

class CXMLStreamReader {
public:
    // The bytes read into buffer (at most size), 0 at the end, -1 on a failure.
    using ReadProc = std::function<long(uint8_t* buffer, size_t size)>;
    enum EStep { kNodeStart, kElementEnd, kEnd, kError };

    explicit CXMLStreamReader(ReadProc read);
    ~CXMLStreamReader();
    CXMLStreamReader(const CXMLStreamReader&) = delete;
    CXMLStreamReader& operator=(const CXMLStreamReader&) = delete;

    EStep next();
    // The node of the last kNodeStart, until the next call: its type, its name as SXMLNode holds it (an element's
    // local name, a text's text, a processing instruction's target, an entity reference's name, else empty), and
    // whether an element has no children (no kElementEnd follows then).
    SXMLNode::EType getType() const { return mType; }
    std::string_view getName() const { return mName; }
    bool isEmptyElement() const { return mIsEmptyElement; }

private:
    std::unique_ptr<CXMLStreamReaderInternals> mInternals;
    SXMLNode::EType mType = SXMLNode::kOther;
    std::string_view mName;
    bool mIsEmptyElement = false;
};

} // namespace Host
