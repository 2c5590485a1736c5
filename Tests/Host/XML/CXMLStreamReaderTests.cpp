#include "CXMLStreamReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The steps as text, the bytes given in pieces of the size; "error" or "end" last.
std::string sWalk(const std::string& bytes, size_t pieceSize, long failAt = -1)
{
    size_t position = 0;
    long reads = 0;
    Host::CXMLStreamReader reader([&](uint8_t* buffer, size_t size) -> long {
        if (reads++ == failAt)
            return -1;
        size_t count = std::min({size, pieceSize, bytes.size() - position});
        bytes.copy((char*) buffer, count, position);
        position += count;
        return (long) count;
    });
    std::string steps;
    for (;;)
        switch (reader.next()) {
            case Host::CXMLStreamReader::kNodeStart:
                steps += std::to_string(reader.getType()) + ":" + std::string(reader.getName()) +
                        (reader.isEmptyElement() ? "/ " : " ");
                break;
            case Host::CXMLStreamReader::kElementEnd: steps += "end "; break;
            case Host::CXMLStreamReader::kEnd: return steps + "done";
            default: return steps + "error";
        }
}

} // namespace

TEST(CXMLStreamReaderTests, GivesTheNodesOfTheTreeInDocumentOrder)
{
    const std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"x\">]>\n<?pi data?>"
            "<r>\n  <a>t&amp;u</a><b/><!-- c --><![CDATA[d]]>&e;<n:q xmlns:n=\"urn:n\">v</n:q>\n</r>";
    const std::string expected = "4:pi 2:r 2:a 6:t&u end 2:b/ 5: 7: 10:e 2:q 6:v end end done";
    for (size_t piece : {1, 7, 4096})
        EXPECT_EQ(sWalk(document, piece), expected) << piece;
}

TEST(CXMLStreamReaderTests, ErrorsEndTheWalk)
{
    EXPECT_EQ(sWalk("<r><a></r>", 3), "2:r 2:a error");
    EXPECT_NE(sWalk("<r>\xFF</r>", 3).find("error"), std::string::npos);
    EXPECT_EQ(sWalk("", 3), "error");
    std::string longText = "<r>" + std::string(100000, 'x') + "</r>";
    // A read that fails.
    EXPECT_NE(sWalk(longText, 100, 5).find("error"), std::string::npos);
}
