/*
 * Copies a document parsed by libxml2 into a tree of SXMLNode that owns its strings, and turns
 * such a tree back into text. Parsing lets libxml2 build its whole document first, copies it
 * recursively, then frees it. Writing walks the tree and appends to one string handed down by
 * reference. Both directions depend on the same layout: text is held in mName, while comments,
 * CDATA sections and processing instructions hold theirs in mContent, so a change to one switch
 * needs the same change in the other.
 */
#include "CXMLTree.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <limits>

namespace Host {

namespace {

std::string sText(const xmlChar* text)
{
    // Absent content comes as a null pointer, from which a std::string must not be built; it
    // becomes an empty string.
    return (text != nullptr) ? std::string((const char*) text) : std::string();
}

bool sIsWhitespace(const std::string& text)
{
    // Empty text counts as whitespace too, since the search then finds nothing and gives npos.
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::unique_ptr<SXMLNode> sConvert(xmlDocPtr document, xmlNodePtr node);

void sConvertChildren(xmlDocPtr document, xmlNodePtr first, SXMLNode& parent)
{
    // A null result means a node that is passed over, so addChild never gets null here and the
    // writers can dereference each parsed child unchecked.
    for (xmlNodePtr child = first; child != nullptr; child = child->next)
        if (std::unique_ptr<SXMLNode> converted = sConvert(document, child))
            parent.addChild(std::move(converted));
}

// Attribute text as it stands: a reference to a declared entity stays its text "&name;", never its replacement
// (which may grow without bound as entities refer to entities).
std::string sAttributeText(xmlAttrPtr attribute)
{
    std::string text;
    // The parser splits a value at its entity references: x&foo;y is the text "x", a reference
    // named "foo" and the text "y", joined here again as "x&foo;y". An attribute with no children
    // gives an empty string.
    for (xmlNodePtr child = attribute->children; child != nullptr; child = child->next)
        text += (child->type == XML_ENTITY_REF_NODE) ? "&" + sText(child->name) + ";" : sText(child->content);

    return text;
}

std::unique_ptr<SXMLNode> sConvertElement(xmlDocPtr document, xmlNodePtr node)
{
    auto element = std::make_unique<SXMLNode>(SXMLNode::kElement, sText(node->name));
    for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next)
        element->mAttributes.emplace_back(sText(attribute->name), sAttributeText(attribute));
    sConvertChildren(document, node->children, *element);
    // Decided after the children are converted, so dropped whitespace does not count: <a> </a>
    // becomes empty and is written as <a/>.
    element->mIsEmpty = element->mChildren.empty();

    return element;
}

std::unique_ptr<SXMLNode> sConvert(xmlDocPtr document, xmlNodePtr node)
{
    switch (node->type) {
        case XML_ELEMENT_NODE:
            return sConvertElement(document, node);
        case XML_TEXT_NODE: {
            std::string text = sText(node->content);
            // Text with at least one other character is kept whole, its leading and trailing
            // whitespace included.
            return sIsWhitespace(text) ? nullptr : std::make_unique<SXMLNode>(SXMLNode::kText, text);
        }
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE: {
            SXMLNode::EType type = (node->type == XML_CDATA_SECTION_NODE) ? SXMLNode::kCDATASection :
                    (node->type == XML_COMMENT_NODE) ? SXMLNode::kComment : SXMLNode::kProcessingInstruction;
            // Only a processing instruction has a name of its own; libxml2 gives a comment node a
            // fixed name, which must not reach the tree.
            auto converted = std::make_unique<SXMLNode>(type, (type == SXMLNode::kProcessingInstruction) ?
                    sText(node->name) : std::string());
            converted->mContent = sText(node->content);
            return converted;
        }
        case XML_ENTITY_REF_NODE:
            return std::make_unique<SXMLNode>(SXMLNode::kEntityReference, sText(node->name));
        case XML_DTD_NODE:
            // The document type would stand first under the name of the root element and hide it from lookups
            // by name; nothing reads it.
            return nullptr;
        default:
            return std::make_unique<SXMLNode>(SXMLNode::kOther, sText(node->name));
    }
}

bool sHoldsEntityReferences(const SXMLNode& node)
{
    if (node.mType == SXMLNode::kEntityReference)
        return true;
    for (const auto& child : node.mChildren)
        if (sHoldsEntityReferences(*child))
            return true;

    return false;
}

// The declaration as libxml2 writes it, internal subset and all.
std::string sDocumentTypeText(xmlDocPtr document, xmlDtdPtr documentType)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, document, (xmlNodePtr) documentType, 0, 0);
    // The buffer owns the characters, so they are copied before it is freed.
    std::string text = sText(xmlBufferContent(buffer));
    xmlBufferFree(buffer);

    return text;
}

void sAppendEscaped(const std::string& text, bool inAttribute, std::string& xml)
{
    // Going byte by byte does not harm UTF-8, as no byte of a multi-byte character equals one of
    // these. The text a<"b" becomes a&lt;&quot;b&quot; in an attribute and a&lt;"b" elsewhere.
    for (char c : text)
        switch (c) {
            case '&': xml += "&amp;"; break;
            case '<': xml += "&lt;"; break;
            case '>': xml += "&gt;"; break;
            case '"': xml += inAttribute ? "&quot;" : "\""; break;
            default: xml += c; break;
        }
}

void sWrite(const SXMLNode& node, std::string& xml);

void sWriteElement(const SXMLNode& node, std::string& xml)
{
    xml += "<" + node.mName;
    for (const auto& [key, value] : node.mAttributes) {
        xml += " " + key + "=\"";
        sAppendEscaped(value, true, xml);
        xml += "\"";
    }
    // Both are checked because mIsEmpty is not updated by addChild: a child added after parsing is
    // still written. With the flag unset and no children, the result is <a></a>.
    if (node.mIsEmpty && node.mChildren.empty()) {
        xml += "/>";

        return;
    }
    xml += ">";
    for (const auto& child : node.mChildren)
        sWrite(*child, xml);
    xml += "</" + node.mName + ">";
}

void sWrite(const SXMLNode& node, std::string& xml)
{
    switch (node.mType) {
        case SXMLNode::kDocument:
        case SXMLNode::kDocumentFragment:
            xml += node.mContent;
            for (const auto& child : node.mChildren)
                sWrite(*child, xml);
            break;
        case SXMLNode::kElement: sWriteElement(node, xml); break;
        case SXMLNode::kText: sAppendEscaped(node.mName, false, xml); break;
        case SXMLNode::kProcessingInstruction:
            xml += "<?" + node.mName + (node.mContent.empty() ? "" : " " + node.mContent) + "?>";
            break;
        case SXMLNode::kComment: xml += "<!--" + node.mContent + "-->"; break;
        case SXMLNode::kCDATASection: xml += "<![CDATA[" + node.mContent + "]]>"; break;
        case SXMLNode::kEntityReference: xml += "&" + node.mName + ";"; break;
        default: break;
    }
}

} // namespace

std::unique_ptr<SXMLNode> CXMLTree::parse(const uint8_t* bytes, size_t size)
{
    // The static runs the parser's global initialization once, before the first parse; the comma
    // expression only supplies a value to store.
    static const bool sInitialized = (xmlInitParser(), true);
    (void) sInitialized;
    // xmlReadMemory takes its size as an int, so a larger input is refused before the cast could
    // change its value.
    if (size > (size_t) std::numeric_limits<int>::max())
        return nullptr;

    // Neither XML_PARSE_NOENT (substitute entities) nor XML_PARSE_DTDLOAD (load the external subset).
    xmlDocPtr document = xmlReadMemory((const char*) bytes, (int) size, nullptr, nullptr,
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr)
        return nullptr;
    auto root = std::make_unique<SXMLNode>(SXMLNode::kDocument);
    sConvertChildren(document, document->children, *root);
    // The references would not parse again without the declarations they name.
    if ((document->intSubset != nullptr) && sHoldsEntityReferences(*root))
        root->mContent = sDocumentTypeText(document, document->intSubset);
    // The tree holds copies only, but the document type text is read from this document and must
    // be taken before it is freed.
    xmlFreeDoc(document);

    return root;
}

std::string CXMLTree::write(const SXMLNode& node)
{
    std::string xml;
    sWrite(node, xml);

    return xml;
}

} // namespace Host
