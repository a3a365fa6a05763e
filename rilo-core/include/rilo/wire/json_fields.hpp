// Field tables: one constexpr table per record drives its compact writer, its document form
// and its typed reader, so the three cannot disagree on names, order or types.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/wire/decimal.hpp"
#include "rilo/wire/json.hpp"
#include "rilo/wire/json_read.hpp"

namespace rilo::wire::json {

// ---- codecs: how one member type is written compact, built as a document value, and read ----

// u32, u64 and u128 as bare JSON integers (u128 with all its digits); strings as JSON strings.
struct Scalar {
  template <typename T>
  static void write(std::string& out, const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
      append_quoted(out, v);
    } else if constexpr (std::is_same_v<T, u128>) {
      append_u128(out, v);
    } else {
      static_assert(std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::uint32_t>);
      append_u64(out, v);
    }
  }
  // The bytes write would append.
  template <typename T>
  static std::size_t size(const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
      return quoted_size(v);
    } else if constexpr (std::is_same_v<T, u128>) {
      return format_u128(v).size();
    } else {
      static_assert(std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::uint32_t>);
      return u64_size(v);
    }
  }
  template <typename T>
  static Value value(const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
      return Value(v);
    } else if constexpr (std::is_same_v<T, u128>) {
      return Value::from_u128(v);
    } else {
      return Value::from_u64(v);
    }
  }
  template <typename T>
  static ReadStatus read(const Value& v, T& out) {
    if constexpr (std::is_same_v<T, std::string>) {
      return read_into(read_string(v), out);
    } else if constexpr (std::is_same_v<T, u128>) {
      return read_into(read_u128(v), out);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
      return read_into(read_u64(v), out);
    } else {
      static_assert(std::is_same_v<T, std::uint32_t>);
      return read_into(read_u32(v), out);
    }
  }
};

// A record with JSON functions of its own: `append_json(out, v)`, `json_size(v)` and
// `to_json_value(v)` found beside its type, and `Read` (Result<T, std::string>(const Value&))
// its reader.
template <auto Read>
struct Nested {
  template <typename T>
  static void write(std::string& out, const T& v) {
    append_json(out, v);
  }
  template <typename T>
  static std::size_t size(const T& v) {
    return json_size(v);
  }
  template <typename T>
  static Value value(const T& v) {
    return to_json_value(v);
  }
  template <typename T>
  static ReadStatus read(const Value& v, T& out) {
    return read_into(Read(v), out);
  }
};

// A std::vector as a JSON array, each element with `Element`; reading appends in order and
// stops at the first element's error.
template <typename Element = Scalar>
struct Sequence {
  template <typename T>
  static void write(std::string& out, const std::vector<T>& items) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i != 0) out += ',';
      Element::write(out, items[i]);
    }
    out += ']';
  }
  template <typename T>
  static Value value(const std::vector<T>& items) {
    Value doc = Value::empty_array();
    doc.as_array().reserve(items.size());
    for (const T& item : items) doc.push(Element::value(item));
    return doc;
  }
  template <typename T>
  static ReadStatus read(const Value& v, std::vector<T>& out) {
    if (v.is_array()) out.reserve(out.size() + v.as_array().size());
    return read_array(v, [&](std::size_t, const Value& element) -> ReadStatus {
      T item{};
      RILO_TRY(Element::read(element, item));
      out.push_back(std::move(item));
      return {};
    });
  }
};

// A string-keyed map as a JSON object, member names the keys in map order, values with
// `Element`. Reading refuses a key given twice ("duplicate key `k`").
template <typename Element>
struct KeyedMap {
  // `after_entry(out)` runs after each entry, so a hashing caller can drain the buffer.
  template <typename Map, typename AfterEntry>
  static void write(std::string& out, const Map& map, AfterEntry&& after_entry) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : map) {
      if (!first) out += ',';
      first = false;
      append_quoted(out, key);
      out += ':';
      Element::write(out, item);
      after_entry(out);
    }
    out += '}';
  }
  template <typename Map>
  static void write(std::string& out, const Map& map) {
    write(out, map, [](std::string&) {});
  }
  template <typename Map>
  static Value value(const Map& map) {
    Value doc = Value::empty_object();
    for (const auto& [key, item] : map) doc.add(key, Element::value(item));
    return doc;
  }
  template <typename Map>
  static ReadStatus read(const Value& v, Map& out) {
    return read_map(v, [&](std::string_view key, const Value& element) -> ReadStatus {
      typename Map::mapped_type item{};
      RILO_TRY(Element::read(element, item));
      // The writers never repeat a key; a repeated one means a damaged text.
      if (!out.emplace(std::string(key), std::move(item)).second) {
        return make_err("duplicate key `" + std::string(key) + "`");
      }
      return {};
    });
  }
};

// ---- fields and record tables ----

// One member of a record: its JSON name, where it lives, how it is coded, and whether a
// reader may find it absent (the record then keeps the member's default).
template <typename Record, typename Member, typename Codec>
struct FieldDef {
  using RecordType = Record;
  std::string_view name;
  Member Record::*member;
  bool optional;

  // `"name":value`; names are plain ASCII identifiers and need no escaping.
  void append(std::string& out, const Record& r) const {
    out += '"';
    out += name;
    out += "\":";
    Codec::write(out, r.*member);
  }
  // The bytes append would append.
  std::size_t size(const Record& r) const { return name.size() + 3 + Codec::size(r.*member); }
  void add_to(Value& doc, const Record& r) const {
    doc.add(std::string(name), Codec::value(r.*member));
  }
  ReadStatus read(const Value& v, Record& r) const { return Codec::read(v, r.*member); }
};

// A required field; `Codec` defaults to Scalar.
template <typename Codec = Scalar, typename Record, typename Member>
constexpr FieldDef<Record, Member, Codec> field(std::string_view name, Member Record::*member) {
  return {name, member, false};
}

// A field the reader may find absent.
template <typename Codec = Scalar, typename Record, typename Member>
constexpr FieldDef<Record, Member, Codec> optional_field(std::string_view name,
                                                         Member Record::*member) {
  return {name, member, true};
}

// A record's name (as reader messages show it) and its fields in declaration order.
template <typename Record, typename... Fields>
struct RecordTable {
  using Type = Record;
  static constexpr std::size_t SIZE = sizeof...(Fields);
  std::string_view name;
  std::tuple<Fields...> fields;
  std::array<Field, SIZE> reader_fields;

  constexpr RecordShape shape() const { return {name, reader_fields}; }
};

// Builds a table from at least one field; every field must belong to the same record.
template <typename First, typename... Rest>
constexpr auto record(std::string_view name, First first, Rest... rest) {
  using Record = typename First::RecordType;
  static_assert((std::is_same_v<Record, typename Rest::RecordType> && ...));
  static_assert(1 + sizeof...(Rest) <= MAX_RECORD_FIELDS);
  return RecordTable<Record, First, Rest...>{
      name,
      {first, rest...},
      {Field{first.name, first.optional}, Field{rest.name, rest.optional}...}};
}

namespace detail {

template <typename Table>
void append_fields(std::string& out, const Table& table, const typename Table::Type& r,
                   bool leading_comma) {
  std::apply(
      [&](const auto& first, const auto&... rest) {
        if (leading_comma) out += ',';
        first.append(out, r);
        ((out += ',', rest.append(out, r)), ...);
      },
      table.fields);
}

// The bytes append_fields would append.
template <typename Table>
std::size_t fields_size(const Table& table, const typename Table::Type& r, bool leading_comma) {
  return std::apply(
      [&](const auto&... f) {
        return (leading_comma ? 1 : 0) + (sizeof...(f) - 1) + (f.size(r) + ...);
      },
      table.fields);
}

template <typename Table, std::size_t... I>
ReadStatus read_field_at(const Table& table, typename Table::Type& r, std::size_t index,
                         const Value& v, std::index_sequence<I...>) {
  ReadStatus status;
  (void)((index == I && (status = std::get<I>(table.fields).read(v, r), true)) || ...);
  return status;
}

template <typename Table>
ReadStatus read_fields(const Value& v, const Table& table, typename Table::Type& r) {
  return read_record(v, table.shape(), [&](std::size_t index, const Value& f) {
    return read_field_at(table, r, index, f, std::make_index_sequence<Table::SIZE>{});
  });
}

}  // namespace detail

// Appends the record as a compact object, members in table order.
template <typename Table>
void append_record(std::string& out, const Table& table, const typename Table::Type& r) {
  out += '{';
  detail::append_fields(out, table, r, false);
  out += '}';
}

// The bytes append_record would append, counted without writing them.
template <typename Table>
std::size_t record_size(const Table& table, const typename Table::Type& r) {
  return 2 + detail::fields_size(table, r, false);
}

// The same members as a document.
template <typename Table>
Value record_value(const Table& table, const typename Table::Type& r) {
  Value doc = Value::empty_object();
  doc.as_object().reserve(Table::SIZE);
  std::apply([&](const auto&... f) { (f.add_to(doc, r), ...); }, table.fields);
  return doc;
}

// Reads the record with read_record's rules and messages; optional fields left out keep their
// defaults.
template <typename Table>
Result<typename Table::Type, std::string> read_record_as(const Value& v, const Table& table) {
  typename Table::Type r{};
  auto status = detail::read_fields(v, table, r);
  if (!status) return make_err(std::move(status).error());
  return r;
}

// ---- internally tagged unions ----

// A std::variant whose alternatives are records, tagged by the member `tag` holding the
// alternative's record name. `alternatives` are the tables, in the variant's order.
template <typename Variant, typename... Tables>
struct UnionTable {
  using Type = Variant;
  std::string_view name;
  std::string_view tag;
  std::tuple<const Tables&...> alternatives;
  std::array<RecordShape, sizeof...(Tables)> variant_shapes;

  constexpr UnionShape shape() const { return {name, tag, variant_shapes}; }
  // The tag value written for `v`.
  constexpr std::string_view variant_name(const Variant& v) const {
    return variant_shapes[v.index()].name;
  }
};

namespace detail {

template <typename Variant, typename... Tables, std::size_t... I>
constexpr bool tables_match(std::index_sequence<I...>) {
  return (std::is_same_v<typename Tables::Type, std::variant_alternative_t<I, Variant>> && ...);
}

}  // namespace detail

// Builds a union table from tables of static storage, one per alternative in order.
template <typename Variant, typename... Tables>
constexpr UnionTable<Variant, Tables...> tagged_union(std::string_view name, std::string_view tag,
                                                      const Tables&... tables) {
  static_assert(sizeof...(Tables) == std::variant_size_v<Variant>);
  static_assert(detail::tables_match<Variant, Tables...>(std::index_sequence_for<Tables...>{}),
                "one table per alternative, in the variant's order");
  return {name, tag, std::tuple<const Tables&...>(tables...), {tables.shape()...}};
}

namespace detail {

// Calls f(table, alternative) for the variant's active alternative (const or not).
template <typename Union, typename V, typename F, std::size_t... I>
void with_alternative(const Union& u, V& v, F&& f, std::index_sequence<I...>) {
  (void)((v.index() == I && (f(std::get<I>(u.alternatives), std::get<I>(v)), true)) || ...);
}

template <typename Union, typename F>
void with_alternative(const Union& u, auto& v, F&& f) {
  with_alternative(u, v, std::forward<F>(f),
                   std::make_index_sequence<std::variant_size_v<typename Union::Type>>{});
}

template <typename Variant, std::size_t... I>
void emplace_alternative(Variant& v, std::size_t index, std::index_sequence<I...>) {
  (void)((index == I && (v.template emplace<I>(), true)) || ...);
}

}  // namespace detail

// Appends `{"tag":"Name",...fields}` compact, the tag first.
template <typename Union>
void append_tagged(std::string& out, const Union& u, const typename Union::Type& v) {
  out += '{';
  append_quoted(out, u.tag);
  out += ':';
  append_quoted(out, u.variant_name(v));
  detail::with_alternative(u, v, [&](const auto& table, const auto& alternative) {
    detail::append_fields(out, table, alternative, true);
  });
  out += '}';
}

// The bytes append_tagged would append, counted without writing them.
template <typename Union>
std::size_t tagged_size(const Union& u, const typename Union::Type& v) {
  std::size_t size = 3 + quoted_size(u.tag) + quoted_size(u.variant_name(v));  // {, :, }
  detail::with_alternative(u, v, [&](const auto& table, const auto& alternative) {
    size += detail::fields_size(table, alternative, true);
  });
  return size;
}

// The same members as a document, the tag first.
template <typename Union>
Value tagged_value(const Union& u, const typename Union::Type& v) {
  Value doc = Value::empty_object();
  doc.add(std::string(u.tag), Value(u.variant_name(v)));
  detail::with_alternative(u, v, [&](const auto& table, const auto& alternative) {
    std::apply([&](const auto&... f) { (f.add_to(doc, alternative), ...); }, table.fields);
  });
  return doc;
}

// Reads with read_tagged's rules and messages.
template <typename Union>
Result<typename Union::Type, std::string> read_tagged_as(const Value& v, const Union& u) {
  using Variant = typename Union::Type;
  Variant out;
  auto chosen = read_tagged(
      v, u.shape(),
      [&](std::size_t index) {
        detail::emplace_alternative(out, index,
                                    std::make_index_sequence<std::variant_size_v<Variant>>{});
      },
      [&](std::size_t index, const Value& f) {
        ReadStatus status;
        detail::with_alternative(u, out, [&](const auto& table, auto& alternative) {
          status = detail::read_field_at(
              table, alternative, index, f,
              std::make_index_sequence<std::decay_t<decltype(table)>::SIZE>{});
        });
        return status;
      });
  if (!chosen) return make_err(std::move(chosen).error());
  return out;
}

}  // namespace rilo::wire::json
