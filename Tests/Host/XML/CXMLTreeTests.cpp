#include "CXMLTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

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

    std::string written = Host::CXMLTree::write(*document);
    EXPECT_EQ(written.find("SECRET"), std::string::npos);
    EXPECT_EQ(written.find("INSIDE"), std::string::npos);
    const Host::SXMLNode& root = *document->mChildren.back();
    ASSERT_EQ(root.mChildren.size(), 2U);
    EXPECT_EQ(root.mChildren[0]->mType, Host::SXMLNode::kEntityReference);
    EXPECT_EQ(root.mChildren[0]->mName, "outside");
}

TEST(CXMLTreeTests, WritesWhatItReads)
{
    std::string text = "<a x=\"&quot;q&quot; &amp; &lt;\"><b>1 &lt; 2 &amp; \"3\"</b><c/><?pi data?><!--c--></a>";
    auto document = sParse(text);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(Host::CXMLTree::write(*document), text);
}
