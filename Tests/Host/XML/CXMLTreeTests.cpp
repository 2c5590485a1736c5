#include "CXMLTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace {

std::unique_ptr<Host::SXMLNode> sParse(const std::string& text)
{
    return Host::CXMLTree::parse((const uint8_t*) text.data(), text.size());
}

} // namespace

TEST(CXMLTreeTests, ParsesElementsAttributesAndText)
{
    auto document = sParse("<?xml version=\"1.0\"?>\n<root a=\"1\" b=\"x &amp; y\">\n  <item>A&#65;&lt;&#233;</item>\n"
            "  <empty/><!--note--><?target some data?><![CDATA[<raw>]]></root>");
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->mType, Host::SXMLNode::kDocument);
    ASSERT_EQ(document->mChildren.size(), 1U);

    const Host::SXMLNode& root = *document->mChildren[0];
    EXPECT_EQ(root.mName, "root");
    EXPECT_EQ(root.mAttributes,
            (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "x & y"}}));
    // The whitespace between the children is not kept.
    ASSERT_EQ(root.mChildren.size(), 5U);
    const Host::SXMLNode& item = *root.mChildren[0];
    ASSERT_EQ(item.mChildren.size(), 1U);
    EXPECT_EQ(item.mChildren[0]->mType, Host::SXMLNode::kText);
    EXPECT_EQ(item.mChildren[0]->mName, "AA<\xC3\xA9");
    EXPECT_TRUE(root.mChildren[1]->mIsEmpty);
    EXPECT_EQ(root.mChildren[2]->mType, Host::SXMLNode::kComment);
    EXPECT_EQ(root.mChildren[3]->mType, Host::SXMLNode::kProcessingInstruction);
    EXPECT_EQ(root.mChildren[3]->mName, "target");
    EXPECT_EQ(root.mChildren[3]->mContent, "some data");
    EXPECT_EQ(root.mChildren[4]->mType, Host::SXMLNode::kCDATASection);
    EXPECT_EQ(root.mChildren[4]->mContent, "<raw>");
}

TEST(CXMLTreeTests, RefusesWhatIsNotXML)
{
    for (const char* text : {"", "not xml", "<a><b></a>", "\xFF\xFE"})
        EXPECT_EQ(sParse(text), nullptr) << text;
}

TEST(CXMLTreeTests, NeverExpandsEntities)
{
    std::string secret = std::string(std::getenv("HOME")) + "/secret.txt";
    std::ofstream(secret) << "SECRET";
    auto document = sParse("<!DOCTYPE r [<!ENTITY outside SYSTEM \"file://" + secret + "\">"
            "<!ENTITY inside \"INSIDE\">]><r>&outside;&inside;</r>");
    ASSERT_NE(document, nullptr);

    // Written back with the declarations the references name, so that it parses again; still unexpanded.
    std::string written = Host::CXMLTree::write(*document);
    EXPECT_EQ(written.find("SECRET"), std::string::npos);
    EXPECT_NE(written.find("<!DOCTYPE r"), std::string::npos);
    EXPECT_NE(written.find("<r>&outside;&inside;</r>"), std::string::npos);
    auto again = sParse(written);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Host::CXMLTree::write(*again), written);
    const Host::SXMLNode& root = *document->mChildren.back();
    ASSERT_EQ(root.mChildren.size(), 2U);
    EXPECT_EQ(root.mChildren[0]->mType, Host::SXMLNode::kEntityReference);
    EXPECT_EQ(root.mChildren[0]->mName, "outside");

    // Without references the declaration is not kept.
    EXPECT_EQ(Host::CXMLTree::write(*sParse("<!DOCTYPE a [<!ENTITY e \"E\">]><a/>")), "<a/>");
}

// An entity of length characters, referred to count times in an attribute: substituted, 45 KB of document
// with 10,000 references to 5,000 characters make a 50 MB attribute.
std::string sWideEntity(size_t length, size_t count, const std::string& content = std::string())
{
    std::string references;
    for (size_t i = 0; i < count; i++)
        references += "&e;";

    return "<!DOCTYPE r [<!ENTITY e \"" + std::string(length, 'x') + "\">]><r x=\"" + references + "\">" + content +
            "</r>";
}

TEST(CXMLTreeTests, AttributesKeepEntityReferencesAsTheirText)
{
    auto document = sParse(sWideEntity(5000, 10000));
    ASSERT_NE(document, nullptr);
    const auto& attributes = document->mChildren.back()->mAttributes;
    ASSERT_EQ(attributes.size(), 1U);
    EXPECT_EQ(attributes[0].second.size(), 30000U);
    EXPECT_EQ(attributes[0].second.substr(0, 6), "&e;&e;");

    // Predefined entities and character references still become their characters; the reference is text now,
    // written escaped, and reads back as the same text.
    document = sParse("<!DOCTYPE r [<!ENTITY e \"E\">]><r x=\"&e; and &amp; &#65;\"/>");
    ASSERT_NE(document, nullptr);
    const Host::SXMLNode& root = *document->mChildren.back();
    EXPECT_EQ(root.mAttributes, (std::vector<std::pair<std::string, std::string>>{{"x", "&e; and & A"}}));
    std::string written = Host::CXMLTree::write(*document);
    EXPECT_EQ(written, "<r x=\"&amp;e; and &amp; A\"/>");
    EXPECT_EQ(sParse(written)->mChildren.back()->mAttributes, root.mAttributes);
}

// The total text a tree holds.
size_t sTextSize(const Host::SXMLNode& node)
{
    size_t size = node.mName.size() + node.mContent.size();
    for (const auto& [key, value] : node.mAttributes)
        size += key.size() + value.size();
    for (const auto& child : node.mChildren)
        size += sTextSize(*child);

    return size;
}

// Random damage to documents with attributes, entities and every kind of node: what parses holds no more text
// than a few times its bytes, and what we write of it parses again.
TEST(CXMLTreeTests, MutatedDocumentsStayBoundedAndWriteWhatParsesAgain)
{
    const std::vector<std::string> seeds = {
            "<?xml version=\"1.0\"?>\n<root a=\"1\" b=\"x &amp; y\"><item>A&#65;&lt;</item><empty/><!--note-->"
                    "<?target data?><![CDATA[<raw>]]></root>",
            sWideEntity(200, 50, "&e;<s>&e;</s>"),
            "<!DOCTYPE r [<!ENTITY e \"E\"><!ENTITY f SYSTEM \"nowhere.xml\">]><r e=\"&e;\">&e;&f;</r>",
    };
    std::mt19937 random(16);
    int parsed = 0;
    for (const std::string& seed : seeds)
        for (int round = 0; round < 1500; round++) {
            std::string mutated = seed;
            int changes = 1 + (int) (random() % 4);
            for (int i = 0; i < changes; i++)
                mutated[random() % mutated.size()] = (random() % 2 == 0) ? (char) random() : "<>&;\"'=a!-[]"[random() % 12];
            auto document = sParse(mutated);
            if (document == nullptr)
                continue;
            parsed++;
            EXPECT_LE(sTextSize(*document), 8 * mutated.size()) << mutated;
            EXPECT_NE(sParse(Host::CXMLTree::write(*document)), nullptr) << mutated;
        }
    EXPECT_GT(parsed, 100);
}

TEST(CXMLTreeTests, WritesWhatItReads)
{
    std::string text = "<a x=\"&quot;q&quot; &amp; &lt;\"><b>1 &lt; 2 &amp; \"3\"</b><c/><?pi data?><!--c--></a>";
    auto document = sParse(text);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(Host::CXMLTree::write(*document), text);
}
