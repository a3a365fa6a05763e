// Typed readers over json::Value, shared by every consensus type, peer message and RPC
// envelope. Each returns the value or a reader description; nothing throws.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "rilo/common/result.hpp"
#include "rilo/common/types.hpp"
#include "rilo/wire/json.hpp"

namespace rilo::wire::json {

using ReadStatus = Result<void, std::string>;

// ---- scalars ----
// The unsigned readers take a JSON integer (no fraction, no exponent, no sign): wrong type
// "invalid type: string \"5\", expected u64", out of range "invalid value: integer `-1`,
// expected u32". u128 takes all 39 digits up to 2^128 - 1.
Result<std::uint64_t, std::string> read_u64(const Value& v);
Result<std::uint32_t, std::string> read_u32(const Value& v);
Result<u128, std::string> read_u128(const Value& v);
Result<std::string, std::string> read_string(const Value& v);
Result<std::string_view, std::string> read_string_view(const Value& v);  // views into v
Result<bool, std::string> read_bool(const Value& v);

// Moves a reader's value into `out`, or passes its error on: the usual body of a field
// callback, e.g. `case 0: return read_into(read_u64(v), tx.chain_id);`.
template <typename T, typename U>
ReadStatus read_into(Result<T, std::string>&& r, U& out) {
  if (!r) return make_err(std::move(r).error());
  out = std::move(*r);
  return {};
}

// ---- descriptions, for readers that check something of their own ----
// No path prefixes: a nested record reports just the inner message.
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
std::string unknown_variant(std::string_view got, std::span<const std::string_view> names);
std::string invalid_type(const Value& got, std::string_view expected);
std::string invalid_value(const Value& got, std::string_view expected);
std::string invalid_length(std::size_t got, std::string_view expected);

// A non-owning reference to a callable, so the readers below take lambdas without allocating.
template <typename Signature>
class FunctionRef;
template <typename R, typename... Args>
class FunctionRef<R(Args...)> {
 public:
  template <typename F,
            typename = std::enable_if_t<!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
                                        std::is_invocable_r_v<R, F&, Args...>>>
  FunctionRef(F&& f)  // NOLINT: implicit by design; the callable must outlive the call
      : object_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* o, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(args)...);
        }) {}
  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

// ---- records ----
inline constexpr std::size_t MAX_RECORD_FIELDS = 64;

// One field of a record's shape.
struct Field {
  std::string_view name;
  bool optional = false;  // absent: the callback is not called and the caller keeps its default
};

// A record's shape: what read_record needs to know (json_fields.hpp builds them from tables).
struct RecordShape {
  std::string_view name;          // type name in messages: "expected struct {name}"
  std::span<const Field> fields;  // declaration order
};

// Called once per present field: (index into shape.fields, the member's value).
using FieldReader = FunctionRef<ReadStatus(std::size_t, const Value&)>;

// An object is read member by member in document order: unknown members are skipped, a known
// member seen twice fails at its second occurrence ("duplicate field `x`"), a field's own error
// is reported when its member is met, and then the first missing required field in declaration
// order ("missing field `x`"). An array is read as the fields in order; trailing optional fields
// may be left out ("invalid length 3, expected struct BlockHeader with 7 elements" when too
// short, "invalid length 8, expected fewer elements in array" when too long).
ReadStatus read_record(const Value& v, const RecordShape& shape, FieldReader on_field);

// ---- internally tagged unions ----
// An internally tagged union's shape: its tag member and one record shape per variant.
struct UnionShape {
  std::string_view name;                  // "TxPayload": "expected internally tagged enum {name}"
  std::string_view tag;                   // "type", "kind"
  std::span<const RecordShape> variants;  // variant name = RecordShape::name, in order
};

// Called once with the chosen variant's index before any of its fields.
using VariantSelector = FunctionRef<void(std::size_t)>;

// The tag member may stand anywhere and must be a string naming a variant exactly
// ("unknown variant `x`, expected one of `A`, `B`, `C`"); the other members are read as the
// chosen variant's record. The array form is the variant name, then the variant's fields.
// Returns the chosen variant's index; on_field gets that variant's field indices.
Result<std::size_t, std::string> read_tagged(const Value& v, const UnionShape& shape,
                                             VariantSelector on_variant, FieldReader on_field);

// ---- enums written as a bare string ("OPEN") ----
Result<std::size_t, std::string> read_unit_variant(const Value& v, std::string_view enum_name,
                                                   std::span<const std::string_view> names);

// ---- sequences and maps ----
using ElementReader = FunctionRef<ReadStatus(std::size_t, const Value&)>;
using EntryReader = FunctionRef<ReadStatus(std::string_view, const Value&)>;

// Every element in order ("invalid type: ..., expected a sequence" for a non-array).
ReadStatus read_array(const Value& v, ElementReader on_element);
// Every member in document order, duplicates included ("expected a map" for a non-object).
ReadStatus read_map(const Value& v, EntryReader on_entry);

// Parses `text` and reads it with `reader` (a callable taking const Value& and returning
// Result<T, std::string>); a parse failure gives parse()'s description.
template <typename Reader>
auto read_text(std::string_view text, Reader&& reader)
    -> decltype(reader(std::declval<const Value&>())) {
  auto doc = parse(text);
  if (!doc) return make_err(std::move(doc).error());
  return reader(*doc);
}

}  // namespace rilo::wire::json
