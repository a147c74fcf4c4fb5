#include <gtest/gtest.h>

#include "novaloft/ContentUpdateManifestParser.h"
#include "tests/novaloft/NovaloftTestSupport.h"

namespace {

using namespace NovaloftTest;

std::string Platform(const std::string& name, const std::string& body) {
    return "<Platform name=\"" + name + "\">" + body + "</Platform>";
}

const std::string kFull =
    "<LatestVersion>2.0</LatestVersion><Source><URI>http://x/a.pca</URI><Hash>AB</Hash></Source>"
    "<File><Size>10</Size><Hash>CD</Hash></File>";

std::string Manifest(const std::string& inner) {
    return "<ContentUpdateManifest>" + inner + "</ContentUpdateManifest>";
}

TEST(ManifestParser, ReadsAllFields) {
    ContentUpdateManifestParser parser;
    std::string text =
        "<?xml version=\"1.0\"?>\n<!-- c -->" +
        Manifest("<ProdName>Game</ProdName><YourVersion>1.0</YourVersion><Language>en</Language>" +
                 Platform("windows", kFull) + Platform("Other", kFull) +
                 Platform("WINDOWS",
                          "<File><Hash>EF</Hash><Size>0x10</Size></File><LatestVersion>3</LatestVersion>"
                          "<Source><Hash>H</Hash><URI>u</URI></Source>")) +
        "<!-- after -->";
    ASSERT_TRUE(parser.Parse(U(text))) << N(parser.GetErrorText());
    EXPECT_EQ(parser.GetProdName(), u"Game");
    EXPECT_EQ(parser.GetYourVersion(), u"1.0");
    EXPECT_EQ(parser.GetLanguage(), u"en");
    std::vector<IContentVersionInformation*> entries;
    EXPECT_TRUE(parser.GetPlatforms(entries, u"Windows"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(SorvanCommon::BstrToString(entries[0]->GetLatestVersion()), u"2.0");
    EXPECT_EQ(SorvanCommon::BstrToString(entries[0]->GetSourceURI()), u"http://x/a.pca");
    EXPECT_EQ(SorvanCommon::BstrToString(entries[0]->GetSourceHash()), u"AB");
    EXPECT_EQ(entries[0]->GetFileSize(), 10);
    EXPECT_EQ(SorvanCommon::BstrToString(entries[0]->GetFileHash()), u"CD");
    EXPECT_EQ(entries[1]->GetFileSize(), 16);
    EXPECT_EQ(SorvanCommon::BstrToString(entries[1]->GetLatestVersion()), u"3");
    for (auto* e : entries)
        e->Release();
}

TEST(ManifestParser, OptionalVersionAndRepeatedValues) {
    ContentUpdateManifestParser parser;
    ASSERT_TRUE(parser.Parse(
        U(Manifest("<ProdName>A</ProdName><ProdName>B</ProdName><Language>en<!--x-->de</Language>" +
                   Platform("w", kFull)))));
    EXPECT_EQ(parser.GetYourVersion(), u"");
    EXPECT_EQ(parser.GetProdName(), u"B");
    EXPECT_EQ(parser.GetLanguage(), u"de"); // the piece after the last comment
}

TEST(ManifestParser, ErrorMessages) {
    const std::string head = "<ProdName>P</ProdName><Language>en</Language>";
    struct Case {
        std::string text;
        std::string message;
        int line;
    };
    const Case cases[] = {
        {"<Other/>", "Invalid section 'Other' encountered", 1},
        {"stray<ContentUpdateManifest>", "Unexpected element 'stray' encountered", 1},
        {"<![CDATA[x]]>", "Invalid CDATA section encountered", 1},
        {Manifest(head + Platform("w", kFull)) + "<ContentUpdateManifest/>",
         "Extra data at the end of the root tag", 1},
        {Manifest("<Language>en</Language>" + Platform("w", kFull)), "Missing required section 'ProdName'",
         1},
        {Manifest("<ProdName>P</ProdName>" + Platform("w", kFull)), "Missing required section 'Language'", 1},
        {Manifest(head), "Missing required section 'Platform'", 1},
        {Manifest(head + "text"), "Unexpected element 'text' encountered", 1},
        {Manifest(head + "<Platform>" + kFull + "</Platform>"), "Missing required attribute 'name'", 1},
        {Manifest(head + Platform("w", kFull + "<Source><URI>u</URI><Hash>h</Hash></Source>")),
         "Unexpected section 'Source' encountered", 1},
        {Manifest(head + Platform("w", kFull + "<File><Size>1</Size><Hash>h</Hash></File>")),
         "Unexpected section 'File' encountered", 1},
        {Manifest(head + Platform("w", kFull + "<LatestVersion>2</LatestVersion>")),
         "Unexpected section 'LatestVersion' encountered", 1},
        {Manifest(
             head +
             Platform(
                 "w",
                 "<Source><URI>u</URI><Hash>h</Hash></Source><File><Size>1</Size><Hash>h</Hash></File>")),
         "Missing required section 'LatestVersion'", 1},
        {Manifest(head +
                  Platform("w", "<LatestVersion>2</LatestVersion><File><Size>1</Size><Hash>h</Hash></File>")),
         "Missing required section 'Source'", 1},
        {Manifest(
             head +
             Platform("w", "<LatestVersion>2</LatestVersion><Source><URI>u</URI><Hash>h</Hash></Source>")),
         "Missing required section 'File'", 1},
        {Manifest(head + Platform("w", "<Source><Hash>h</Hash></Source>")), "Missing required section 'URI'",
         1},
        {Manifest(head + Platform("w", "<Source><URI>u</URI></Source>")), "Missing required section 'Hash'",
         1},
        {Manifest(head + Platform("w", "<Source><URI>u</URI><URI>v</URI></Source>")),
         "Unexpected section 'URI' encountered", 1},
        {Manifest(head + Platform("w", "<Source><URI></URI></Source>")),
         "Invalid value specified for element 'URI'", 1},
        {Manifest(head + Platform("w", "<Source><URI>u</URI><Hash></Hash></Source>")),
         "Invalid value specified for element 'Hash'", 1},
        {Manifest(head + Platform("w", "<File><Size>-1</Size></File>")),
         "Invalid value specified for element 'Size'", 1},
        {Manifest(head + Platform("w", "<File><Size>12kb</Size></File>")),
         "Invalid value specified for element 'Size'", 1},
        {Manifest(head + Platform("w", "<File><Size></Size></File>")),
         "Invalid value specified for element 'Size'", 1},
        {Manifest(head + Platform("w", "<File><Size>1</Size><Size>2</Size></File>")),
         "Unexpected section 'Size' encountered", 1},
        {Manifest(head + Platform("w", "<File><Hash>h</Hash></File>")), "Missing required section 'Size'", 1},
        {Manifest(head + Platform("w", "<LatestVersion><b>x</b></LatestVersion>")),
         "Unexpected section 'b' encountered", 1},
        {Manifest(head + Platform("w", "<LatestVersion><![CDATA[x]]></LatestVersion>")),
         "Unexpected CDATA section encountered", 1},
        {Manifest(head + Platform("w", "text")), "Unexpected element 'text' encountered", 1},
        {Manifest(head + Platform("w", "<![CDATA[x]]>")), "Unexpected CDATA section encountered", 1},
        // a Note element ends its Platform at its own end tag
        {Manifest(head + Platform("w", "<LatestVersion>2</LatestVersion><Note/>" +
                                           std::string("<Source><URI>u</URI><Hash>h</Hash></Source>"))),
         "Missing required section 'Source'", 1},
        {Manifest(head + Platform("w", kFull + "<Note/>")), "Extra data at the end of the root tag", 1},
        // The reader's failure ends the root, whose checks then run; one that no check reports is recorded
        // without a message.
        {"\n\n<ContentUpdateManifest>\n<ProdName>P</ProdName></Language>",
         "Missing required section 'Language'", 4},
        {"<ContentUpdateManifest>" + head + Platform("w", kFull) + "</Wrong>", "", 1},
        {"<ContentUpdateManifest><ProdName>P", "", 1},
        // A text that ends inside a value, the reader content with it, is cut short.
        {"<ContentUpdateManifest><ProdName>", "Unexpected End of File", 1},
        {"", "Missing required section 'ContentUpdateManifest'", 1},
    };
    for (const Case& c : cases) {
        ContentUpdateManifestParser parser;
        EXPECT_FALSE(parser.Parse(U(c.text))) << c.text;
        EXPECT_EQ(N(parser.GetErrorText()), "Error in  on line " + std::to_string(c.line) + "\n" + c.message)
            << c.text;
    }
}

} // namespace
