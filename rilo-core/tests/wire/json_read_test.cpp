/*
 * Checks the readers that turn a parsed JSON value into integers, strings, records, tagged unions
 * and collections, with the exact wording of their errors. Small helpers parse a text, run a
 * reader and reduce the outcome to one string, so a table of inputs and expected strings covers
 * success and failure alike. Record and union readers do not fill a struct themselves: they check
 * the shape and call back with a field index and a value, and the callback stores it.
 */
#include "rilo/wire/json_read.hpp"

#include <gtest/gtest.h>

#include <array>

namespace json = rilo::wire::json;
using json::Field;
using json::ReadStatus;
using json::RecordShape;
using json::Value;

namespace {

Value doc(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  // EXPECT_TRUE records a failure but does not stop the test, so a default value is returned
  // instead of dereferencing a failed result.
  return v.ok() ? *v : Value();
}

// Reads with `reader` and gives the value's text or "error: <description>".
template <typename Reader>
std::string outcome(std::string_view text, Reader reader) {
  auto r = reader(doc(text));
  if (!r.ok()) return "error: " + r.error();
  // std::to_string has no overload for the 128-bit type, so this value goes through the JSON
  // writer. A bool falls to the last branch and prints as 0 or 1.
  if constexpr (std::is_same_v<std::decay_t<decltype(*r)>, rilo::u128>) {
    return "ok " + json::to_compact(Value::from_u128(*r));
  } else if constexpr (std::is_same_v<std::decay_t<decltype(*r)>, std::string>) {
    return "ok " + *r;
  } else {
    return "ok " + std::to_string(*r);
  }
}

// A header-like record: three u64 fields, a string, and an optional u128 last.
constexpr std::array<Field, 4> HEADER_FIELDS = {{{"height"}, {"hash"}, {"time"}, {"work", true}}};
// The position of a field in this table is the index that read_record passes to its callback, and
// the place expected for it in the array form.
const RecordShape HEADER{"Header", HEADER_FIELDS};

// The members are declared in another order than HEADER_FIELDS; the switch in read_header links
// the two by index.
struct Header {
  std::uint64_t height = 0, time = 0;
  std::string hash;
  rilo::u128 work = 0;
};

rilo::Result<Header, std::string> read_header(const Value& v) {
  Header h;
  // Runs for known fields found in the input. An absent `work` brings no call, so h.work keeps its
  // initial 0. An error returned from here ends the read and becomes the error of the whole
  // record.
  auto status = json::read_record(v, HEADER, [&](std::size_t i, const Value& f) -> ReadStatus {
    switch (i) {
      case 0:
        return json::read_into(json::read_u64(f), h.height);
      case 1:
        return json::read_into(json::read_string(f), h.hash);
      case 2:
        return json::read_into(json::read_u64(f), h.time);
      default:
        return json::read_into(json::read_u128(f), h.work);
    }
  });
  if (!status) return rilo::make_err(std::move(status).error());
  return h;
}

std::string header_outcome(std::string_view text) {
  auto h = read_header(doc(text));
  if (!h) return "error: " + h.error();
  return "ok " + std::to_string(h->height) + " " + h->hash + " " + std::to_string(h->time) + " " +
         json::to_compact(Value::from_u128(h->work));
}

// A payload-like union tagged "type" with three variants.
constexpr std::array<Field, 2> PAY_FIELDS = {{{"to"}, {"amount"}}};
constexpr std::array<Field, 1> CLOSE_FIELDS = {{{"id"}}};
constexpr std::array<Field, 0> PING_FIELDS = {};
// A variant's position here is the number handed to the selecting callback and returned by
// read_tagged on success. Ping has no fields, so its tag alone is enough.
constexpr std::array<RecordShape, 3> PAYLOAD_VARIANTS = {
    {{"Pay", PAY_FIELDS}, {"Close", CLOSE_FIELDS}, {"Ping", PING_FIELDS}}};
const json::UnionShape PAYLOAD{"Payload", "type", PAYLOAD_VARIANTS};

// "Variant(field=value,...)" or "error: ..."
std::string payload_outcome(std::string_view text) {
  std::string seen;
  // 99 is not a variant index, so the comparison below fails if the selecting callback did not
  // run.
  std::size_t selected = 99;
  // The first callback must run before the second, which looks up field names with `selected`.
  // This holds even when the tag comes last in the object, as in
  // {"to":"a","amount":"5","type":"Pay"}.
  auto r = json::read_tagged(
      doc(text), PAYLOAD, [&](std::size_t variant) { selected = variant; },
      [&](std::size_t i, const Value& f) -> ReadStatus {
        std::string s;
        RILO_TRY(json::read_into(json::read_string(f), s));
        // Appends in the order of the calls, which is input order for objects: with `amount` first
        // the result is "Pay(amount=5,to=a,)".
        seen += std::string(PAYLOAD_VARIANTS[selected].fields[i].name) + "=" + s + ",";
        return {};
      });
  if (!r) return "error: " + r.error();
  EXPECT_EQ(*r, selected);
  return std::string(PAYLOAD_VARIANTS[*r].name) + "(" + seen + ")";
}

}  // namespace

TEST(JsonRead, UnsignedIntegers) {
  // An empty expected string means that width is not checked for this text. 4294967296 is 2^32, so
  // it is refused as u32 and taken as u64; 18446744073709551616 is 2^64 and needs u128. The kind
  // follows the spelling: 5.0 and 1e3 are floating point although whole, and -0 is an integer that
  // is still refused.
  const std::tuple<const char*, std::string, std::string, std::string> cases[] = {
      // text, u32, u64, u128
      {"0", "ok 0", "ok 0", "ok 0"},
      {"4294967295", "ok 4294967295", "ok 4294967295", "ok 4294967295"},
      {"4294967296", "error: invalid value: integer `4294967296`, expected u32", "ok 4294967296",
       "ok 4294967296"},
      {"18446744073709551616", "error: invalid value: integer `18446744073709551616`, expected u32",
       "error: invalid value: integer `18446744073709551616`, expected u64",
       "ok 18446744073709551616"},
      {"340282366920938463463374607431768211455", "", "",
       "ok 340282366920938463463374607431768211455"},
      {"340282366920938463463374607431768211456", "", "",
       "error: invalid value: integer `340282366920938463463374607431768211456`, expected u128"},
      {"1000000000000000000000000000000000000000000", "", "",
       "error: invalid value: integer `1000000000000000000000000000000000000000000`, expected "
       "u128"},
      {"-1", "error: invalid value: integer `-1`, expected u32",
       "error: invalid value: integer `-1`, expected u64",
       "error: invalid value: integer `-1`, expected u128"},
      {"-0", "error: invalid value: integer `-0`, expected u32", "", ""},
      {"1.5", "", "error: invalid type: floating point `1.5`, expected u64",
       "error: invalid type: floating point `1.5`, expected u128"},
      {"1e3", "", "error: invalid type: floating point `1e3`, expected u64", ""},
      {"5.0", "error: invalid type: floating point `5.0`, expected u32", "", ""},
      {"\"5\"", "error: invalid type: string \"5\", expected u32",
       "error: invalid type: string \"5\", expected u64",
       "error: invalid type: string \"5\", expected u128"},
      {"null", "", "error: invalid type: null, expected u64", ""},
      {"true", "", "error: invalid type: boolean `true`, expected u64", ""},
      {"[1]", "", "error: invalid type: sequence, expected u64", ""},
      {"{}", "", "error: invalid type: map, expected u64", ""},
  };
  for (const auto& [text, u32, u64, u128] : cases) {
    if (!u32.empty()) {
      EXPECT_EQ(outcome(text, json::read_u32), u32) << text;
    }
    if (!u64.empty()) {
      EXPECT_EQ(outcome(text, json::read_u64), u64) << text;
    }
    if (!u128.empty()) {
      EXPECT_EQ(outcome(text, json::read_u128), u128) << text;
    }
  }
}

TEST(JsonRead, StringsAndBooleans) {
  EXPECT_EQ(outcome("\"a\\nb\"", json::read_string), "ok a\nb");
  EXPECT_EQ(outcome("5", json::read_string), "error: invalid type: integer `5`, expected a string");
  EXPECT_EQ(outcome("false", json::read_bool), "ok 0");
  EXPECT_EQ(outcome("\"true\"", json::read_bool),
            "error: invalid type: string \"true\", expected a boolean");
  // The temporary document lives until the end of the full expression, long enough for the view to
  // be compared.
  EXPECT_EQ(*json::read_string_view(doc("\"xy\"")), "xy");
}

TEST(JsonRead, RecordObjectAndArrayForms) {
  // With two required fields absent, the first in table order is named: {"time":2} reports
  // `height`. A duplicate is found before its value is read, so the second "hash", a 5, does not
  // give a type error. Unknown names are skipped. An optional field may be left out but may not be
  // null. In the array form a bad element is reported before a short length, so ["1"] fails on its
  // type.
  const std::pair<const char*, std::string> cases[] = {
      {R"({"height":1,"hash":"h","time":2,"work":3})", "ok 1 h 2 3"},
      {R"({"work":3,"time":2,"hash":"h","height":1})", "ok 1 h 2 3"},
      {R"({"height":1,"hash":"h","time":2})", "ok 1 h 2 0"},
      {R"({"memo":[{}],"height":1,"hash":"h","time":2,"extra":null})", "ok 1 h 2 0"},
      {R"({"time":2})", "error: missing field `height`"},
      {R"({"height":1,"time":2})", "error: missing field `hash`"},
      {R"({"height":1,"hash":"h","height":1,"time":2})", "error: duplicate field `height`"},
      // Errors are reported where they are met, before later duplicates or missing fields.
      {R"({"height":"1","height":1})", "error: invalid type: string \"1\", expected u64"},
      {R"({"hash":"h","hash":5})", "error: duplicate field `hash`"},
      {R"({"height":1,"hash":"h","time":2,"work":1.5})",
       "error: invalid type: floating point `1.5`, expected u128"},
      {R"({"height":1,"hash":"h","time":2,"work":null})",
       "error: invalid type: null, expected u128"},
      {R"([1,"h",2,340282366920938463463374607431768211455])",
       "ok 1 h 2 340282366920938463463374607431768211455"},
      {R"([1,"h",2])", "ok 1 h 2 0"},
      {R"([1,"h"])", "error: invalid length 2, expected struct Header with 4 elements"},
      {R"([])", "error: invalid length 0, expected struct Header with 4 elements"},
      {R"([1,"h",2,3,4])", "error: invalid length 5, expected fewer elements in array"},
      {R"(["1"])", "error: invalid type: string \"1\", expected u64"},
      {"null", "error: invalid type: null, expected struct Header"},
      {"\"x\"", "error: invalid type: string \"x\", expected struct Header"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(header_outcome(text), expected) << text;
}

TEST(JsonRead, TaggedUnion) {
  // Lengths in the array form leave out the tag: ["Pay","a"] counts as 1 of 2. Variant names are
  // case-sensitive, and `to` is skipped as unknown once the tag says Close.
  const std::pair<const char*, std::string> cases[] = {
      {R"({"type":"Pay","to":"a","amount":"5"})", "Pay(to=a,amount=5,)"},
      {R"({"to":"a","amount":"5","type":"Pay"})", "Pay(to=a,amount=5,)"},
      {R"({"amount":"5","type":"Pay","memo":1,"to":"a"})", "Pay(amount=5,to=a,)"},
      {R"({"type":"Close","id":"c","to":"stray"})", "Close(id=c,)"},
      {R"({"type":"Ping"})", "Ping()"},
      {R"({"to":"a","amount":"5"})", "error: missing field `type`"},
      {R"({"type":"pay","to":"a","amount":"5"})",
       "error: unknown variant `pay`, expected one of `Pay`, `Close`, `Ping`"},
      {R"({"type":"Pay","to":"a","type":"Pay","amount":"5"})", "error: duplicate field `type`"},
      {R"({"type":"Pay","to":"a"})", "error: missing field `amount`"},
      {R"({"type":"Pay","to":"a","to":"b","amount":"5"})", "error: duplicate field `to`"},
      {R"({"type":"Pay","to":"a","amount":5})",
       "error: invalid type: integer `5`, expected a string"},
      {R"({"type":3})", "error: invalid type: integer `3`, expected variant identifier"},
      {R"(["Pay","a","5"])", "Pay(to=a,amount=5,)"},
      {R"(["Ping"])", "Ping()"},
      {R"(["Pay","a"])",
       "error: invalid length 1, expected struct variant Payload::Pay with 2 elements"},
      {R"(["Close","c","d"])", "error: invalid length 2, expected fewer elements in array"},
      {R"([])", "error: missing field `type`"},
      {R"(["Nope"])", "error: unknown variant `Nope`, expected one of `Pay`, `Close`, `Ping`"},
      {"null", "error: invalid type: null, expected internally tagged enum Payload"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(payload_outcome(text), expected) << text;
}

TEST(JsonRead, UnitVariantsAndVariantLists) {
  constexpr std::array<std::string_view, 3> STATUS = {"OPEN", "CLOSED", "REFUNDED"};
  auto status = [&](std::string_view text) {
    auto r = json::read_unit_variant(doc(text), "Status", STATUS);
    return r.ok() ? std::to_string(*r) : r.error();
  };
  EXPECT_EQ(status("\"CLOSED\""), "1");
  EXPECT_EQ(status("\"open\""),
            "unknown variant `open`, expected one of `OPEN`, `CLOSED`, `REFUNDED`");
  EXPECT_EQ(status("0"), "invalid type: integer `0`, expected enum Status");

  // The wording depends on the count: one name stands alone, two are joined by `or`, and three or
  // four follow `one of`.
  constexpr std::array<std::string_view, 4> FOUR = {"A", "B", "C", "D"};
  EXPECT_EQ(json::unknown_variant("x", FOUR),
            "unknown variant `x`, expected one of `A`, `B`, `C`, `D`");
  EXPECT_EQ(json::unknown_variant("x", std::span(FOUR).first(2)),
            "unknown variant `x`, expected `A` or `B`");
  EXPECT_EQ(json::unknown_variant("x", std::span(FOUR).first(1)),
            "unknown variant `x`, expected `A`");
}

TEST(JsonRead, SequencesMapsAndText) {
  std::vector<std::uint64_t> numbers;
  auto r = json::read_array(doc("[3,1,2]"), [&](std::size_t, const Value& e) -> ReadStatus {
    // emplace_back adds a zero first and gives a reference to it, which read_into fills. The
    // reference is used up before the next call can make the vector grow.
    return json::read_into(json::read_u64(e), numbers.emplace_back());
  });
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(numbers, (std::vector<std::uint64_t>{3, 1, 2}));
  EXPECT_EQ(
      json::read_array(doc("{}"), [](std::size_t, const Value&) { return ReadStatus(); }).error(),
      "invalid type: map, expected a sequence");

  std::vector<std::string> keys;
  r = json::read_map(doc(R"({"b":1,"a":2,"b":3})"), [&](std::string_view k, const Value&) {
    // Copied into a string because the document is a temporary that ends with this statement.
    // read_map passes on repeated keys, so a caller that needs them unique must check for itself.
    keys.emplace_back(k);
    return ReadStatus();
  });
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(json::read_map(doc("[]"), [](std::string_view, const Value&) { return ReadStatus(); })
                .error(),
            "invalid type: sequence, expected a map");

  EXPECT_EQ(*json::read_text("  7 ", json::read_u64), 7u);
  EXPECT_EQ(json::read_text("[", json::read_u64).error().rfind("parse error at line 1", 0), 0u);
}
