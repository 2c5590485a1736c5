/*
 * Checks that a streaming XML walk reports the nodes a parsed tree would hold, however the input
 * is cut up. sWalk feeds a string to the reader through a read callback and flattens each reported
 * step into one line of text. The tests compare that line, or look for "error" in it, over several
 * piece sizes.
 */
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
    std::string steps;
    Host::CXMLStreamReader::EStep end = Host::CXMLStreamReader::walk([&](uint8_t* buffer, size_t size) -> long {
        // Reads count from 0, so failAt 5 fails the sixth read and the default -1 fails none.
        if (reads++ == failAt)
            return -1;
        // Once all bytes are given the count is 0, which tells the walk that the input has ended.
        size_t count = std::min({size, pieceSize, bytes.size() - position});
        bytes.copy((char*) buffer, count, position);
        position += count;
        return (long) count;
    }, [&](Host::CXMLStreamReader::EStep step, Host::SXMLNode::EType type, std::string_view name, bool isEmpty) {
        steps += (step == Host::CXMLStreamReader::kNodeStart) ?
                std::to_string(type) + ":" + std::string(name) + (isEmpty ? "/ " : " ") : std::string("end ");
    });

    return steps + ((end == Host::CXMLStreamReader::kEnd) ? "done" : "error");
}

} // namespace

TEST(CXMLStreamReaderTests, GivesTheNodesOfTheTreeInDocumentOrder)
{
    const std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"x\">]>\n<?pi data?>"
            "<r>\n  <a>t&amp;u</a><b/><!-- c --><![CDATA[d]]>&e;<n:q xmlns:n=\"urn:n\">v</n:q>\n</r>";
    // Comments and CDATA sections show an empty name, an element marked "/" gets no "end", and n:q
    // loses its prefix.
    const std::string expected = "4:pi 2:r 2:a 6:t&u end 2:b/ 5: 7: 10:e 2:q 6:v end end done";
    for (size_t piece : {1, 7, 4096})
        EXPECT_EQ(sWalk(document, piece), expected) << piece;
}

TEST(CXMLStreamReaderTests, JoinsWhatTheTreeJoins)
{
    // Adjacent CDATA sections are one node, text split by references to predefined entities is one, and an
    // element whose only child is whitespace has none.
    const std::string document = "<r><![CDATA[a]]><![CDATA[b]]> <![CDATA[c]]><e></e><f> \n</f>x&amp;y&#65;<g/></r>";
    // The first "7:" is a and b joined, the second is c; the space between them gives no node.
    const std::string expected = "2:r 7: 7: 2:e/ 2:f/ 6:x&yA 2:g/ end done";
    for (size_t piece : {1, 5, 4096})
        EXPECT_EQ(sWalk(document, piece), expected) << piece;
}

TEST(CXMLStreamReaderTests, NestingDeeperThanTheTreeTakesIsAnError)
{
    std::string deep;
    for (int i = 0; i < 300; i++)
        deep += "<a>";
    // Closing every element leaves the depth as the only cause for an error.
    for (int i = 0; i < 300; i++)
        deep += "</a>";
    EXPECT_NE(sWalk(deep, 4096).find("error"), std::string::npos);
}

TEST(CXMLStreamReaderTests, ErrorsEndTheWalk)
{
    EXPECT_EQ(sWalk("<r><a></r>", 3), "2:r 2:a error");
    // The byte FF cannot occur in UTF-8.
    EXPECT_NE(sWalk("<r>\xFF</r>", 3).find("error"), std::string::npos);
    EXPECT_EQ(sWalk("", 3), "error");
    std::string longText = "<r>" + std::string(100000, 'x') + "</r>";
    // A read that fails.
    EXPECT_NE(sWalk(longText, 100, 5).find("error"), std::string::npos);
}
