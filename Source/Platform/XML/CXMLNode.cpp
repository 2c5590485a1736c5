/*
 * Gives value-like handles on nodes of a Host::SXMLNode tree, through which XML is parsed, built,
 * read, logged and written out. Each handle holds a shared pointer to the document's root and a
 * bare pointer to its own node, and makeHandle derives new handles from existing ones, so a tree
 * lives until its last handle goes. Text is UTF-8 inside the tree and CString outside, converted
 * at the boundary by sUTF8 and sString. Property lists are not interpreted here: sFeed walks a
 * subtree in document order into a CPropertyListXMLConverter, which builds the dictionary or
 * array.
 */
#include "CXMLNode.h"

#include "Assertions.h"
#include "CArray.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CFile.h"
#include "CFileReader.h"
#include "CLogServices.h"
#include "CNumber.h"
#include "CPropertyListXMLConverter.h"
#include "CURLObject.h"
#include "CURLCFImplementation.h"
#include "CXMLTree.h"

#include <cstdlib>
#include <memory>
#include <string>

// Either both pointers are set or both are null: the factories and makeHandle keep this, and the
// methods test only mNode. mNode is not owned; it stays valid because it lies within the tree that
// mRoot keeps alive.
struct CXMLNodeInternals {
    // The document, shared by every handle into it; null for an empty handle.
    std::shared_ptr<Host::SXMLNode> mRoot;
    // This node, which is also its subtree.
    Host::SXMLNode* mNode = nullptr;
};

namespace {

std::string sUTF8(const CString& string)
{
    return string.getCString(CString::kEncodingUTF8).getBytes();
}

CString sString(const std::string& utf8)
{
    return CString(utf8.data(), (SInt32) utf8.size(), CString::kEncodingUTF8);
}

// The attribute value as text: numbers and booleans as they are written in XML.
std::string sAttributeText(const CDictionaryX& attributes, const CString& key)
{
    switch (attributes.getValueType(key)) {
        case CDictionaryImplementation::kValueTypeString:
            return sUTF8(attributes.getString(key, CString()));
        case CDictionaryImplementation::kValueTypeBool:
            return attributes.getBool(key, false) ? "true" : "false";
        case CDictionaryImplementation::kValueTypeNumber: {
            CNumber number = attributes.getNumber(key, CNumber::getZero());
            UInt8 byteSize;
            // std::to_string writes a double with six decimals, so 0.5 becomes 0.500000; integer
            // types go the SInt64 way and have no decimal point.
            return number.isFloatType(byteSize) ? std::to_string(number.getFloat64()) :
                    std::to_string(number.getSInt64());
        }
        default:
            return std::string();
    }
}

// The subtree in document order, as the property-list converter reads nodes.
void sFeed(const Host::SXMLNode& node, CPropertyListXMLConverter& converter)
{
    converter.beginNode((UInt32) node.mType, node.mName);
    for (const auto& child : node.mChildren)
        sFeed(*child, converter);
    // Ends the node after its children are fed, so the converter sees properly nested pairs and
    // can tell which node a child belongs to.
    converter.endNode();
}

} // namespace

CXMLNode::CXMLNode() : mInternals(new CXMLNodeInternals)
{
}

CXMLNode::CXMLNode(CXMLNodeInternals* internals) : mInternals(internals)
{
}

CXMLNode::CXMLNode(const CXMLNode& other) : mInternals(new CXMLNodeInternals(*other.mInternals))
{
}

CXMLNode::~CXMLNode()
{
    delete mInternals;
}

// Overwrites this handle's own internals, so no two handles share one struct and each destructor
// deletes its own. Letting go of the old mRoot frees the former document when this was its last
// handle.
CXMLNode& CXMLNode::operator=(const CXMLNode& other)
{
    *mInternals = *other.mInternals;

    return *this;
}

// The node must belong to this handle's document, since the new handle keeps only that document
// alive. It is passed as void* because the header does not declare Host::SXMLNode.
CXMLNode CXMLNode::makeHandle(void* node) const
{
    return CXMLNode(new CXMLNodeInternals{mInternals->mRoot, static_cast<Host::SXMLNode*>(node)});
}

// MARK: Documents

CXMLNode CXMLNode::createDocument()
{
    auto root = std::make_shared<Host::SXMLNode>(Host::SXMLNode::kDocument);

    return CXMLNode(new CXMLNodeInternals{root, root.get()});
}

CXMLNode CXMLNode::createFromData(const CData& bytes)
{
    // parse gives a null root for unparsable bytes; root.get() is then null as well, and the
    // result is an ordinary empty handle.
    std::shared_ptr<Host::SXMLNode> root =
            Host::CXMLTree::parse(static_cast<const uint8_t*>(bytes.getBytePtr()), bytes.getSize());

    return CXMLNode(new CXMLNodeInternals{root, root.get()});
}

CXMLNode CXMLNode::createFromURL(const CURLCFImplementation& url)
{
    const Host::CURLObject* cfURL = url.getCFURLRef();
    if ((cfURL == nullptr) || !cfURL->isFileURL())
        return CXMLNode();

    SError error = kNoError;
    CData bytes = CFileReader::readFileData(CFile(CFilesystemPath(url.getFilesystemPath())), error);

    return (error == kNoError) ? createFromData(bytes) : CXMLNode();
}

// MARK: Reading

UInt32 CXMLNode::getNodeType() const
{
    // The cast relies on Host::SXMLNode numbering its types as the kType constants do, since the
    // result is compared with those constants.
    return (mInternals->mNode != nullptr) ? (UInt32) mInternals->mNode->mType : kTypeNone;
}

CString CXMLNode::getName() const
{
    return (mInternals->mNode != nullptr) ? sString(mInternals->mNode->mName) : CString();
}

UInt32 CXMLNode::getChildCount() const
{
    return (mInternals->mNode != nullptr) ? (UInt32) mInternals->mNode->mChildren.size() : 0;
}

CXMLNode CXMLNode::getChildAtIndex(UInt32 index) const
{
    AssertNotNil(mInternals->mNode);
    AssertFailUnless(index < getChildCount());

    return makeHandle(mInternals->mNode->mChildren[index].get());
}

CXMLNode CXMLNode::findChild(const CString& name) const
{
    for (UInt32 i = 0; i < getChildCount(); i++) {
        CXMLNode child = getChildAtIndex(i);
        if (child.getName().equals(name, CString::kCompareNonliteral | CString::kCompareLocalized))
            return child;
    }

    return CXMLNode();
}

CDictionaryX CXMLNode::getElementNodeAttributes() const
{
    AssertNotNil(mInternals->mNode);
    AssertFailUnless(mInternals->mNode->mType == Host::SXMLNode::kElement);

    CDictionaryX attributes;
    for (const auto& [key, value] : mInternals->mNode->mAttributes)
        attributes.setString(sString(key), sString(value));

    return attributes;
}

CString CXMLNode::getTextNodeText() const
{
    AssertNotNil(mInternals->mNode);
    AssertFailUnless(mInternals->mNode->mType == Host::SXMLNode::kText);

    return sString(mInternals->mNode->mName);
}

CString CXMLNode::getElementText() const
{
    // Joins the text children with the characters of decimal references; other children add
    // nothing, and child elements are not entered. An empty handle has no children, so it gives
    // empty text without reaching mNode.
    std::string text;
    for (UInt32 i = 0; i < getChildCount(); i++) {
        const Host::SXMLNode& child = *mInternals->mNode->mChildren[i];
        if (child.mType == Host::SXMLNode::kText)
            text += child.mName;
        else if ((child.mType == Host::SXMLNode::kEntityReference) && (child.mName.size() > 1) &&
                (child.mName[0] == '#') && (child.mName.find_first_not_of("0123456789", 1) == std::string::npos)) {
            // The check above lets through a "#" followed by digits alone, so "#8217" is read from
            // its second character as 8217. That number is the code point, and its four bytes are
            // one UTF-32 character in native byte order.
            UInt32 code = (UInt32) std::strtoul(child.mName.c_str() + 1, nullptr, 10);
            text += sUTF8(CString((const char*) &code, 4, CString::kEncodingUTF32Native));
        }
    }

    return sString(text);
}

CData CXMLNode::getXMLData() const
{
    if (mInternals->mNode == nullptr)
        return CData();
    std::string xml = Host::CXMLTree::write(*mInternals->mNode);

    return CData(xml.data(), (UInt32) xml.size());
}

// MARK: Building

CXMLNode CXMLNode::addElementChild(const CString& name, const CDictionaryX& attributes,
        const CArrayX& attributeOrder, bool isEmpty)
{
    AssertNotNil(mInternals->mNode);

    auto element = std::make_unique<Host::SXMLNode>(Host::SXMLNode::kElement, sUTF8(name));
    TArray<CString> keys = attributes.getKeys();
    // First pass: the keys listed in attributeOrder, in that order; listed keys that the
    // attributes lack are skipped. With attributes a, b and c and the order c, x, the element gets
    // c here, then a and b below as getKeys orders them.
    for (UInt32 i = 0; i < attributeOrder.getCount(); i++) {
        CString key = attributeOrder.getStringAtIndex(i);
        if (attributes.containsKey(key))
            element->mAttributes.emplace_back(sUTF8(key), sAttributeText(attributes, key));
    }
    // Second pass: what the first one did not write. Keys are compared in UTF-8, the form in which
    // the element stores them.
    for (UInt32 i = 0; i < keys.getCount(); i++) {
        std::string key = sUTF8(keys[i]);
        bool isWritten = false;
        for (const auto& attribute : element->mAttributes)
            isWritten = isWritten || (attribute.first == key);
        if (!isWritten)
            element->mAttributes.emplace_back(key, sAttributeText(attributes, keys[i]));
    }
    element->mIsEmpty = isEmpty;

    return makeHandle(mInternals->mNode->addChild(std::move(element)));
}

CXMLNode CXMLNode::addTextChild(const CString& text)
{
    AssertNotNil(mInternals->mNode);

    return makeHandle(mInternals->mNode->addChild(
            std::make_unique<Host::SXMLNode>(Host::SXMLNode::kText, sUTF8(text))));
}

// MARK: Logging

void CXMLNode::logDescription(const CString& prefix) const
{
    CString name = getName();
    switch (getNodeType()) {
        case kTypeDocument:
            CLogServices::logMessage(prefix + CString("document (") + name + CString(")"));
            break;
        case kTypeElement:
            CLogServices::logMessage(prefix + CString("element (") + name + CString(")"));
            // Attribute values of our documents are all texts.
            for (const auto& [key, value] : mInternals->mNode->mAttributes)
                CLogServices::logMessage(prefix + CString("  ") + sString(key) + CString(": (string)") +
                        sString(value));
            break;
        case kTypeProcessingInstruction:
            CLogServices::logMessage(prefix + CString("processing instruction (") + name + CString(")"));
            break;
        case kTypeText:
            CLogServices::logMessage(prefix + CString("text (") + name + CString(", ") + getTextNodeText() +
                    CString(")"));
            break;
        default:
            CLogServices::logMessage(CString("CXMLNode logDescription() unhandled type: ") +
                    CString((SInt32) getNodeType()));
            break;
    }
}

UInt32 CXMLNode::logTree(const CString& prefix, bool alsoGrandchildren) const
{
    // Logs the children and, if asked, one more level indented by two spaces, never deeper; the
    // result counts the direct children only.
    UInt32 count = getChildCount();
    for (UInt32 i = 0; i < count; i++) {
        CXMLNode child = getChildAtIndex(i);
        child.logDescription(prefix);
        if (alsoGrandchildren)
            for (UInt32 j = 0; j < child.getChildCount(); j++)
                child.getChildAtIndex(j).logDescription(prefix + CString("  "));
    }

    return count;
}

// MARK: Property lists

CDictionaryX CXMLNode::parsePropertyListDictionary(const CData& xml)
{
    // Each step can fail by giving an empty handle, whose type is kTypeNone, so one type
    // comparison catches both a missing node and a node of the wrong kind. Only the first child of
    // a given name is looked at.
    CXMLNode document = createFromData(xml);
    if (document.getNodeType() != kTypeDocument)
        return CDictionaryX();
    CXMLNode plist = document.findChild(CString("plist"));
    if (plist.getNodeType() != kTypeElement)
        return CDictionaryX();
    CXMLNode dict = plist.findChild(CString("dict"));
    if (dict.getNodeType() != kTypeElement)
        return CDictionaryX();

    return dict.convertDictNodeToDict();
}

CDictionaryX CXMLNode::convertDictNodeToDict() const
{
    CPropertyListXMLConverter converter(CPropertyListXMLConverter::kRootDictionary);
    if (mInternals->mNode != nullptr)
        sFeed(*mInternals->mNode, converter);

    return converter.getDictionary();
}

CArrayX CXMLNode::convertArrayNodeToArray() const
{
    CPropertyListXMLConverter converter(CPropertyListXMLConverter::kRootArray);
    if (mInternals->mNode != nullptr)
        sFeed(*mInternals->mNode, converter);

    return converter.getArray();
}

// MARK: URL text

CString CXMLNode::encodeURLText(const CString& text)
{
    // ";" and "@" would end a path in the library file's locations.
    return sString(Host::CURLObject::createStringByAddingPercentEscapes(sUTF8(text), ";@"));
}

CString CXMLNode::decodeURLText(const CString& text)
{
    // Undoes by hand the escapes of the two characters that encodeURLText adds to the escaped set,
    // as in "a%3Bb" to "a;b"; the match here is on a capital B.
    CString replaced = text.replacingSubStrings(CString("%3B"), CString(";"))
            .replacingSubStrings(CString("%40"), CString("@"));

    return sString(Host::CURLObject::createStringByReplacingPercentEscapes(sUTF8(replaced)));
}
