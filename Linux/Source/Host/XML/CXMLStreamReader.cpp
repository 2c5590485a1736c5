#include "CXMLStreamReader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Host {

namespace {

// The options of CXMLTree::parse.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
constexpr size_t kPieceSize = 64 * 1024;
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

// The parser's callbacks queue the nodes; the last one stays queued until the next arrives or the parse ends, since
// an element start may still turn out childless, a text may go on and a whitespace-only text is dropped when it
// ends. So the nodes given do not depend on the size of the pieces.
struct CXMLStreamReaderInternals {
    explicit CXMLStreamReaderInternals(CXMLStreamReader::ReadProc read) : read(std::move(read)) {}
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

    SEvent& push(CXMLStreamReader::EStep step, SXMLNode::EType type);
    // Ends the text being gathered, dropping it when it is whitespace only.
    void endText();
    void fail();
    bool create();
    void feed();
    // A node before a text still open waits too: the text may end whitespace only, and an element start before
    // it without children.
    bool hasReadyEvent() const { return (head + (isTextOpen ? 2 : 1) < used) || ((head < used) && isFinished); }

    CXMLStreamReader::ReadProc read;
    xmlParserCtxtPtr parser = nullptr;
    xmlSAXHandler handler{};
    // events[head, used) are queued; the slots keep their text buffers for reuse.
    std::vector<SEvent> events;
    size_t head = 0;
    size_t used = 0;
    // The elements open.
    unsigned depth = 0;
    bool isTextOpen = false;
    bool isCDATAOpen = false;
    bool isFinished = false;
    bool hasFailed = false;
    std::vector<uint8_t> buffer;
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
    if (used == events.size())
        events.emplace_back();
    SEvent& event = events[used++];
    event.mStep = step;
    event.mType = type;
    event.mName.clear();
    event.mIsEmptyElement = false;

    return event;
}

void CXMLStreamReaderInternals::endText()
{
    isCDATAOpen = false;
    if (!isTextOpen)
        return;
    isTextOpen = false;
    if (sIsWhitespace(events[used - 1].mName))
        used--;
}

void CXMLStreamReaderInternals::fail()
{
    hasFailed = true;
    isFinished = true;
    if (parser != nullptr)
        xmlStopParser(parser);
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
    // Its start still queued as the last node: it has no children.
    if (internals->used > internals->head) {
        SEvent& last = internals->events[internals->used - 1];
        if ((last.mStep == CXMLStreamReader::kNodeStart) && (last.mType == SXMLNode::kElement) &&
                !last.mIsEmptyElement) {
            last.mIsEmptyElement = true;
            return;
        }
    }
    internals->push(CXMLStreamReader::kElementEnd, SXMLNode::kOther);
}

void CXMLStreamReaderInternals::sCharacters(void* context, const xmlChar* characters, int length)
{
    CXMLStreamReaderInternals* internals = sGet(context);
    if (internals == nullptr)
        return;
    if (!internals->isTextOpen) {
        internals->push(CXMLStreamReader::kNodeStart, SXMLNode::kText);
        internals->isTextOpen = true;
    }
    std::string& text = internals->events[internals->used - 1].mName;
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

// The parser over the first bytes, from which it learns their encoding.
bool CXMLStreamReaderInternals::create()
{
    static const bool sInitialized = (xmlInitParser(), true);
    (void) sInitialized;
    // The document's own handlers keep its document type and entity declarations; ours take its content.
    xmlSAXVersion(&handler, 2);
    handler.startElementNs = sStartElement;
    handler.endElementNs = sEndElement;
    handler.characters = sCharacters;
    handler.ignorableWhitespace = sCharacters;
    handler.cdataBlock = sCDATABlock;
    handler.comment = sComment;
    handler.processingInstruction = sProcessingInstruction;
    handler.reference = sReference;
    buffer.resize(kPieceSize);
    size_t count = 0;
    while (count < 4) {
        long got = read(buffer.data() + count, 4 - count);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        count += (size_t) got;
    }
    parser = xmlCreatePushParserCtxt(&handler, nullptr, (const char*) buffer.data(), (int) count, nullptr);
    if (parser == nullptr)
        return false;
    xmlCtxtUseOptions(parser, kParseOptions);
    parser->_private = this;

    return true;
}

void CXMLStreamReaderInternals::feed()
{
    if ((parser == nullptr) && !create()) {
        fail();
        return;
    }
    long count = read(buffer.data(), buffer.size());
    if (count < 0) {
        fail();
        return;
    }
    // Taken nodes make room.
    for (size_t i = head; i < used; i++)
        std::swap(events[i - head], events[i]);
    used -= head;
    head = 0;
    int error = xmlParseChunk(parser, (const char*) buffer.data(), (int) count, count == 0);
    if (hasFailed)
        return;
    if ((error != 0) || (parser->wellFormed == 0)) {
        fail();
        return;
    }
    if (count == 0) {
        endText();
        isFinished = true;
    }
}

CXMLStreamReader::CXMLStreamReader(ReadProc read) :
        mInternals(std::make_unique<CXMLStreamReaderInternals>(std::move(read)))
{
}

CXMLStreamReader::~CXMLStreamReader() = default;

CXMLStreamReader::EStep CXMLStreamReader::next()
{
    CXMLStreamReaderInternals& internals = *mInternals;
    while (!internals.hasReadyEvent()) {
        if (internals.isFinished)
            return internals.hasFailed ? kError : kEnd;
        internals.feed();
    }
    const SEvent& event = internals.events[internals.head++];
    mType = event.mType;
    mName = event.mName;
    mIsEmptyElement = event.mIsEmptyElement;

    return event.mStep;
}

} // namespace Host
