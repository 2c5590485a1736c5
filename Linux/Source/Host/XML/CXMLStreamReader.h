// An XML document read one node at a time, in document order, through libxml2's reader, holding no tree: the
// nodes seen are those CXMLTree would build from the same bytes (same parser rules: no network, no document type
// definitions loaded, no entities substituted; whitespace-only text and the document type are passed over).
// Elements are given as their start and, after their children, their end; every other node as one step.
//
// The bytes come from the caller's read procedure in pieces of any size. Any well-formedness error, a failing
// read or a stop ends the walk with kError, so that a caller can discard what it built.

#pragma once

#include "CXMLTree.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace Host {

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
    // The node of the last kNodeStart: its type, its name as SXMLNode holds it (an element's local name, a text's
    // text, a processing instruction's target, an entity reference's name, else empty), and whether an element
    // ends with it (no kElementEnd follows then).
    SXMLNode::EType getType() const { return mType; }
    std::string_view getName() const { return mName; }
    bool isEmptyElement() const { return mIsEmptyElement; }

private:
    static int sRead(void* context, char* buffer, int size);

    ReadProc mRead;
    void* mReader = nullptr;
    SXMLNode::EType mType = SXMLNode::kOther;
    std::string_view mName;
    bool mIsEmptyElement = false;
    bool mHasFailed = false;
};

} // namespace Host
