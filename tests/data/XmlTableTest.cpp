/*
 * Checks how XmlTable turns XML text and files into keyed rows, and how a row's text values
 * convert to numbers and booleans. The table-driven cases print a parsed table as one line of
 * text, so a refused text shows as an empty string; where the reason for a refusal matters, the
 * captured log is checked too. The file test reads tables written by its fixture, and the
 * conversion test fills a row by hand without parsing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "DataTestSupport.h"
#include "data/XmlTable.h"

using data::XmlTable;
using data::XmlTableAttributes;

namespace {

// Rows of a parsed text as "key{name=value,...}" pieces, in key order, so a case can state them in one line.
std::string describe(const XmlTable& table) {
    // Values come out in name order, not document order: id="z" Key="a" prints as Key=a,id=z. The
    // expected strings rely on that.
    std::string out;
    for (const auto& [key, row] : table.queryAttributes()) {
        out += key + "{";
        bool first = true;
        for (const auto& [name, value] : row.values) {
            out += (first ? "" : ",") + name + "=" + value;
            first = false;
        }
        out += "}";
    }
    return out;
}

// Each text gets a fresh table, so no row carries over from an earlier case. A refused text and a
// table without rows both give "".
std::string parsed(std::string_view xml) {
    XmlTable table;
    table.parseBuffer(xml);
    return describe(table);
}

using namespace std::string_view_literals;

// xml is a string_view because one case has a NUL inside: its sv literal keeps the full length,
// while a plain char pointer would end at the NUL.
struct ParseCase {
    const char* name;
    std::string_view xml;
    const char* rows;
};

TEST(XmlTableTest, ReadsRowsAsTheTableRulesSay) {
    // Only direct children of XML_TABLE become rows, so the z element nested in y is left out. An
    // empty expectation means no rows at all; a row with an empty key still shows its braces.
    const ParseCase cases[] = {
        {"plain rows in key order", "<XML_TABLE><r Key=\"b\" v=\"2\"/><r Key=\"a\" v=\"1\"/></XML_TABLE>",
         "a{Key=a,v=1}b{Key=b,v=2}"},
        {"any element name is a row", "<XML_TABLE><x Key=\"a\"/><y Key=\"b\"><z Key=\"c\"/></y></XML_TABLE>",
         "a{Key=a}b{Key=b}"},
        {"first attribute is the row key", "<XML_TABLE><r id=\"z\" Key=\"a\"/></XML_TABLE>", "z{Key=a,id=z}"},
        {"later duplicate key dropped", "<XML_TABLE><r Key=\"a\" v=\"1\"/><r Key=\"a\" v=\"2\"/></XML_TABLE>",
         "a{Key=a,v=1}"},
        {"repeated attribute keeps the first",
         "<XML_TABLE><r Key=\"a\" v=\"1\" v='2' w=\"3\" v=\"4\"/><r Key=\"b\" Key=\"c\"/></XML_TABLE>",
         "a{Key=a,v=1,w=3}b{Key=b}"},
        {"repeats found behind quoted > and spaced =",
         "<XML_TABLE><r Key=\"a>b\" v = '1' v\n=\"2\" w=\"/>\"/></XML_TABLE>", "a>b{Key=a>b,v=1,w=/>}"},
        {"repeats behind form feeds", "<XML_TABLE><r\fKey=\"a\"\fv=\"1\"\vv=\"2\"/></XML_TABLE>", "a{Key=a,v=1}"},
        {"repeats outside the table do not spoil it",
         "<?xml version=\"1.0\"?><!DOCTYPE t><XML_TABLE><r Key=\"a\"/></XML_TABLE><z a=\"1\" a=\"2\"/>", "a{Key=a}"},
        {"row without attributes skipped", "<XML_TABLE><r/><r Key=\"a\"/></XML_TABLE>", "a{Key=a}"},
        {"empty key is a key", "<XML_TABLE><r Key=\"\" v=\"1\"/></XML_TABLE>", "{Key=,v=1}"},
        {"entities expanded", "<XML_TABLE><r Key=\"a&amp;b\" v=\"&lt;&#65;&gt;&quot;\"/></XML_TABLE>",
         "a&b{Key=a&b,v=<A>\"}"},
        {"whitespace in values kept", "<XML_TABLE><r Key=\" a  b \"/></XML_TABLE>", " a  b {Key= a  b }"},
        {"outside XML_TABLE ignored",
         "<?xml version=\"1.0\"?><!-- <r Key=\"c\" Key=\"d\"/> --><XML_TABLE>"
         "<![CDATA[<r Key=\"x\"/>]]><r Key=\"a\"/></XML_TABLE><r Key=\"b\"/>",
         "a{Key=a}"},
        {"XML_TABLE must be at document level", "<root><XML_TABLE><r Key=\"a\"/></XML_TABLE></root>", ""},
        {"not XML", "Key=a, Text=b\n", ""},
        {"unterminated document", "<XML_TABLE><r Key=\"a\"/>", ""},
        {"unterminated attribute", "<XML_TABLE><r Key=\"a\" v=\"1/></XML_TABLE>", ""},
        {"empty", "", ""},
        {"embedded NUL ends the text", "<XML_TABLE><r Key=\"a\"/></XML_TABLE>\0<r Key=\"b\"/>"sv, "a{Key=a}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsed(c.xml), c.rows) << c.name;
    }
}

TEST(XmlTableTest, SurvivesHugeAndDeepInput) {
    std::string big(2 * 1024 * 1024, 'x');
    EXPECT_EQ(parsed("<XML_TABLE><r Key=\"a\" v=\"" + big + "\"/></XML_TABLE>"), "a{Key=a,v=" + big + "}");

    std::string deep = "<XML_TABLE>";
    for (int i = 0; i < 5000; ++i) {
        deep += "<r Key=\"k" + std::to_string(i) + "\">";
    }
    XmlTable table;
    table.parseBuffer(deep);  // far too deep for the parser: refused, not a stack overflow
    EXPECT_TRUE(table.queryAttributes().empty());

    std::string many = "<XML_TABLE><r Key=\"a\"";
    for (int i = 0; i < 2000; ++i) {
        // Each name a0 to a999 is written twice, first with its own number, then with that number
        // plus 1000. The first value wins, so a999 keeps 999 and drops 1999, and the row holds
        // 1000 names plus Key.
        many += " a" + std::to_string(i % 1000) + "=\"" + std::to_string(i) + "\"";
    }
    table.parseBuffer(many + "/></XML_TABLE>");
    ASSERT_NE(table.queryAttribute("a"), nullptr);
    EXPECT_EQ(table.queryAttribute("a")->values.size(), 1001u);
    EXPECT_EQ(table.queryAttribute("a")->convertToString("a999"), "999");
}

// A row of n distinct attributes "a0" ... separated by the text given.
std::string wideRow(int n, const char* separator) {
    std::string row = std::string("<r") + separator + "Key=\"k\"";
    for (int i = 0; i < n; ++i) {
        row += separator + ("a" + std::to_string(i)) + "=\"\"";
    }
    return row + "/>";
}

TEST(XmlTableTest, RefusesTablesWhoseAttributesWouldTakeTheParserForever) {
    // Each row has just 301 attributes, far fewer than the 7001 accepted in one row below, so it
    // is the table as a whole that is refused. If it were accepted, one row k would remain and the
    // result would not be empty.
    std::string manyRows;
    for (int i = 0; i < 1000; ++i) {
        manyRows += wideRow(300, " ");
    }
    const std::pair<const char*, std::string> cases[] = {
        {"one very wide row", wideRow(9000, " ")},
        {"one very wide row behind form feeds", wideRow(9000, "\f")},
        {"many wide rows", manyRows},
    };
    for (const auto& [name, rows] : cases) {
        testsupport::LogCapture log;
        // Broken XML would give an empty result too; the log line ties it to the attribute limit.
        EXPECT_EQ(parsed("<XML_TABLE>" + rows + "</XML_TABLE>"), "") << name;
        EXPECT_TRUE(log.contains("too many attributes")) << name;
    }
    // Below the budget a wide row is read as usual.
    XmlTable table;
    table.parseBuffer("<XML_TABLE>" + wideRow(7000, "\f") + "</XML_TABLE>");
    ASSERT_NE(table.queryAttribute("k"), nullptr);
    EXPECT_EQ(table.queryAttribute("k")->values.size(), 7001u);
}

class XmlTableFileTest : public datatest::DataTest {};

TEST_F(XmlTableFileTest, ReadsFilesThroughTheSearchPathsAndRefusesBadOnes) {
    writeTable("Good.xml", tableXml({"Key=\"a\" Text=\"one\""}));
    XmlTable table;
    table.parse("configXml/Good.xml");
    ASSERT_NE(table.queryAttribute("a"), nullptr);
    EXPECT_EQ(table.queryAttribute("a")->convertToString("Text"), "one");
    EXPECT_EQ(table.queryAttribute("b"), nullptr);

    // Parsing again replaces the rows; a missing file leaves none.
    table.parse("configXml/Missing.xml");
    EXPECT_TRUE(table.queryAttributes().empty());

    writeTable("Empty.xml", "");
    table.parse("configXml/Empty.xml");
    EXPECT_TRUE(table.queryAttributes().empty());

    testsupport::LogCapture log;
    // A valid table padded with kMaxFileBytes spaces is over the limit by the length of the table
    // itself. Trailing spaces are legal XML, so size is the only ground for refusing it.
    std::string oversized = tableXml({"Key=\"a\""});
    oversized.append(XmlTable::kMaxFileBytes, ' ');
    writeTable("Huge.xml", oversized);
    table.parse("configXml/Huge.xml");
    EXPECT_TRUE(table.queryAttributes().empty());
    EXPECT_TRUE(log.contains("too large"));
}

TEST(XmlTableAttributesTest, ConvertsValues) {
    XmlTableAttributes row;
    row.values = {{"int", "12abc"},     {"word", "abc"},        {"blank", ""},
                  {"signed", "  -42x"}, {"big", "99999999999"}, {"small", "-99999999999"},
                  {"float", "2.5e1m"},  {"hugef", "1e300"},     {"one", "1"},
                  {"two", "2"},         {"true", "true"},       {"TRUE", "TRUE"},
                  {"yes", "yes"},       {"zero", "0"}};
    EXPECT_EQ(row.convertToString("int"), "12abc");
    EXPECT_EQ(row.convertToString("absent"), "");

    // Leading blanks and a sign are accepted and reading stops at the first character that does
    // not fit, so "  -42x" gives -42 and "2.5e1m" gives 2. Values out of range clamp instead of
    // wrapping, and a missing name reads as 0 like a blank one.
    const std::pair<const char*, int> ints[] = {{"int", 12},     {"word", 0},      {"blank", 0},       {"absent", 0},
                                                {"signed", -42}, {"big", INT_MAX}, {"small", INT_MIN}, {"float", 2}};
    for (const auto& [name, value] : ints) {
        EXPECT_EQ(row.convertToInt(name), value) << name;
    }

    // The exponent counts here, unlike in the integer conversion: 2.5e1 is 25 and the trailing m
    // is ignored.
    EXPECT_FLOAT_EQ(row.convertToFloat("float"), 25.0f);
    EXPECT_FLOAT_EQ(row.convertToFloat("blank"), 0.0f);
    EXPECT_FLOAT_EQ(row.convertToFloat("word"), 0.0f);
    EXPECT_TRUE(std::isinf(row.convertToFloat("hugef")));

    // "12abc" is true through its leading number 12; the word true counts only in lower case.
    for (const char* name : {"one", "two", "true", "int"}) {
        EXPECT_TRUE(row.convertToBool(name)) << name;
    }
    for (const char* name : {"TRUE", "yes", "zero", "blank", "absent"}) {
        EXPECT_FALSE(row.convertToBool(name)) << name;
    }
}

}  // namespace
