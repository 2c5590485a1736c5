// The one reading of XML property-list values, fed the nodes of a document in document order, whether they come
// from a parsed tree (CXMLNode) or straight from the bytes (readDictionary), so both give the same values.
//
// A "dict" pairs its children in order, a key node (its first child's text) and a value node; an odd last child
// is ignored and a later key replaces an earlier one. Values: "string" (the text of its text children; empty sets
// nothing), "integer" (unsigned decimal, a leading minus wrapping to the negative value), "date" (its text as it
// stands), "true" and "false" (in dictionaries only), "array" (items of the kind it began with; others are
// dropped) and "dict". Anything else is logged and passed over.

#pragma once

#include "BasicTypes.h"

#include <memory>
#include <string_view>

class CArrayX;
class CDictionaryX;
class CFileX;
struct CPropertyListXMLConverterInternals;

class CPropertyListXMLConverter {
public:
    // What the first node given is: a document (whose "plist" element holds a "dict"), or the dictionary or the
    // array node itself.
    enum ERoot { kRootDocument, kRootDictionary, kRootArray };

    explicit CPropertyListXMLConverter(ERoot root);
    ~CPropertyListXMLConverter();
    CPropertyListXMLConverter(const CPropertyListXMLConverter&) = delete;
    CPropertyListXMLConverter& operator=(const CPropertyListXMLConverter&) = delete;

    // The type is a CXMLNode type; the name is what CXMLNode::getName gives, in UTF-8. Every node ends, after
    // its children.
    void beginNode(UInt32 type, std::string_view name);
    void endNode();

    // For a document: empty unless its first top-level node named "plist" is an element whose first child named
    // "dict" is an element.
    CDictionaryX getDictionary() const;
    CArrayX getArray() const;

    // The XML property list from the file's position to its end, read in pieces. Empty as above, and empty when
    // the bytes are not well-formed XML, a read fails or shouldStop (asked before each piece) says so.
    static CDictionaryX readDictionary(CFileX& file, bool (*shouldStop)(void* userData), void* userData);

private:
    std::unique_ptr<CPropertyListXMLConverterInternals> mInternals;
};
