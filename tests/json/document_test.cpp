// Path operations of JsonDocument, as tables of cases over small documents.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "test_util.h"

namespace vd {
namespace {

using test::G;
using test::join;

const char* const kDocA = R"({"a":{"b":null},"c":[1,"x",true]})";
const char* const kDocB = R"({"b":1,"a":[true,null,"x"]})";

struct Case {
  const char* what;
  std::function<std::string(JsonDocument&)> run;
  std::string expected;
};

void run_cases(const char* doc_text, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JsonDocument doc;
    ASSERT_TRUE(doc.load(doc_text));
    EXPECT_EQ(c.run(doc), c.expected);
  }
}

std::string b(bool v) { return v ? "true" : "false"; }
std::string n(double v) { return std::to_string(v); }
// A count and the pieces it filled in, in that order.
std::string counted(int32_t count, const std::vector<Text>& pieces) { return n(count) + join(pieces); }

TEST(JsonDocumentRead, DocumentA) {
  std::vector<Text> out;
  run_cases(kDocA, {
                       {"count of an array", [](auto& d) { return n(d.count("c")); }, n(3)},
                       {"count of an object", [](auto& d) { return n(d.count("a")); }, n(0)},
                       {"count of a missing member", [](auto& d) { return n(d.count("zz")); }, n(0)},
                       {"count through null", [](auto& d) { return n(d.count("a.b.c")); }, n(0)},
                       {"array as plain text", [](auto& d) { return d.get_text("c"); }, "1,x,true"},
                       {"array as JSON", [](auto& d) { return d.get_text("c", true); }, R"([1,"x",true])"},
                       {"string item", [](auto& d) { return d.get_text("c[1]"); }, "x"},
                       {"string item as JSON", [](auto& d) { return d.get_text("c[1]", true); }, R"("x")"},
                       {"null as plain text fails", [](auto& d) { return d.get_text("a.b"); }, ""},
                       {"null as JSON", [](auto& d) { return d.get_text("a.b", true); }, "null"},
                       {"missing as JSON fails", [](auto& d) { return d.get_text("zz", true); }, ""},
                       {"object as plain text", [](auto& d) { return d.get_text("a"); }, "[object Object]"},
                       {"root as JSON", [](auto& d) { return d.get_json(""); }, kDocA},
                       {"root by its name", [](auto& d) { return d.get_json("da"); }, kDocA},
                       {"number as plain text", [](auto& d) { return d.get_text("c[0]"); }, "1"},
                       {"boolean as plain text", [](auto& d) { return d.get_text("c[2]"); }, "true"},
                       {"quoted member name", [](auto& d) { return d.get_json("[\"c\"][1]"); }, R"("x")"},
                       {"single-quoted member name", [](auto& d) { return d.get_json("['a']"); }, R"({"b":null})"},
                       {"index-named member of an array", [](auto& d) { return d.get_json("c['1']"); }, R"("x")"},
                       {"negative index reads nothing", [](auto& d) { return d.get_json("c[-1]"); }, ""},
                       {"index past the end", [](auto& d) { return d.get_json("c[3]"); }, ""},
                       {"step into a string", [](auto& d) { return d.get_json("c[1].x"); }, ""},
                       {"path with a space is no path", [](auto& d) { return d.get_json("c [1]"); }, ""},
                       {"exists a", [](auto& d) { return b(d.exists("a")); }, "true"},
                       {"exists a.b (null)", [](auto& d) { return b(d.exists("a.b")); }, "false"},
                       {"exists a.b.c", [](auto& d) { return b(d.exists("a.b.c")); }, "false"},
                       {"exists zz", [](auto& d) { return b(d.exists("zz")); }, "false"},
                       {"item text 0 plain (a number)", [](auto& d) { return d.get_item_text(0, "c"); }, ""},
                       {"item text 0 as JSON", [](auto& d) { return d.get_item_text(0, "c", true); }, "1"},
                       {"item text 1", [](auto& d) { return d.get_item_text(1, "c"); }, "x"},
                       {"item text past the end", [](auto& d) { return d.get_item_text(9, "c", true); }, ""},
                       {"number of a number", [](auto& d) { return n(d.get_number("c[0]")); }, n(1)},
                       {"number of true", [](auto& d) { return n(d.get_number("c[2]")); }, n(-1)},
                       {"number of a non-numeric text", [](auto& d) { return n(d.get_number("c[1]")); }, n(0)},
                       {"number of an object", [](auto& d) { return n(d.get_number("a")); }, n(0)},
                       {"member names of the root",
                        [&](auto& d) {
                          int32_t k = d.member_names(out, "");
                          return counted(k, out);
                        },
                        n(2) + "a|c"},
                       {"member names of an array",
                        [&](auto& d) {
                          int32_t k = d.member_names(out, "c");
                          return counted(k, out);
                        },
                        n(0)},
                       {"leaves, flat",
                        [&](auto& d) {
                          int32_t k = d.leaf_values(out, "");
                          return counted(k, out);
                        },
                        n(0)},
                       {"leaves, recursive",
                        [&](auto& d) {
                          int32_t k = d.leaf_values(out, "", true);
                          return counted(k, out);
                        },
                        n(3) + "1|x|true"},
                       {"leaves of an array",
                        [&](auto& d) {
                          int32_t k = d.leaf_values(out, "c");
                          return counted(k, out);
                        },
                        n(3) + "1|x|true"},
                       {"leaves through a missing member",
                        [&](auto& d) {
                          int32_t k = d.leaf_values(out, "q.r");
                          return counted(k, out);
                        },
                        n(0)},
                       // The built-in length of arrays and strings.
                       {"length of an array", [](auto& d) { return d.get_text("c.length"); }, "3"},
                       {"length as JSON", [](auto& d) { return d.get_text("c['length']", true); }, "3"},
                       {"length of a string", [](auto& d) { return d.get_text("c[1].length"); }, "1"},
                       {"length as a number", [](auto& d) { return n(d.get_number("c.length")); }, n(3)},
                       {"length exists", [](auto& d) { return b(d.exists("c.length")); }, "true"},
                       {"length resolves",
                        [](auto& d) {
                          Text p = "c.length";
                          return b(d.resolve_path(p)) + p;
                        },
                        "trueda.c.length"},
                       {"a length is no array", [](auto& d) { return n(d.count("c.length")); }, n(0)},
                       {"an object has no length", [](auto& d) { return d.get_text("a.length", true); }, ""},
                       {"a number has no length", [](auto& d) { return d.get_text("c[0].length", true); }, ""},
                       {"length's document", [](auto& d) { return d.get_document("c.length").to_text(); }, "3"},
                   });
}

TEST(JsonDocumentRead, TypeCodes) {
  JsonDocument doc;
  ASSERT_TRUE(doc.load(kDocA));
  const std::pair<const char*, int32_t> cases[] = {
      {"a", 4},    {"a.b", 0},      {"a.b.c", -1},      {"zz", 0},         {"c", 5},
      {"c[0]", 2}, {"c[1]", 6},     {"c[2]", 1},        {"", 4},           {"c..x", -1},
      {"[", -1},   {"c.length", 2}, {"c[1].length", 2}, {"c.length.x", 0}, {"a.length", 0},
  };
  for (auto& [path, code] : cases) EXPECT_EQ(doc.type_of(path), code) << path;
}

TEST(JsonDocumentRead, ResolvePathRootsPaths) {
  JsonDocument doc;
  ASSERT_TRUE(doc.load(R"({"date":1,"da":{"x":2},"Vocabulary_database":[]})"));
  struct {
    const char* path;
    bool found;
    const char* rooted;
  } cases[] = {
      {"date", true, "da.date"},
      {"[\"date\"]", true, "da[\"date\"]"},
      {"", true, "da"},
      {"da", true, "da"},  // the root, not the member named da
      {"da.Vocabulary_database", true, "da.Vocabulary_database"},
      {"da.new", false, "da.da.new"},
      {"da.x", true, "da.da.x"},  // da.x is missing, so the member da is meant
      {"zz", false, "da.zz"},
      {"[2]", false, "da[2]"},
  };
  for (auto& c : cases) {
    Text path = c.path;
    EXPECT_EQ(doc.resolve_path(path), c.found) << c.path;
    EXPECT_EQ(path, c.rooted) << c.path;
  }
  EXPECT_EQ(doc.get_text("date"), "1");
  JsonDocument plain;
  ASSERT_TRUE(plain.load(R"({"date":1})"));
  EXPECT_FALSE(plain.set_value("da.new", "1", true));  // da.da.new: there is no da.da
  EXPECT_TRUE(plain.set_value("new", "1", true));
  EXPECT_TRUE(plain.set_value("da.new", "2", true));  // now da.new exists
  EXPECT_EQ(plain.to_text(), R"({"date":1,"new":2})");
}

TEST(JsonDocumentWrite, DocumentA) {
  auto after = [](std::function<bool(JsonDocument&)> op, bool result = true) {
    return [op, result](JsonDocument& d) {
      bool r = op(d);
      return (r == result ? std::string() : "unexpected result ") + d.to_text();
    };
  };
  run_cases(
      kDocA,
      {
          {"plain text with quotes added at the end", after([](auto& d) { return d.set_value("d", "it's \"q\""); }),
           R"({"a":{"b":null},"c":[1,"x",true],"d":"it's \"q\""})"},
          {"object merged into an object", after([](auto& d) { return d.set_value("a", R"({"e":1})", true); }),
           R"({"a":{"b":null,"e":1},"c":[1,"x",true]})"},
          {"array replaces an array", after([](auto& d) { return d.set_value("c", "[2]", true); }),
           R"({"a":{"b":null},"c":[2]})"},
          {"replacement keeps the member's place", after([](auto& d) { return d.set_value("a", "7", true); }),
           R"({"a":7,"c":[1,"x",true]})"},
          {"empty JSON value stands for {}", after([](auto& d) { return d.set_value("n", "", true); }),
           R"({"a":{"b":null},"c":[1,"x",true],"n":{}})"},
          {"JSON string value is evaluated once more", after([](auto& d) { return d.set_value("n", "\"5\"", true); }),
           R"({"a":{"b":null},"c":[1,"x",true],"n":5})"},
          {"missing parent fails", after([](auto& d) { return d.set_value("x.y", "1"); }, false), kDocA},
          {"null parent fails", after([](auto& d) { return d.set_value("a.b.c", "1"); }, false), kDocA},
          {"invalid JSON fails", after([](auto& d) { return d.set_value("c", "[1,", true); }, false), kDocA},
          {"item of an array set by path", after([](auto& d) { return d.set_value("c[1]", "y"); }),
           R"({"a":{"b":null},"c":[1,"y",true]})"},
          {"a whole root", after([](auto& d) { return d.set_value("", "[1]", true); }), "[1]"},
          {"append", after([](auto& d) { return d.append("4", "c", true); }), R"({"a":{"b":null},"c":[1,"x",true,4]})"},
          {"append at the front", after([](auto& d) { return d.append("4", "c", true, true); }),
           R"({"a":{"b":null},"c":[4,1,"x",true]})"},
          {"append to an object replaces it", after([](auto& d) { return d.append("4", "a", true); }),
           R"({"a":[4],"c":[1,"x",true]})"},
          {"append to a missing member", after([](auto& d) { return d.append("{\"k\":1}", "m", true); }),
           R"({"a":{"b":null},"c":[1,"x",true],"m":[{"k":1}]})"},
          {"append of nothing still makes the array", after([](auto& d) { return d.append("", "m", true); }),
           R"({"a":{"b":null},"c":[1,"x",true],"m":[]})"},
          {"append through null fails", after([](auto& d) { return d.append("1", "a.b.c", true); }, false), kDocA},
          {"set_item past the end leaves holes", after([](auto& d) { return d.set_item(5, "c", "5", true); }),
           R"({"a":{"b":null},"c":[1,"x",true,null,null,5]})"},
          {"set_item in place", after([](auto& d) { return d.set_item(0, "c", "{}", true); }),
           R"({"a":{"b":null},"c":[{},"x",true]})"},
          {"set_item on an object sets the member named by the index",
           after([](auto& d) { return d.set_item(2, "a", "2", true); }), R"({"a":{"b":null,"2":2},"c":[1,"x",true]})"},
          {"set_item on a missing array fails", after([](auto& d) { return d.set_item(0, "q", "1", true); }, false),
           kDocA},
          {"set_item with an empty JSON value fails",
           after([](auto& d) { return d.set_item(0, "c", "", true); }, false), kDocA},
          {"remove_item", after([](auto& d) { return d.remove_item(0, "c"); }), R"({"a":{"b":null},"c":["x",true]})"},
          {"remove_item from the end", after([](auto& d) { return d.remove_item(-1, "c"); }),
           R"({"a":{"b":null},"c":[1,"x"]})"},
          {"remove_item far before the start takes the first", after([](auto& d) { return d.remove_item(-9, "c"); }),
           R"({"a":{"b":null},"c":["x",true]})"},
          {"remove_item past the end", after([](auto& d) { return d.remove_item(3, "c"); }), kDocA},
          {"remove_item on an object fails", after([](auto& d) { return d.remove_item(0, "a"); }, false), kDocA},
          {"remove an item leaves a hole", after([](auto& d) { return d.remove("c[0]"); }),
           R"({"a":{"b":null},"c":[null,"x",true]})"},
          {"remove a member", after([](auto& d) { return d.remove("a"); }), R"({"c":[1,"x",true]})"},
          {"remove a missing member", after([](auto& d) { return d.remove("zz"); }), kDocA},
          {"remove the root", after([](auto& d) { return d.remove(""); }, false), kDocA},
          {"set_parsed of nothing hides the member", after([](auto& d) { return d.set_parsed("a", ""); }),
           R"({"c":[1,"x",true]})"},
          {"set_parsed of nothing in an array", after([](auto& d) { return d.set_parsed("c[2]", ""); }),
           R"({"a":{"b":null},"c":[1,"x",null]})"},
          {"set_parsed does not merge", after([](auto& d) { return d.set_parsed("a", R"({"e":1})"); }),
           R"({"a":{"e":1},"c":[1,"x",true]})"},
          {"set_number", after([](auto& d) { return d.set_number("a.b", 1.5); }),
           R"({"a":{"b":1.5},"c":[1,"x",true]})"},
          {"set_number keeps 13 digits", after([](auto& d) { return d.set_number("n", 3.14159265358979); }),
           R"({"a":{"b":null},"c":[1,"x",true],"n":3.14159265359})"},
          {"set_number of a large number", after([](auto& d) { return d.set_number("n", 1e15); }),
           R"({"a":{"b":null},"c":[1,"x",true],"n":1000000000000000})"},
          {"set_number of infinity fails", after([](auto& d) { return d.set_number("n", 1.0 / 0.0); }, false), kDocA},
          {"clear", after([](auto& d) { return d.clear(); }), "{}"},
          // A line comment at the end of a text that the statement passes in
          // parentheses hides the closing one; a line break ends it.
          {"set_parsed with a final line comment", after([](auto& d) { return d.set_parsed("a", "1 // x"); }, false),
           kDocA},
          {"set_parsed with a line comment and a line break",
           after([](auto& d) { return d.set_parsed("a", "1 // x\n"); }), R"({"a":1,"c":[1,"x",true]})"},
          {"set_value replacing, final line comment",
           after([](auto& d) { return d.set_value("c", "[2] // x", true); }, false), kDocA},
          {"set_value merging, final line comment",
           after([](auto& d) { return d.set_value("a", R"({"e":1} // x)", true); }, false), kDocA},
          {"set_value merging, comment inside",
           after([](auto& d) { return d.set_value("a", R"({/*x*/"e":1})", true); }),
           R"({"a":{"b":null,"e":1},"c":[1,"x",true]})"},
          {"set_value merging only a comment", after([](auto& d) { return d.set_value("a", " /*x*/ ", true); }), kDocA},
          {"append with a final line comment", after([](auto& d) { return d.append("4 // x", "c", true); }, false),
           kDocA},
          {"append with a line comment and a line break",
           after([](auto& d) { return d.append("4 // x\n", "c", true); }), R"({"a":{"b":null},"c":[1,"x",true,4]})"},
          {"append of only a comment adds no item", after([](auto& d) { return d.append("/*x*/", "m", true); }),
           R"({"a":{"b":null},"c":[1,"x",true],"m":[]})"},
          {"set_item's right side may end in a line comment",
           after([](auto& d) { return d.set_item(0, "c", "4 // x", true); }), R"({"a":{"b":null},"c":[4,"x",true]})"},
          {"set_parsed of undefined hides the member", after([](auto& d) { return d.set_parsed("a", "undefined"); }),
           R"({"c":[1,"x",true]})"},
          {"set_item of NaN", after([](auto& d) { return d.set_item(0, "c", "NaN", true); }),
           R"({"a":{"b":null},"c":[null,"x",true]})"},
          // Properties the document does not keep: the statement succeeds, nothing
          // shows.
          {"property of an array", after([](auto& d) { return d.set_value("c.x", "v"); }), kDocA},
          {"property of a string", after([](auto& d) { return d.set_value("c[1].x", "v"); }), kDocA},
          {"property of a number, as JSON", after([](auto& d) { return d.set_value("c[0].x", "5", true); }), kDocA},
          {"property of a boolean, by set_parsed", after([](auto& d) { return d.set_parsed("c[2].x", "[1]"); }), kDocA},
          {"set_number on a property of an array", after([](auto& d) { return d.set_number("c.x", 1); }), kDocA},
          {"set_item on a string", after([](auto& d) { return d.set_item(0, "c[1]", "1", true); }), kDocA},
          {"set_item on a number, plain text", after([](auto& d) { return d.set_item(3, "c[0]", "v"); }), kDocA},
          {"set_item at a negative index", after([](auto& d) { return d.set_item(-1, "c", "\"v\"", true); }), kDocA},
          {"set_item on a string, invalid JSON",
           after([](auto& d) { return d.set_item(0, "c[1]", "[1,", true); }, false), kDocA},
          {"append to a property of an array", after([](auto& d) { return d.append("4", "c.x", true); }), kDocA},
          {"append to a property of a string", after([](auto& d) { return d.append("4", "c[1].x", true); }, false),
           kDocA},
          // An array's length written.
          {"length shortened", after([](auto& d) { return d.set_value("c.length", "1", true); }),
           R"({"a":{"b":null},"c":[1]})"},
          {"length grown with holes", after([](auto& d) { return d.set_number("c.length", 5); }),
           R"({"a":{"b":null},"c":[1,"x",true,null,null]})"},
          {"length from a decimal text", after([](auto& d) { return d.set_value("c.length", " 2 "); }),
           R"({"a":{"b":null},"c":[1,"x"]})"},
          {"length from a text that is no number", after([](auto& d) { return d.set_value("c.length", "x"); }, false),
           kDocA},
          {"negative length", after([](auto& d) { return d.set_value("c.length", "-1", true); }, false), kDocA},
          {"fractional length", after([](auto& d) { return d.set_number("c.length", 1.5); }, false), kDocA},
          {"a string's length keeps nothing", after([](auto& d) { return d.set_value("c[1].length", "5", true); }),
           kDocA},
          {"set_item on a length keeps nothing", after([](auto& d) { return d.set_item(0, "c.length", "1", true); }),
           kDocA},
          {"a length cannot be removed", after([](auto& d) { return d.remove("c.length"); }, false), kDocA},
          {"nor a string's", after([](auto& d) { return d.remove("c[1].length"); }, false), kDocA},
          {"remove_item on a length", after([](auto& d) { return d.remove_item(0, "c.length"); }, false), kDocA},
          // Paths outside the path syntax fail and change nothing.
          {"empty step", after([](auto& d) { return d.set_value("c..x", "1"); }, false), kDocA},
          {"index with a leading zero", after([](auto& d) { return d.append("4", "c[01]", true); }, false), kDocA},
          {"space in the brackets", after([](auto& d) { return d.remove("c[ 0]"); }, false), kDocA},
          {"unclosed bracket", after([](auto& d) { return d.set_item(0, "c[1", "1", true); }, false), kDocA},
          {"full-width comma in a name", after([](auto& d) { return d.set_parsed(G("a，b"), "1"); }, false), kDocA},
          {"full-width parentheses as a name", after([](auto& d) { return d.set_number(G("（x）"), 1); }, false),
           kDocA},
          {"remove_item through a bad path", after([](auto& d) { return d.remove_item(0, "c]"); }, false), kDocA},
      });
}

TEST(JsonDocumentWrite, NumberMemberFromDecimalText) {
  JsonDocument doc;
  ASSERT_TRUE(doc.set_value("Occurrences", "5", true));
  EXPECT_EQ(doc.to_text(), R"({"Occurrences":5})");
  EXPECT_EQ(doc.get_text("Occurrences", true), "5");
}

TEST(JsonDocumentWrite, MergeRules) {
  JsonDocument doc;
  ASSERT_TRUE(doc.load(R"({"o":{"s":"t","n":5,"z":null,"arr":[0],"in":{"d":2},"keep":1}})"));
  ASSERT_TRUE(doc.set_value("o", R"({"in":{"c":1},"arr":[1,2],"n":6,"z":{"q":1},"s":false,"new":[]})", true));
  EXPECT_EQ(doc.get_json("o"), R"({"s":false,"n":6,"z":{"q":1},"arr":[0,1,2],"in":{"d":2,"c":1},"keep":1,"new":[]})");
  // A value of another kind laid over an object replaces it.
  ASSERT_TRUE(doc.set_value("o", "[1]", true));
  EXPECT_EQ(doc.get_json("o"), "[1]");
}

TEST(JsonDocumentWrite, PlainTextIsStoredAsItIs) {
  // Whatever a plain text holds, it is stored as that string: set_value,
  // append and set_item alike, and every reader gives it back unchanged, the
  // JSON ones as a string that reads back as the text.
  const Text texts[] = {"a\\b",         "\\", "a\\\\nb\\",      "it's", "\"q\"", "line\r\nbreak\ttab",
                        "');da.x=1;('", "",   G("词汇\\（列）")};
  // The text that a JSON string denotes.
  auto denoted = [](const Text& json) {
    JsonDocument d;
    return d.load(json, true) ? d.get_text("") : Text("(no JSON string)");
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t);
    JsonDocument doc;
    ASSERT_TRUE(doc.set_value("s", t));
    ASSERT_TRUE(doc.append(t, "list"));
    ASSERT_TRUE(doc.set_item(1, "list", t));
    ASSERT_TRUE(doc.set_item(2, "list", "{}", true));
    ASSERT_TRUE(doc.set_value("list[2].k", t));
    EXPECT_EQ(doc.get_text("s"), t);
    EXPECT_EQ(doc.get_item_text(0, "list"), t);
    EXPECT_EQ(doc.get_item_text(1, "list"), t);
    std::vector<Text> names;
    EXPECT_EQ(doc.member_names(names, ""), 2);

    // The JSON readers.
    EXPECT_EQ(denoted(doc.get_text("s", true)), t);
    EXPECT_EQ(denoted(doc.get_json("list[2].k")), t);
    EXPECT_EQ(denoted(doc.get_item_text(0, "list", true)), t);
    std::vector<Text> leaves;
    EXPECT_EQ(doc.leaf_values(leaves, "list", true), t.empty() ? 2 : 3);  // an empty last piece is dropped
    for (const Text& leaf : leaves) EXPECT_EQ(leaf, t);

    // Through serialized text: to_text, get_document, get_item_document.
    JsonDocument back;
    ASSERT_TRUE(back.load(doc.to_text()));
    EXPECT_EQ(back.to_text(), doc.to_text());
    EXPECT_EQ(back.get_text("s"), t);
    EXPECT_EQ(back.get_item_text(1, "list"), t);
    JsonDocument whole = doc.get_document("");
    EXPECT_EQ(whole.to_text(), doc.to_text());
    EXPECT_EQ(whole.get_text("list[2].k"), t);
    JsonDocument list = doc.get_document("list");
    EXPECT_EQ(list.get_item_text(1, ""), t);
    EXPECT_EQ(list.get_text("[2].k"), t);
    EXPECT_EQ(doc.get_item_document(2, "list").get_text("k"), t);
  }
}

TEST(JsonDocumentWrite, BackslashIsWrittenDoubled) {
  JsonDocument doc;
  ASSERT_TRUE(doc.set_value("p", "a\\b"));
  EXPECT_EQ(doc.to_text(), R"({"p":"a\\b"})");
  EXPECT_EQ(doc.get_text("p", true), R"("a\\b")");
  ASSERT_TRUE(doc.load(R"({"p":"a\\b"})"));
  EXPECT_EQ(doc.get_text("p"), "a\\b");
  EXPECT_EQ(doc.to_text(), R"({"p":"a\\b"})");
}

TEST(JsonDocumentWrite, MembersKeepCreationOrder) {
  JsonDocument doc;
  ASSERT_TRUE(doc.load(R"({"z":1,"a":2})"));
  ASSERT_TRUE(doc.set_value("m", "3", true));
  ASSERT_TRUE(doc.set_value("a", "x"));
  ASSERT_TRUE(doc.remove("z"));
  ASSERT_TRUE(doc.set_value("z", "4", true));
  EXPECT_EQ(doc.to_text(), R"({"a":"x","m":3,"z":4})");
}

// Many names added and removed in a large object (which keeps a hash index)
// against a simple model of the member list.
TEST(JsonDocumentWrite, LargeObjectsAgreeWithAModel) {
  JsonDocument doc;
  std::vector<std::pair<std::string, int>> model;
  std::mt19937 rng(7);
  for (int step = 0; step < 3000; ++step) {
    std::string key = "k" + std::to_string(rng() % 150);
    auto it = std::find_if(model.begin(), model.end(), [&](auto& m) { return m.first == key; });
    if (rng() % 3 == 0) {
      ASSERT_TRUE(doc.remove(key));
      if (it != model.end()) model.erase(it);
    } else {
      ASSERT_TRUE(doc.set_value(key, std::to_string(step), true));
      if (it != model.end())
        it->second = step;
      else
        model.emplace_back(key, step);
    }
  }
  std::string expected = "{";
  for (auto& [k, v] : model) expected += (expected.size() > 1 ? ",\"" : "\"") + k + "\":" + std::to_string(v);
  expected += "}";
  EXPECT_EQ(doc.to_text(), expected);
  for (auto& [k, v] : model) EXPECT_EQ(doc.get_number(k), v) << k;
  EXPECT_EQ(doc.get_text("k999"), "");
}

TEST(JsonDocumentRead, MemberNamesAndLeavesSplitAsJoinedText) {
  JsonDocument doc;
  std::vector<Text> out{"stale"};
  ASSERT_TRUE(doc.load(R"({"":1,"x":2,"a\r\nb":3,"":4})"));
  EXPECT_EQ(doc.member_names(out, ""), 4);
  EXPECT_EQ(join(out), "|x|a|b");
  ASSERT_TRUE(doc.load(R"({"x":1,"":2})"));
  EXPECT_EQ(doc.member_names(out, ""), 1);  // an empty last name is dropped
  EXPECT_EQ(join(out), "x");
  ASSERT_TRUE(doc.load(R"({"a":[1,{"b":"s"},null],"c":true,"d":"","e":2.5})"));
  EXPECT_EQ(doc.leaf_values(out, "", true), 5);
  EXPECT_EQ(join(out), "1|s|true||2.5");
  ASSERT_TRUE(doc.load(G(R"(["p[2020年7月20日20时0分0秒]q",""])")));
  EXPECT_EQ(doc.leaf_values(out, ""), 2);  // the separator splits, the empty last value is dropped
  EXPECT_EQ(join(out), "p|q");
  EXPECT_EQ(doc.member_names(out, "zz.y"), 0);
  EXPECT_TRUE(out.empty());
}

TEST(JsonDocumentRead, GetNumberConvertsText) {
  JsonDocument doc;
  ASSERT_TRUE(doc.load(R"({"a":" 42 ","b":"-1.5e2","c":"4x","d":"","e":false,"f":"+7","g":null})"));
  const std::pair<const char*, double> cases[] = {{"a", 42}, {"b", -150}, {"c", 0},  {"d", 0},   {"e", 0},
                                                  {"f", 7},  {"g", 0},    {"zz", 0}, {"zz.y", 0}};
  for (auto& [path, v] : cases) EXPECT_EQ(doc.get_number(path), v) << path;
}

TEST(JsonDocumentRead, ChinesePathsAndValues) {
  JsonDocument doc;
  ASSERT_TRUE(doc.load(G(R"({"名字":{"意思":"衰退"},"x y":["装置，电子设备"]})")));
  EXPECT_EQ(doc.get_text(G("名字.意思")), G("衰退"));
  EXPECT_EQ(doc.get_text(G("[\"x y\"][0]")), G("装置，电子设备"));
  EXPECT_EQ(doc.get_text(G("名字['意思']"), true), G("\"衰退\""));
  EXPECT_EQ(doc.get_text(G("名字.意思.length")), "2");  // counted in UTF-16 units
}

// A bare name in a path is an identifier: letters of any script (Chinese
// characters, kana, Greek, full-width Latin, ...), digits after the first
// character, '_' and '$'. Punctuation, full-width or not, ends it, and what
// is left is no path.
TEST(JsonDocumentRead, BareNamesAreIdentifiers) {
  JsonDocument doc;
  const char* names[] = {"名字", "かなカナ", "αβ", "ёж", "é", "ｘ１", "Ⅲ", "々", "ㄅ", "a_$1", "x＿"};
  for (const char* name : names) ASSERT_TRUE(doc.set_value(G(name), G(name))) << name;
  for (const char* name : names) {
    EXPECT_EQ(doc.get_text(G(name)), G(name)) << name;
    EXPECT_EQ(doc.get_text(G((std::string("['") + name + "']").c_str())), G(name)) << name;
  }
  const char* not_names[] = {"a，b", "（x）", "x。", "；",  "：y", "！", "？",  "《书》", "「a」",
                             "、",   "·",     "１x", "＿x", "①",   "×",  "a b", "a\tb",   "\xE3\x80\x80"};
  for (const char* path : not_names) {
    Text p = G(path);
    ASSERT_TRUE(doc.set_parsed(G((std::string("['") + path + "']").c_str()), "1")) << path;
    EXPECT_EQ(doc.type_of(p), -1) << path;
    EXPECT_EQ(doc.get_text(p), "") << path;
    EXPECT_FALSE(doc.set_value(p, "2")) << path;
  }
  // The quoted form reaches any name.
  EXPECT_EQ(doc.get_text(G("['a，b']")), "1");
}

TEST(JsonDocumentLifecycle, CopySharesAndLoadReplaces) {
  JsonDocument a;
  JsonDocument c = a.copy();
  ASSERT_TRUE(c.set_value("k", "v"));
  EXPECT_EQ(a.to_text(), R"({"k":"v"})");
  c.destroy();
  EXPECT_EQ(c.to_text(), "");
  EXPECT_FALSE(c.load("{}"));  // a destroyed document stays empty
  EXPECT_FALSE(c.set_value("k", "w"));
  EXPECT_EQ(a.get_text("k"), "v");

  JsonDocument d = a.copy();
  ASSERT_TRUE(d.load("[1]"));  // a fresh engine: a keeps the old one
  EXPECT_EQ(a.to_text(), R"({"k":"v"})");
  EXPECT_EQ(d.to_text(), "[1]");
  d.start_engine();
  EXPECT_EQ(d.to_text(), "{}");
  EXPECT_EQ(a.engine_object(), a.engine);
}

TEST(JsonDocumentLifecycle, GetDocumentCopiesThroughText) {
  JsonDocument doc;
  ASSERT_TRUE(doc.load(R"({"r":{"n":"5","list":[1,{"u":2}]},"s":"5","t":"abc"})"));
  JsonDocument part = doc.get_document("r");
  EXPECT_EQ(part.to_text(), R"({"n":"5","list":[1,{"u":2}]})");
  ASSERT_TRUE(part.set_value("n", "6"));
  EXPECT_EQ(doc.get_text("r.n"), "5");  // independent of the original
  EXPECT_EQ(doc.get_item_document(1, "r.list").to_text(), R"({"u":2})");
  EXPECT_EQ(doc.get_document("missing").to_text(), "");
  EXPECT_EQ(doc.get_document("s").to_text(), "5");     // a string is evaluated once more
  EXPECT_EQ(doc.get_document("t").to_text(), "null");  // ... and "abc" names nothing
  EXPECT_EQ(doc.get_item_document(9, "r.list").to_text(), "");
}

TEST(JsonDocumentLifecycle, DepthIsBoundedForWrites) {
  JsonDocument doc;
  std::string deep = std::string(400, '[') + std::string(400, ']');
  ASSERT_TRUE(doc.set_value("a", deep, true));
  std::string path = "a";
  for (int i = 0; i < 300; ++i) path += "[0]";
  EXPECT_EQ(doc.type_of(path), 5);
  EXPECT_FALSE(doc.set_value(path, deep, true));  // 700 levels would be too deep
  EXPECT_FALSE(doc.append(deep, path, true));
  EXPECT_TRUE(doc.set_value(path, "[[1]]", true));
  EXPECT_FALSE(doc.set_item(100000000, "b", "1", true));
  ASSERT_TRUE(doc.set_value("b", "[]", true));
  EXPECT_FALSE(doc.set_item(100000000, "b", "1", true));  // far too long an array
  EXPECT_TRUE(doc.set_item(1000, "b", "1", true));
  EXPECT_EQ(doc.count("b"), 1001);
}

}  // namespace
}  // namespace vd
