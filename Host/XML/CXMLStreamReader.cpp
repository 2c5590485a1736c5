#include "CXMLStreamReader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>

#include <algorithm>
#include <string>

namespace Host {

namespace {

// The options of CXMLTree::parse.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
// The longest text node the tree takes without XML_PARSE_HUGE.
constexpr size_t kMaximumTextLength = XML_MAX_TEXT_LENGTH;

bool sIsWhitespace(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c == ' ') || (c == '\t') || (c == '\r') || (c == '\n');
    });
}

struct SEvent {
    CXMLStreamReader::EStep mStep;
    SXMLNode::EType mType;
    std::string mName;
    bool mIsEmptyElement;
};

} // namespace

// The parser's callbacks hand on each node once the next begins or the parse ends: till then an element start may
// still turn out childless, a text may go on and a whitespace-only text is dropped when it ends. So the nodes given
// do not depend on the size of the pieces.
struct CXMLStreamReaderInternals {
    CXMLStreamReaderInternals(const CXMLStreamReader::ReadProc& read, const CXMLStreamReader::NodeProc& node) :
        read(read), node(node) {}
    ~CXMLStreamReaderInternals();

    static CXMLStreamReaderInternals* sGet(void* context);
    static void sStartElement(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*, int,
            const xmlChar**, int, int, const xmlChar**);
    static void sEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*);
    static void sCharacters(void* context, const xmlChar* characters, int length);
    static void sCDATABlock(void* context, const xmlChar*, int);
    static void sComment(void* context, const xmlChar*);
    static void sProcessingInstruction(void* context, const xmlChar* target, const xmlChar*);
    static void sReference(void* context, const xmlChar* name);

    static int sRead(void* context, char* buffer, int size);

    SEvent& push(CXMLStreamReader::EStep step, SXMLNode::EType type);
    // Ends the text being gathered, dropping it when it is whitespace only.
    void endText();
    void handOn();
    void fail();
    CXMLStreamReader::EStep parse();

    const CXMLStreamReader::ReadProc& read;
    const CXMLStreamReader::NodeProc& node;
    xmlParserCtxtPtr parser = nullptr;
    // The node waiting to be handed on, and the text being gathered after it; their buffers are used again.
    SEvent pending{};
    bool hasPending = false;
    std::string text;
    // The elements open.
    unsigned depth = 0;
    bool isTextOpen = false;
    bool isCDATAOpen = false;
    bool hasFailed = false;
};

CXMLStreamReaderInternals::~CXMLStreamReaderInternals()
{
    if (parser == nullptr)
        return;
    if (parser->myDoc != nullptr)
        xmlFreeDoc(parser->myDoc);
    xmlFreeParserCtxt(parser);
}

// Null for calls that build no node of the document: the content of a declared entity is parsed again, at each
// reference, in a parser context of its own (the tree keeps only the reference), and comments and instructions of
// the internal subset belong to the document type.
CXMLStreamReaderInternals* CXMLStreamReaderInternals::sGet(void* context)
{
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    auto* internals = static_cast<CXMLStreamReaderInternals*>(parser->_private);

    return ((internals != nullptr) && (internals->parser == parser) && (parser->inSubset == 0)) ?
            internals : nullptr;
}

SEvent& CXMLStreamReaderInternals::push(CXMLStreamReader::EStep step, SXMLNode::EType type)
{
    isCDATAOpen = false;
    handOn();
    hasPending = true;
    pending.mStep = step;
    pending.mType = type;
    pending.mName.clear();
    pending.mIsEmptyElement = false;

    return pending;
}

void CXMLStreamReaderInternals::endText()
{
    if (!isTextOpen)
        return;
    isTextOpen = false;
    if (!sIsWhitespace(text))
        std::swap(push(CXMLStreamReader::kNodeStart, SXMLNode::kText).mName, text);
}

void CXMLStreamReaderInternals::handOn()
{
    if (hasPending)
        node(pending.mStep, pending.mType, pending.mName, pending.mIsEmptyElement);
    hasPending = false;
}

void CXMLStreamReaderInternals::fail()
{
    hasFailed = true;
    xmlStopParser(parser);
}

// The parser looks ahead within what one read gives: the caller's pieces are gathered until the buffer is full.
int CXMLStreamReaderInternals::sRead(void* context, char* buffer, int size)
{
    auto* internals = static_cast<CXMLStreamReaderInternals*>(context);
    int filled = 0;
    while (filled < size) {
        long count = internals->read((uint8_t*) buffer + filled, (size_t) (size - filled));
        if (count < 0) {
            internals->hasFailed = true;
            return -1;
        }
        if (count == 0)
            break;
        filled += (int) count;
    }

    return filled;
}

void CXMLStreamReaderInternals::sStartElement(void* context, const xmlChar* localName, const xmlChar*,
        const xmlChar*, int, const xmlChar**, int, int, const xmlChar**)
{
    CXMLStreamReaderInternals* internals = sGet(context);
    if (internals == nullptr)
        return;
    // The tree refuses elements nested deeper than the parser's limit, as it stands without XML_PARSE_HUGE.
    if (internals->depth > xmlParserMaxDepth) {
        internals->fail();
        return;
    }
    internals->depth++;
    internals->endText();
    internals->push(CXMLStreamReader::kNodeStart, SXMLNode::kElement).mName = (const char*) localName;
}

void CXMLStreamReaderInternals::sEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    CXMLStreamReaderInternals* internals = sGet(context);
    if (internals == nullptr)
        return;
    internals->depth--;
    internals->endText();
    // Its start still waiting: it has no children.
    SEvent& last = internals->pending;
    if (internals->hasPending && (last.mStep == CXMLStreamReader::kNodeStart) &&
            (last.mType == SXMLNode::kElement) && !last.mIsEmptyElement) {
        last.mIsEmptyElement = true;
        return;
    }
    internals->push(CXMLStreamReader::kElementEnd, SXMLNode::kOther);
}

void CXMLStreamReaderInternals::sCharacters(void* context, const xmlChar* characters, int length)
{
    CXMLStreamReaderInternals* internals = sGet(context);
    if (internals == nullptr)
        return;
    if (!internals->isTextOpen) {
        internals->isTextOpen = true;
        internals->isCDATAOpen = false;
        internals->text.clear();
    }
    std::string& text = internals->text;
    if (text.size() + (size_t) length > kMaximumTextLength) {
        internals->fail();
        return;
    }
    text.append((const char*) characters, (size_t) length);
}

void CXMLStreamReaderInternals::sCDATABlock(void* context, const xmlChar*, int)
{
    CXMLStreamReaderInternals* internals = sGet(context);
    if ((internals == nullptr) || internals->isCDATAOpen)
        return;
    internals->endText();
    internals->push(CXMLStreamReader::kNodeStart, SXMLNode::kCDATASection);
    internals->isCDATAOpen = true;
}

void CXMLStreamReaderInternals::sComment(void* context, const xmlChar*)
{
    if (CXMLStreamReaderInternals* internals = sGet(context)) {
        internals->endText();
        internals->push(CXMLStreamReader::kNodeStart, SXMLNode::kComment);
    }
}

void CXMLStreamReaderInternals::sProcessingInstruction(void* context, const xmlChar* target, const xmlChar*)
{
    if (CXMLStreamReaderInternals* internals = sGet(context)) {
        internals->endText();
        internals->push(CXMLStreamReader::kNodeStart, SXMLNode::kProcessingInstruction).mName =
                (const char*) target;
    }
}

void CXMLStreamReaderInternals::sReference(void* context, const xmlChar* name)
{
    if (CXMLStreamReaderInternals* internals = sGet(context)) {
        internals->endText();
        internals->push(CXMLStreamReader::kNodeStart, SXMLNode::kEntityReference).mName = (const char*) name;
    }
}

CXMLStreamReader::EStep CXMLStreamReaderInternals::parse()
{
    static const bool sInitialized = (xmlInitParser(), true);
    (void) sInitialized;
    // The document's own handlers keep its document type and entity declarations; ours take its content.
    xmlSAXHandler handler;
    xmlSAXVersion(&handler, 2);
    handler.startElementNs = sStartElement;
    handler.endElementNs = sEndElement;
    handler.characters = sCharacters;
    handler.ignorableWhitespace = sCharacters;
    handler.cdataBlock = sCDATABlock;
    handler.comment = sComment;
    handler.processingInstruction = sProcessingInstruction;
    handler.reference = sReference;
    // No user data: the callbacks are given the parser context, which tells the document's own from an entity's.
    parser = xmlCreateIOParserCtxt(&handler, nullptr, sRead, nullptr, this, XML_CHAR_ENCODING_NONE);
    if (parser == nullptr)
        return CXMLStreamReader::kError;
    xmlCtxtUseOptions(parser, kParseOptions);
    parser->_private = this;
    int result = xmlParseDocument(parser);
    endText();
    handOn();

    return ((result == 0) && (parser->wellFormed != 0) && !hasFailed) ? CXMLStreamReader::kEnd :
            CXMLStreamReader::kError;
}

CXMLStreamReader::EStep CXMLStreamReader::walk(const ReadProc& read, const NodeProc& node)
{
    return CXMLStreamReaderInternals(read, node).parse();
}

} // namespace Host
