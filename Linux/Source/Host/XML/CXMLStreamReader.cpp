#include "CXMLStreamReader.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

namespace Host {

namespace {

bool sIsWhitespace(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::string_view sText(const xmlChar* text)
{
    return (text != nullptr) ? std::string_view((const char*) text) : std::string_view();
}

} // namespace

CXMLStreamReader::CXMLStreamReader(ReadProc read) : mRead(std::move(read))
{
    static const bool sInitialized = (xmlInitParser(), true);
    (void) sInitialized;
    // The options of CXMLTree::parse.
    mReader = xmlReaderForIO(sRead, nullptr, this, nullptr, nullptr,
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

CXMLStreamReader::~CXMLStreamReader()
{
    if (mReader != nullptr)
        xmlFreeTextReader((xmlTextReaderPtr) mReader);
}

int CXMLStreamReader::sRead(void* context, char* buffer, int size)
{
    auto* reader = static_cast<CXMLStreamReader*>(context);
    long count = reader->mRead((uint8_t*) buffer, (size_t) size);
    if (count < 0)
        reader->mHasFailed = true;

    return (int) count;
}

CXMLStreamReader::EStep CXMLStreamReader::next()
{
    if (mReader == nullptr)
        return kError;
    auto* reader = (xmlTextReaderPtr) mReader;
    for (;;) {
        int result = xmlTextReaderRead(reader);
        if ((result < 0) || mHasFailed)
            return kError;
        if (result == 0)
            return kEnd;
        mIsEmptyElement = false;
        switch (xmlTextReaderNodeType(reader)) {
            case XML_READER_TYPE_ELEMENT:
                mType = SXMLNode::kElement;
                mName = sText(xmlTextReaderConstLocalName(reader));
                mIsEmptyElement = xmlTextReaderIsEmptyElement(reader) == 1;
                return kNodeStart;
            case XML_READER_TYPE_END_ELEMENT:
                return kElementEnd;
            case XML_READER_TYPE_TEXT:
                mName = sText(xmlTextReaderConstValue(reader));
                if (sIsWhitespace(mName))
                    continue;
                mType = SXMLNode::kText;
                return kNodeStart;
            case XML_READER_TYPE_CDATA:
            case XML_READER_TYPE_COMMENT:
                mType = (xmlTextReaderNodeType(reader) == XML_READER_TYPE_CDATA) ? SXMLNode::kCDATASection :
                        SXMLNode::kComment;
                mName = std::string_view();
                return kNodeStart;
            case XML_READER_TYPE_PROCESSING_INSTRUCTION:
                mType = SXMLNode::kProcessingInstruction;
                mName = sText(xmlTextReaderConstLocalName(reader));
                return kNodeStart;
            case XML_READER_TYPE_ENTITY_REFERENCE:
                mType = SXMLNode::kEntityReference;
                mName = sText(xmlTextReaderConstLocalName(reader));
                return kNodeStart;
            case XML_READER_TYPE_WHITESPACE:
            case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            case XML_READER_TYPE_DOCUMENT_TYPE:
            case XML_READER_TYPE_XML_DECLARATION:
                continue;
            default:
                mType = SXMLNode::kOther;
                mName = sText(xmlTextReaderConstLocalName(reader));
                return kNodeStart;
        }
    }
}

} // namespace Host
