// The XML property-list form, through libxml2.

#include "CPropertyList.h"

#include "CPropertyListArray.h"
#include "CPropertyListDictionary.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace Host {

namespace {

// Seconds from 1 January 1970 to 1 January 2001.
constexpr int64_t kAbsoluteTimeEpoch = 978307200;

// MARK: Dates

// Days since 1 January 1970 of a proleptic Gregorian date.
int64_t sGetDaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Years are counted from March, so that a leap day is the last day of its year; January and
    // February belong to the year before.
    year -= (month <= 2) ? 1 : 0;
    // Rounds down for negative years too, where plain division would round toward zero: year -1
    // gives -400 / 400 = era -1, which leaves yearOfEra 399.
    int64_t era = ((year >= 0) ? year : year - 399) / 400;
    int64_t yearOfEra = year - era * 400;
    // Months count from March = 0 to February = 11, and (153 * m + 2) / 5 is the number of days
    // before month m: April (1) gives 155 / 5 = 31, January (10) gives 1532 / 5 = 306.
    int64_t dayOfYear = (153 * (month + ((month > 2) ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;

    // An era of 400 years has 146097 days, and 719468 days lie between 1 March of year 0 and 1
    // January 1970. That date itself has era 4, yearOfEra 369 and dayOfEra 135080: 584388 + 135080
    // - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of sGetDaysFromCivil, by the same eras and years from March. The result is always a
// real date, which sParseDate uses to find days that do not exist.
void sGetCivilFromDays(int64_t days, int64_t& year, int64_t& month, int64_t& day)
{
    days += 719468;
    int64_t era = ((days >= 0) ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365, so that the last day of a leap year does not
    // spill into the next. For the last day of an era: (146096 - 100 + 4 - 1) / 365 = 145999 / 365
    // = 399.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Turns the month formula around: day 306 gives 1532 / 153 = 10, which is January, and 306 -
    // 306 + 1 makes it the first.
    int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = (monthIndex < 10) ? monthIndex + 3 : monthIndex - 9;
    year = yearOfEra + era * 400 + ((month <= 2) ? 1 : 0);
}

// The form 2001-01-01T00:00:00Z; false for anything else.
bool sParseDate(std::string_view text, double& absoluteTime)
{
    // A '0' stands for any digit; every other character must match as it is and ends a field. The
    // final Z moves fieldIndex to 6, past the array, but no digit follows it.
    static const char sPattern[] = "0000-00-00T00:00:00Z";
    if (text.size() != sizeof(sPattern) - 1)
        return false;
    int64_t fields[6] = {};
    int fieldIndex = 0;
    for (size_t i = 0; i < text.size(); i++) {
        if (sPattern[i] != '0') {
            if (text[i] != sPattern[i])
                return false;
            fieldIndex++;
        } else if ((text[i] >= '0') && (text[i] <= '9'))
            fields[fieldIndex] = fields[fieldIndex] * 10 + (text[i] - '0');
        else
            return false;
    }
    auto [year, month, day, hour, minute, second] = fields;
    int64_t days = sGetDaysFromCivil(year, month, day);
    // The day arithmetic takes any month and day and carries the excess over, so a date is real
    // only if it comes back unchanged: 2001-02-30 comes back as 2001-03-02 and is refused, as are
    // months 00 and 13.
    int64_t checkYear, checkMonth, checkDay;
    sGetCivilFromDays(days, checkYear, checkMonth, checkDay);
    // The time has no such round trip and is checked by range, so hour 24 and a leap second (60)
    // are refused.
    if ((checkYear != year) || (checkMonth != month) || (checkDay != day) || (hour > 23) || (minute > 59) ||
            (second > 59))
        return false;
    absoluteTime = (double) (days * 86400 + hour * 3600 + minute * 60 + second - kAbsoluteTimeEpoch);

    return true;
}

// Whole seconds (cut toward the past), as the form holds no fraction; false outside the years 0 to 9999.
bool sFormatDate(double absoluteTime, std::string& text)
{
    // Floor, not a cast, which would round times before 2001 toward the future: -0.5 becomes -1
    // and is written as 2000-12-31T23:59:59Z.
    double seconds = std::floor(absoluteTime) + (double) kAbsoluteTimeEpoch;
    // Keeps the cast below within an int64_t. Written as a negated "less than" so that NaN, for
    // which each comparison is false, fails here too.
    if (!(std::fabs(seconds) < 1e13))
        return false;
    int64_t unixTime = (int64_t) seconds;
    // Rounds down before 1970 as well, so that secondOfDay stays within 0 to 86399: for -1 the day
    // is -(86400 / 86400) = -1 and the second -1 + 86400 = 86399.
    int64_t days = (unixTime >= 0) ? unixTime / 86400 : -((-unixTime + 86399) / 86400);
    int64_t secondOfDay = unixTime - days * 86400;
    int64_t year, month, day;
    sGetCivilFromDays(days, year, month, day);
    // Other years do not fit the four digits that sParseDate expects.
    if ((year < 0) || (year > 9999))
        return false;

    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02dT%02d:%02d:%02dZ", (int) year, (int) month, (int) day,
            (int) (secondOfDay / 3600), (int) (secondOfDay / 60 % 60), (int) (secondOfDay % 60));
    text = buffer;

    return true;
}

// MARK: Numbers and data

std::string_view sTrimmed(std::string_view text)
{
    // The four characters that XML counts as white space.
    static const char sBlanks[] = " \t\r\n";
    size_t start = text.find_first_not_of(sBlanks);
    if (start == std::string_view::npos)
        return {};

    return text.substr(start, text.find_last_not_of(sBlanks) - start + 1);
}

// Decimal or 0x-hexadecimal, optionally signed; from -2^63 to 2^64 - 1 (values from 2^63 up keep their 64 bits).
bool sParseInteger(std::string_view text, int64_t& value)
{
    text = sTrimmed(text);
    bool isNegative = !text.empty() && (text[0] == '-');
    // The sign is taken off here since from_chars accepts no plus, and no minus for an unsigned
    // type. A second sign, as in "--5" or "0x-5", therefore fails.
    if (!text.empty() && ((text[0] == '-') || (text[0] == '+')))
        text.remove_prefix(1);
    int base = 10;
    // Needs at least one character after the prefix; "0x" alone stays decimal and fails at the x.
    if ((text.size() > 2) && (text[0] == '0') && ((text[1] == 'x') || (text[1] == 'X'))) {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t magnitude;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // magnitude has no value unless from_chars succeeded, so it is looked at last. The end must be
    // reached, or "12a" would pass as 12; a magnitude of exactly 2^63 is allowed with a minus only
    // because -2^63 fits.
    if (text.empty() || (error != std::errc()) || (end != text.data() + text.size()) ||
            (isNegative && (magnitude > (1ULL << 63))))
        return false;
    // Negated while unsigned, where wrapping is defined: for -2^63, 0 - 2^63 is 2^63 again, and
    // the cast makes it the lowest int64_t. Negating the signed value would overflow.
    value = (int64_t) (isNegative ? (0 - magnitude) : magnitude);

    return true;
}

// Decimal or exponent form, "nan", "inf" and "infinity" in any case, optionally signed.
bool sParseReal(std::string_view text, double& value)
{
    text = sTrimmed(text);
    // from_chars takes a minus but no plus, so the plus is dropped here. It stays before a minus,
    // as otherwise "+-1" would read as -1.
    if ((text.size() > 1) && (text[0] == '+') && (text[1] != '-'))
        text.remove_prefix(1);
    // Does not depend on the locale, so the decimal separator is always a point. A number too
    // large for a double, such as 1e999, is an error and not infinity.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);

    return !text.empty() && (error == std::errc()) && (end == text.data() + text.size());
}

std::string sFormatReal(double value)
{
    // Spelled out here since to_chars has its own words for these values; sParseReal reads all
    // three, "+infinity" after dropping its plus.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return (value < 0) ? "-infinity" : "+infinity";

    // The shortest text that reads back as the same double.
    char buffer[64];
    // The error needs no check: the shortest form of a double takes far fewer than 64 characters.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);

    return std::string(buffer, end);
}

// The six bits a character stands for, or -1 outside the alphabet. '=' gives -1 too, so the
// decoder must handle padding before it asks.
int sGetBase64Value(char character)
{
    if ((character >= 'A') && (character <= 'Z'))   return character - 'A';
    if ((character >= 'a') && (character <= 'z'))   return character - 'a' + 26;
    if ((character >= '0') && (character <= '9'))   return character - '0' + 52;
    if (character == '+')                           return 62;
    if (character == '/')                           return 63;

    return -1;
}

// Blanks anywhere are skipped; padding only at the end.
bool sDecodeBase64(std::string_view text, std::vector<uint8_t>& bytes)
{
    // The accumulator holds the bits not yet written out, bitCount of them. For "TQ==", T (19) and
    // Q (16) make 19 * 64 + 16 = 1232 in 12 bits; the upper 8 give the byte 77, and the 4 left
    // over are dropped at the end.
    uint32_t accumulator = 0, bitCount = 0, paddingCount = 0;
    for (char character : text) {
        if ((character == ' ') || (character == '\t') || (character == '\r') || (character == '\n'))
            continue;
        if (character == '=') {
            paddingCount++;
            continue;
        }
        int value = sGetBase64Value(character);
        // Once padding has begun, only blanks and more padding may follow.
        if ((value < 0) || (paddingCount > 0))
            return false;
        accumulator = (accumulator << 6) | (uint32_t) value;
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.push_back((uint8_t) (accumulator >> bitCount));
            // Drops the bits just written, so that the accumulator never grows past 12 bits.
            accumulator &= (1u << bitCount) - 1;
        }
    }

    // Padding is not required: "TQ" decodes to the same byte as "TQ==".
    return paddingCount <= 2;
}

// MARK: Reading

const CText* sCreateText(const std::string& utf8)
{
    // The caller owns the text and releases it; the callers take null as a failed read.
    return CText::createWithBytes(utf8.data(), utf8.size(), kTextEncodingUTF8);
}

bool sIsNamed(const xmlNode* node, const char* name)
{
    // The case must match, so <Array> is not an array.
    return std::strcmp((const char*) node->name, name) == 0;
}

// Comments, processing instructions and blank text are skipped; other text, and entity references, are not.
bool sIsSkippable(const xmlNode* node)
{
    if ((node->type == XML_COMMENT_NODE) || (node->type == XML_PI_NODE))
        return true;

    // An entity reference is neither kind and so is not skippable: it stops sGetNextElement and
    // fails the container around it.
    return ((node->type == XML_TEXT_NODE) || (node->type == XML_CDATA_SECTION_NODE)) &&
            sTrimmed((const char*) node->content).empty();
}

// The text of an element that holds only text; false when it holds anything else.
bool sGetText(const xmlNode* element, std::string& text)
{
    // Callers may pass the same string again, as sCreateDictionary does for each key.
    text.clear();
    // CDATA sections and comments split the text into several nodes, which are joined: "ab<!-- x
    // -->cd" gives "abcd". An element without children succeeds with empty text.
    for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
        if ((child->type == XML_TEXT_NODE) || (child->type == XML_CDATA_SECTION_NODE))
            text += (const char*) child->content;
        else if ((child->type != XML_COMMENT_NODE) && (child->type != XML_PI_NODE))
            return false;
    }

    return true;
}

// The next element from node on, skipping what may be skipped; false when something else comes first.
bool sGetNextElement(const xmlNode* node, const xmlNode*& element)
{
    // There are three outcomes: true with an element, true with null when only skippable nodes
    // were left, and false, with element unchanged, when stray text or an entity reference comes
    // first. Callers must tell the null from the false.
    while ((node != nullptr) && sIsSkippable(node))
        node = node->next;
    if ((node != nullptr) && (node->type != XML_ELEMENT_NODE))
        return false;
    element = node;

    return true;
}

// Declared ahead because containers and their contents call each other. The result is a reference
// the caller must release, or null on failure; depth is the number of containers around the
// element.
const CPropertyListObject* sCreateObject(const xmlNode* element, uint32_t depth);

const CPropertyListObject* sCreateArray(const xmlNode* element, uint32_t depth)
{
    CPropertyListArray* array = CPropertyListArray::create();
    const xmlNode* child;
    // Only a null child, the proper end of the contents, returns the array. Stray text ends the
    // loop and a failed item breaks out of it; both lead to the release below, so one bad item
    // fails the whole array.
    for (const xmlNode* node = element->children; sGetNextElement(node, child); node = child->next) {
        if (child == nullptr)
            return array;
        const CPropertyListObject* item = sCreateObject(child, depth + 1);
        if (item == nullptr)
            break;
        array->appendObject(*item);
        // Gives up the reference that sCreateObject returned, now that the item is in the array.
        item->release();
    }

    array->release();
    return nullptr;
}

// <key> and value elements in turn.
const CPropertyListObject* sCreateDictionary(const xmlNode* element, uint32_t depth)
{
    CPropertyListDictionary* dictionary = CPropertyListDictionary::create();
    const xmlNode* keyElement;
    const xmlNode* valueElement;
    std::string keyText;
    // The step uses valueElement, which is set whenever the body runs to its end: the condition
    // below leaves the loop when no value follows the key.
    for (const xmlNode* node = element->children; sGetNextElement(node, keyElement); node = valueElement->next) {
        if (keyElement == nullptr)
            return dictionary;
        // Evaluated left to right: valueElement is looked at only after sGetNextElement has set
        // it. A key at the end with no value after it gives null and fails the dictionary.
        if (!sIsNamed(keyElement, "key") || !sGetText(keyElement, keyText) ||
                !sGetNextElement(keyElement->next, valueElement) || (valueElement == nullptr))
            break;
        const CText* key = sCreateText(keyText);
        // The value is read even when its key is already there, so a malformed value fails the
        // dictionary under a repeated key too.
        const CPropertyListObject* value = (key != nullptr) ? sCreateObject(valueElement, depth + 1) : nullptr;
        // The first of two equal keys wins, as in the binary form.
        if ((value != nullptr) && !dictionary->containsKey(*key))
            dictionary->setObject(*key, *value);
        // Released before the check on the value, so that the key does not leak when the value
        // failed.
        if (key != nullptr)
            key->release();
        if (value == nullptr)
            break;
        value->release();
    }

    dictionary->release();
    return nullptr;
}

const CPropertyListObject* sCreateLeaf(const xmlNode* element)
{
    std::string text;
    // Refuses an element with child elements or entity references, whatever its name.
    if (!sGetText(element, text))
        return nullptr;

    // The text is taken as it stands, blanks included, unlike that of numbers, booleans and dates.
    if (sIsNamed(element, "string")) {
        const CText* contents = sCreateText(text);
        if (contents == nullptr)
            return nullptr;
        const CPropertyListString* string = CPropertyListString::createWithText(*contents);
        contents->release();
        return string;
    }
    if (sIsNamed(element, "integer")) {
        int64_t value;
        return sParseInteger(text, value) ? CPropertyListNumber::createSInt64(value) : nullptr;
    }
    // A real becomes a 64-bit float whatever its text; the form does not record a 32-bit type.
    if (sIsNamed(element, "real")) {
        double value;
        return sParseReal(text, value) ? CPropertyListNumber::createFloat64(value) : nullptr;
    }
    // These elements say everything by their name; any text in them other than blanks fails.
    if (sIsNamed(element, "true") || sIsNamed(element, "false"))
        return sTrimmed(text).empty() ? &CPropertyListBoolean::get(sIsNamed(element, "true")) : nullptr;
    if (sIsNamed(element, "data")) {
        std::vector<uint8_t> bytes;
        return sDecodeBase64(text, bytes) ? CPropertyListData::create(bytes.data(), bytes.size()) : nullptr;
    }
    if (sIsNamed(element, "date")) {
        double absoluteTime;
        // Trimmed here because sParseDate wants exactly the 20 characters of its pattern.
        return sParseDate(sTrimmed(text), absoluteTime) ? CPropertyListDate::create(absoluteTime) : nullptr;
    }

    // An element of any other name is not a value, and that fails the whole list.
    return nullptr;
}

const CPropertyListObject* sCreateObject(const xmlNode* element, uint32_t depth)
{
    // Bounds the recursion, and so the stack a deeply nested document can take. It is checked
    // before the kind of element, so a leaf at this depth is refused as well.
    if (depth >= CPropertyList::kMaximumDepth)
        return nullptr;
    if (sIsNamed(element, "array"))
        return sCreateArray(element, depth);
    if (sIsNamed(element, "dict"))
        return sCreateDictionary(element, depth);

    return sCreateLeaf(element);
}

// Entity declarations are dropped as they are parsed, so that no entity exists to be expanded or fetched; a
// reference to one then fails the document.
void sIgnoreEntityDeclaration(void*, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
}

// Gives the document, which the caller frees with xmlFreeDoc, or null when it is too large, not
// well-formed or out of memory.
xmlDocPtr sParseDocument(const uint8_t* bytes, size_t size)
{
    // A local static is initialized once, even when several threads arrive together, so the
    // library is set up before the first parse.
    static const bool sInitialized = (xmlInitParser(), true);
    (void) sInitialized;

    // The length is passed to libxml2 as an int, and a larger size would be cut by the cast.
    if (size > (size_t) std::numeric_limits<int>::max())
        return nullptr;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr)
        return nullptr;
    // Set before parsing starts, and in this context's own handler table, so other users of
    // libxml2 in the process keep theirs.
    context->sax->entityDecl = sIgnoreEntityDeclaration;
    context->sax->unparsedEntityDecl = nullptr;
    // Neither XML_PARSE_NOENT (substitute entities) nor XML_PARSE_DTDLOAD (load the external DTD).
    xmlDocPtr document = xmlCtxtReadMemory(context, (const char*) bytes, (int) size, nullptr, nullptr,
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The document does not belong to the context and outlives it.
    xmlFreeParserCtxt(context);

    return document;
}

// MARK: Writing

// UTF-8 of text that XML 1.0 can carry: no control characters other than tab, line feed and carriage return,
// no unpaired surrogates, neither U+FFFE nor U+FFFF.
bool sGetXMLText(const CText& text, std::string& utf8)
{
    for (uint32_t i = 0; i < text.getLength(); i++) {
        char16_t unit = text.getUnits()[i];
        // This refuses U+0000 too, which matters because writeElement passes the text as a C
        // string that would end there.
        if (((unit < 0x20) && (unit != '\t') && (unit != '\n') && (unit != '\r')) || (unit >= 0xFFFE))
            return false;
    }
    // Sized for the worst case, then cut to the bytes written.
    utf8.resize(CText::getMaximumSizeForEncoding(text.getLength(), kTextEncodingUTF8));
    uint32_t usedCount = 0;
    size_t size = text.getBytes(0, text.getLength(), kTextEncodingUTF8, 0, false, (uint8_t*) utf8.data(),
            utf8.size(), &usedCount);
    utf8.resize(size);

    // Fewer units used than the text has means that the conversion stopped at one it could not
    // encode, such as an unpaired surrogate.
    return usedCount == text.getLength();
}

// Writes one list: libxml2's text writer puts the XML into mBuffer, and write copies it out at the
// end. Every step reports failure as false, which travels up through the nested calls and ends the
// writing; what was written so far goes away with the buffer.
class CXMLWriter {
public:
    CXMLWriter() : mBuffer(xmlBufferCreate()), mWriter((mBuffer != nullptr) ? xmlNewTextWriterMemory(mBuffer, 0) : nullptr) {}
    ~CXMLWriter()
    {
        // Freed before the buffer, since the writer still refers to it and may flush into it.
        if (mWriter != nullptr)
            xmlFreeTextWriter(mWriter);
        if (mBuffer != nullptr)
            xmlBufferFree(mBuffer);
    }

    // On success data is replaced, not appended to; on failure it is left as it was.
    bool write(const CPropertyListObject& root, std::vector<uint8_t>& data);

private:
    bool writeObject(const CPropertyListObject& object);
    // libxml2 escapes the text, so <, > and & may be passed as they are.
    bool writeElement(const char* name, const std::string& text)
            { return xmlTextWriterWriteElement(mWriter, BAD_CAST name, BAD_CAST text.c_str()) >= 0; }
    // Ending an element right after its start gives the short form, such as <true/>.
    bool writeEmptyElement(const char* name)
            { return (xmlTextWriterStartElement(mWriter, BAD_CAST name) >= 0) && (xmlTextWriterEndElement(mWriter) >= 0); }
    bool writeText(const char* name, const CText& text)
    {
        std::string utf8;
        return sGetXMLText(text, utf8) && writeElement(name, utf8);
    }
    // One loop serves both containers. The pointer loses its type on the way, so writeEntry must
    // be the method that casts it back to the container's real type.
    bool writeContainer(const char* name, uint32_t count, bool (CXMLWriter::*writeEntry)(const void*, uint32_t),
            const void* container);
    bool writeArrayItem(const void* array, uint32_t index)
            { return writeObject(*static_cast<const CPropertyListArray*>(array)->getObjectAtIndex(index)); }
    bool writeDictionaryEntry(const void* dictionary, uint32_t index);

    // Must stay declared before mWriter: members are initialized in this order, and the writer is
    // created on the buffer.
    xmlBufferPtr mBuffer;
    xmlTextWriterPtr mWriter;
};

bool CXMLWriter::write(const CPropertyListObject& root, std::vector<uint8_t>& data)
{
    // Each step runs only if those before it succeeded, starting with the check that the
    // constructor got its writer. Ending the document also closes the open plist element, and the
    // flush brings everything into mBuffer before it is read.
    if ((mWriter == nullptr) || (xmlTextWriterSetIndent(mWriter, 1) < 0) ||
            (xmlTextWriterSetIndentString(mWriter, BAD_CAST "\t") < 0) ||
            (xmlTextWriterStartDocument(mWriter, "1.0", "UTF-8", nullptr) < 0) ||
            // Raw, since libxml2 folds the document type over three lines where readers expect one.
            (xmlTextWriterWriteRaw(mWriter, BAD_CAST "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n") < 0) ||
            (xmlTextWriterStartElement(mWriter, BAD_CAST "plist") < 0) ||
            (xmlTextWriterWriteAttribute(mWriter, BAD_CAST "version", BAD_CAST "1.0") < 0) ||
            !writeObject(root) || (xmlTextWriterEndDocument(mWriter) < 0) || (xmlTextWriterFlush(mWriter) < 0))
        return false;

    const uint8_t* content = xmlBufferContent(mBuffer);
    data.assign(content, content + xmlBufferLength(mBuffer));

    return true;
}

bool CXMLWriter::writeObject(const CPropertyListObject& object)
{
    switch (object.getType()) {
        case CPropertyListObject::kTypeString:
            return writeText("string", object.getAs<CPropertyListString>()->getText());
        case CPropertyListObject::kTypeNumber: {
            const CPropertyListNumber& number = *object.getAs<CPropertyListNumber>();
            // 32-bit floats are widened and take the same path as 64-bit ones.
            return number.isFloatType() ? writeElement("real", sFormatReal(number.getFloat64())) :
                    writeElement("integer", std::to_string(number.getSInt64()));
        }
        case CPropertyListObject::kTypeBoolean:
            return writeEmptyElement(object.getAs<CPropertyListBoolean>()->getValue() ? "true" : "false");
        case CPropertyListObject::kTypeData: {
            const CPropertyListData& data = *object.getAs<CPropertyListData>();
            return (xmlTextWriterStartElement(mWriter, BAD_CAST "data") >= 0) &&
                    (xmlTextWriterWriteBase64(mWriter, (const char*) data.getBytes(), 0, (int) data.getSize()) >= 0) &&
                    (xmlTextWriterEndElement(mWriter) >= 0);
        }
        case CPropertyListObject::kTypeDate: {
            std::string text;
            // A date that the form cannot express fails the whole write.
            return sFormatDate(object.getAs<CPropertyListDate>()->getAbsoluteTime(), text) && writeElement("date", text);
        }
        case CPropertyListObject::kTypeArray: {
            const CPropertyListArray& array = *object.getAs<CPropertyListArray>();
            return writeContainer("array", array.getCount(), &CXMLWriter::writeArrayItem, &array);
        }
        case CPropertyListObject::kTypeDictionary: {
            const CPropertyListDictionary& dictionary = *object.getAs<CPropertyListDictionary>();
            return writeContainer("dict", dictionary.getCount(), &CXMLWriter::writeDictionaryEntry, &dictionary);
        }
    }

    return false;
}

bool CXMLWriter::writeContainer(const char* name, uint32_t count,
        bool (CXMLWriter::*writeEntry)(const void*, uint32_t), const void* container)
{
    if (xmlTextWriterStartElement(mWriter, BAD_CAST name) < 0)
        return false;
    // A failed entry leaves the element open, which does no harm since write then gives no output.
    for (uint32_t i = 0; i < count; i++)
        if (!(this->*writeEntry)(container, i))
            return false;

    return xmlTextWriterEndElement(mWriter) >= 0;
}

bool CXMLWriter::writeDictionaryEntry(const void* dictionary, uint32_t index)
{
    const CPropertyListDictionary& entries = *static_cast<const CPropertyListDictionary*>(dictionary);

    // The key has to come out before its value, and && keeps that order; a key with characters XML
    // cannot carry fails the write.
    return writeText("key", entries.getKeyAtIndex(index)) && writeObject(*entries.getObjectAtIndex(index));
}

} // namespace

CPropertyListObject* CPropertyList::createWithXMLData(const uint8_t* bytes, size_t size, uint32_t* errorCode)
{
    xmlDocPtr document = sParseDocument(bytes, size);
    const xmlNode* root = (document != nullptr) ? xmlDocGetRootElement(document) : nullptr;
    // The value inside <plist>, or a value element standing alone.
    const xmlNode* element = root;
    const xmlNode* extra = nullptr;
    // A plist element must hold exactly one value: an empty one gives a null element, a second
    // value a non-null extra, and stray text makes sGetNextElement false. All three clear element,
    // which would otherwise still be the root in the last case if the text came first.
    if ((root != nullptr) && sIsNamed(root, "plist") &&
            (!sGetNextElement(root->children, element) || (element == nullptr) ||
                    !sGetNextElement(element->next, extra) || (extra != nullptr)))
        element = nullptr;
    const CPropertyListObject* object = (element != nullptr) ? sCreateObject(element, 0) : nullptr;
    // Only now, as the nodes read by sCreateObject belong to the document.
    if (document != nullptr)
        xmlFreeDoc(document);
    // Every failure, from bad XML to a bad value, gives the same code; on success errorCode is not
    // touched.
    if ((object == nullptr) && (errorCode != nullptr))
        *errorCode = kReadCorruptError;

    // Containers are made mutable and leaves are never changed through this pointer.
    return const_cast<CPropertyListObject*>(object);
}

bool CPropertyList::createXMLData(const CPropertyListObject& root, std::vector<uint8_t>& data)
{
    // A new writer for each call, since its buffer and document serve one list; it is destroyed
    // after data has its copy.
    return CXMLWriter().write(root, data);
}

}
