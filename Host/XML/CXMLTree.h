// XML documents as plain trees of nodes, parsed and written through libxml2.
//
// Parsing never reaches outside the bytes: no network, no document type definitions loaded, no entities
// substituted (a reference to a declared entity stays an entity-reference node in text, and its text "&name;" in
// an attribute). The predefined entities and character references in text and attributes become their
// characters, and text that is only whitespace is dropped. All text is UTF-8. The document type declaration is
// kept only when the tree holds entity references (as the document's content, written before its children), so
// that what is written parses again.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Host {

struct SXMLNode {
    enum EType : uint32_t {
        kDocument = 1,
        kElement = 2,
        kAttribute = 3,
        kProcessingInstruction = 4,
        kComment = 5,
        kText = 6,
        kCDATASection = 7,
        kDocumentFragment = 8,
        kEntity = 9,
        kEntityReference = 10,
        kDocumentType = 11,
        kWhitespace = 12,
        kNotation = 13,
        kElementTypeDeclaration = 14,
        kOther = 15,
    };

    explicit SXMLNode(EType type, std::string name = std::string()) : mType(type), mName(std::move(name)) {}

    SXMLNode* addChild(std::unique_ptr<SXMLNode> child)
    {
        mChildren.push_back(std::move(child));

        return mChildren.back().get();
    }

    EType mType;
    // An element's name, a text's text, a processing instruction's target, an entity reference's name.
    std::string mName;
    // A processing instruction's data, a comment's or a CDATA section's text, a document's type declaration.
    std::string mContent;
    // Elements only: in document order.
    std::vector<std::pair<std::string, std::string>> mAttributes;
    // Elements only: written as <name/> when it has no children.
    bool mIsEmpty = false;
    std::vector<std::unique_ptr<SXMLNode>> mChildren;
};

class CXMLTree {
public:
    // A document node, or null when the bytes are not well-formed XML.
    static std::unique_ptr<SXMLNode> parse(const uint8_t* bytes, size_t size);
    // The node and its subtree as XML text; a document writes its children.
    static std::string write(const SXMLNode& node);
};

} // namespace Host
