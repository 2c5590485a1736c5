/*
 * Builds a text from a format in one pass from left to right, copying plain stretches and putting
 * an argument in place of each known specifier. Inserted arguments are not scanned again, so a "%"
 * inside one stays as it is.
 */
#include "LocalizedFormat.h"

#include "CString.h"

#include <string>

namespace {

// The length of a run of decimal digits at the index.
size_t sDigitCount(const std::string& text, size_t index)
{
    size_t count = 0;
    while ((index + count < text.size()) && (text[index + count] >= '0') && (text[index + count] <= '9'))
        count++;

    return count;
}

// The end of a specifier's length flags and conversion letter, or npos for an unknown conversion.
size_t sConversionEnd(const std::string& text, size_t index)
{
    while ((index < text.size()) && std::string("lqz").find(text[index]) != std::string::npos)
        index++;
    if ((index < text.size()) && std::string("@udis").find(text[index]) != std::string::npos)
        return index + 1;

    return std::string::npos;
}

} // namespace

CString LocalizedFormat::format(const CString& format, const std::vector<CString>& arguments)
{
    std::string text = format.getCString().getBytes();
    std::string result;
    result.reserve(text.size());
    size_t nextArgument = 0;
    size_t index = 0;
    while (index < text.size()) {
        size_t percent = text.find('%', index);
        // Without a further "%", find gives npos and the minimum turns the rest of the text into
        // the last stretch.
        result.append(text, index, std::min(percent, text.size()) - index);
        if (percent == std::string::npos)
            break;
        if ((percent + 1 < text.size()) && (text[percent + 1] == '%')) {
            result += '%';
            index = percent + 2;
            continue;
        }

        // "%N$" picks the argument N (1-based) and leaves the running count alone.
        size_t cursor = percent + 1;
        size_t digits = sDigitCount(text, cursor);
        size_t argument = nextArgument;
        // At most three digits keep stoul's value small. "%0$@" wraps 0 - 1 to the largest number,
        // which the bounds check below leaves empty.
        bool isPositional = (digits > 0) && (digits < 4) && (cursor + digits < text.size()) &&
                (text[cursor + digits] == '$');
        if (isPositional) {
            argument = std::stoul(text.substr(cursor, digits)) - 1;
            cursor += digits + 1;
        }
        size_t end = sConversionEnd(text, cursor);
        if (end == std::string::npos) {
            // Only the "%" is written; the next round copies what follows as plain text, so "%5d"
            // comes out unchanged.
            result += '%';
            index = percent + 1;
            continue;
        }
        if (argument < arguments.size())
            result += arguments[argument].getCString().getBytes();
        // With the arguments a and b, "%2$@ %@" gives "b a".
        if (!isPositional)
            nextArgument++;
        index = end;
    }

    return CString(result.c_str(), (SInt32) result.size());
}
