/*
 * Drives the field tables that describe a struct once and serve three jobs: writing JSON text
 * directly, building a JSON value, and reading one back. Two small structs, one nested in the
 * other, exercise scalars, sequences, maps and an optional field, and a two-way variant exercises
 * tagged unions. The tests require both written forms to give the same text and the reader to
 * restore an equal object.
 */
#include "rilo/wire/json_fields.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace rilo::wire::json {
namespace {

struct Point {
  std::uint32_t x = 0;
  u128 weight = 0;
  bool operator==(const Point&) const = default;
};

struct Shape {
  std::string label;
  std::uint64_t id = 0;
  std::vector<std::uint64_t> marks;
  std::vector<Point> corners;
  std::map<std::string, Point, std::less<>> named;
  // A non-zero default lets the reading test tell a field that was left out, which keeps 7, from
  // one set to zero.
  u128 spare = 7;
  bool operator==(const Shape&) const = default;
};

// Declared ahead of the tables because SHAPE and NOTE take the address of point_from_value as a
// template argument, while its body in turn needs POINT.
void append_json(std::string& out, const Point& p);
Value to_json_value(const Point& p);
Result<Point, std::string> point_from_value(const Value& v);

constexpr auto POINT = record("Point", field("x", &Point::x), field("weight", &Point::weight));

// The order of entries is the order of members in the written text and of elements when a record
// is read from an array, so moving one changes the format.
constexpr auto SHAPE =
    record("Shape", field("label", &Shape::label), field("id", &Shape::id),
           field<Sequence<>>("marks", &Shape::marks),
           field<Sequence<Nested<&point_from_value>>>("corners", &Shape::corners),
           field<KeyedMap<Nested<&point_from_value>>>("named", &Shape::named),
           optional_field("spare", &Shape::spare));

void append_json(std::string& out, const Point& p) {
  append_record(out, POINT, p);
}
Value to_json_value(const Point& p) {
  return record_value(POINT, p);
}
Result<Point, std::string> point_from_value(const Value& v) {
  return read_record_as(v, POINT);
}

struct Ping {
  std::uint64_t seq = 0;
  bool operator==(const Ping&) const = default;
};
struct Note {
  std::string text;
  Point at;
  bool operator==(const Note&) const = default;
};
using Event = std::variant<Ping, Note>;

constexpr auto PING = record("Ping", field("seq", &Ping::seq));
constexpr auto NOTE =
    record("Note", field("text", &Note::text), field<Nested<&point_from_value>>("at", &Note::at));
// PING and NOTE stand in the same order as the alternatives of Event, and the unknown-variant
// message lists them in that order.
constexpr auto EVENT = tagged_union<Event>("Event", "kind", PING, NOTE);

Shape sample_shape() {
  // The values make order visible: marks stay 3, 1 as given, while the map sorts "m" before "z"
  // although "z" is listed first. The quote in the label needs an escape, and U128_MAX needs the
  // full 128 bits.
  return {"a\"b", 9, {3, 1}, {{1, 2}, {3, U128_MAX}}, {{"z", {5, 6}}, {"m", {7, 8}}}, 11};
}

std::string written(const Shape& s) {
  std::string out;
  append_record(out, SHAPE, s);
  return out;
}

TEST(JsonFields, RecordWritesTableOrderAndEveryFormAgrees) {
  const Shape s = sample_shape();
  const std::string text = written(s);
  EXPECT_EQ(text, R"({"label":"a\"b","id":9,"marks":[3,1],"corners":[{"x":1,"weight":2},)"
                  R"({"x":3,"weight":340282366920938463463374607431768211455}],)"
                  R"("named":{"m":{"x":7,"weight":8},"z":{"x":5,"weight":6}},"spare":11})");
  EXPECT_EQ(to_compact(record_value(SHAPE, s)), text);
  auto back = read_text(text, [](const Value& v) { return read_record_as(v, SHAPE); });
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, s);
  EXPECT_EQ(written(*back), text);
}

TEST(JsonFields, RecordReadingRules) {
  const auto read = [](std::string_view text) {
    return read_text(text, [](const Value& v) { return read_record_as(v, SHAPE); });
  };
  auto without_optional = read(R"({"label":"","id":1,"marks":[],"corners":[],"named":{}})");
  ASSERT_TRUE(without_optional.ok()) << without_optional.error();
  EXPECT_EQ(without_optional->spare, 7u);

  // 4294967296 is 2^32, one above the largest u32. A repeated key inside the `named` map is
  // refused just as a repeated field is. The four-element array is too short because `named`, the
  // fifth entry, is required.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {R"({"label":"","id":1,"marks":[],"corners":[]})", "missing field `named`"},
      {R"({"label":"","id":1,"id":2,"marks":[],"corners":[],"named":{}})", "duplicate field `id`"},
      {R"({"label":"","id":1,"marks":[1,"2"],"corners":[],"named":{}})",
       R"(invalid type: string "2", expected u64)"},
      {R"({"label":"","id":1,"marks":[],"corners":[{"x":4294967296,"weight":0}],"named":{}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"label":"","id":1,"marks":[],"corners":[],"named":{"k":{"x":1,"weight":1},)"
       R"("k":{"x":1,"weight":1}}})",
       "duplicate key `k`"},
      {R"(["",1,[],[]])", "invalid length 4, expected struct Shape with 6 elements"},
  };
  for (const auto& [text, error] : refused) {
    auto r = read(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error(), error) << text;
  }
}

TEST(JsonFields, TaggedUnionWritesTagFirstAndEveryFormAgrees) {
  const std::pair<Event, std::string_view> cases[] = {
      {Ping{4}, R"({"kind":"Ping","seq":4})"},
      {Note{"hi", {1, 2}}, R"({"kind":"Note","text":"hi","at":{"x":1,"weight":2}})"},
  };
  for (const auto& [event, text] : cases) {
    std::string out;
    append_tagged(out, EVENT, event);
    EXPECT_EQ(out, text);
    EXPECT_EQ(to_compact(tagged_value(EVENT, event)), text);
    auto back = read_text(text, [](const Value& v) { return read_tagged_as(v, EVENT); });
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, event);
  }
  EXPECT_EQ(EVENT.variant_name(Event{Note{}}), "Note");
  auto unknown =
      read_text(R"({"kind":"Pong"})", [](const Value& v) { return read_tagged_as(v, EVENT); });
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "unknown variant `Pong`, expected `Ping` or `Note`");
}

}  // namespace
}  // namespace rilo::wire::json
