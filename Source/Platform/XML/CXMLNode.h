// A handle on one node of a parsed or built XML document. Every handle into a document keeps the whole document
// alive; copies are handles on the same node. The main use is reading property-list XML (the iTunes library
// file) into property-list dictionaries.

#pragma once

#include "BasicTypes.h"

class CArrayX;
class CData;
class CDictionaryX;
class CString;
class CURLCFImplementation;
struct CXMLNodeInternals;

class CXMLNode {
public:
    enum : UInt32 {
        kTypeNone = 0,
        kTypeDocument = 1,
        kTypeElement = 2,
        kTypeAttribute = 3,
        kTypeProcessingInstruction = 4,
        kTypeComment = 5,
        kTypeText = 6,
        kTypeCDATASection = 7,
        kTypeDocumentFragment = 8,
        kTypeEntity = 9,
        kTypeEntityReference = 10,
        kTypeDocumentType = 11,
        kTypeWhitespace = 12,
        kTypeNotation = 13,
        kTypeElementTypeDeclaration = 14,
        kTypeOther = 15,
    };

    // An empty handle.
    CXMLNode();
    CXMLNode(const CXMLNode& other);
    ~CXMLNode();
    CXMLNode& operator=(const CXMLNode& other);

    static CXMLNode createDocument();
    // Unparsable bytes give an empty handle. Nothing outside the bytes is loaded.
    static CXMLNode createFromData(const CData& bytes);
    // File URLs only: nothing is fetched from the network.
    static CXMLNode createFromURL(const CURLCFImplementation& url);

    UInt32 getNodeType() const;
    // An element's name, a text's text, a processing instruction's target; empty for an empty handle.
    CString getName() const;
    UInt32 getChildCount() const;
    CXMLNode getChildAtIndex(UInt32 index) const;
    // The first child whose name equals name (case matters); an empty handle when none.
    CXMLNode findChild(const CString& name) const;
    // Attribute values are the document's texts.
    CDictionaryX getElementNodeAttributes() const;
    CString getTextNodeText() const;
    CString getElementText() const;
    CData getXMLData() const;

    // Attribute values that are numbers or booleans are written as their text, in the order of attributeOrder
    // (the keys as strings); keys missing from the order follow in the dictionary's order.
    CXMLNode addElementChild(const CString& name, const CDictionaryX& attributes, const CArrayX& attributeOrder,
            bool isEmpty);
    CXMLNode addTextChild(const CString& text);

    void logDescription(const CString& prefix) const;
    UInt32 logTree(const CString& prefix, bool alsoGrandchildren) const;

    // An empty dictionary for anything but a "plist" document holding a "dict".
    static CDictionaryX parsePropertyListDictionary(const CData& xml);
    CDictionaryX convertDictNodeToDict() const;
    CArrayX convertArrayNodeToArray() const;

    static CString encodeURLText(const CString& text);
    static CString decodeURLText(const CString& text);

private:
    // Takes ownership.
    explicit CXMLNode(CXMLNodeInternals* internals);
    CXMLNode makeHandle(void* node) const;

    CXMLNodeInternals* mInternals;
};
