// Record, tagged-union, enum, sequence and map readers.
#include <vector>

#include "rilo/wire/json_read.hpp"

namespace rilo::wire::json {
namespace {

// The largest size_t value, which no real index reaches, so index 0 stays usable as a found field.
constexpr std::size_t NOT_A_FIELD = static_cast<std::size_t>(-1);

// Compares names exactly, in declaration order, and the first match wins. The index it returns is
// both the argument for on_field and the bit position in read_members.
std::size_t field_index(const RecordShape& shape, std::string_view name) {
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    if (shape.fields[i].name == name) return i;
  }
  return NOT_A_FIELD;
}

// A reader set-up fault, not an input fault; reported rather than overflowing the field mask.
std::string too_many_fields(const RecordShape& shape) {
  return "struct " + std::string(shape.name) + " has more fields than a record reader supports";
}

// Number of leading fields an array form must hold: up to the last required one.
std::size_t required_prefix(const RecordShape& shape) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    // The last required field sets the count, so optional fields before it must be present too.
    // For required, optional, required, optional, n goes 1, 1, 3, 3 and the result is 3: only the
    // trailing optional field may be left out.
    if (!shape.fields[i].optional) n = i + 1;
  }
  return n;
}

// `kind` has to end with its own space, because the name follows directly. With "struct variant ",
// owner `Pay` and a shape `Send` of two fields the text is "struct variant Pay::Send with 2
// elements".
std::string struct_expectation(std::string_view kind, const RecordShape& shape,
                               std::string_view owner = {}) {
  std::string out(kind);
  if (!owner.empty()) {
    out += owner;
    out += "::";
  }
  out += shape.name;
  out += " with ";
  append_u64(out, shape.fields.size());
  out += shape.fields.size() == 1 ? " element" : " elements";
  return out;
}

// Object form; members named `skip` (a union's tag) are not looked at.
ReadStatus read_members(const Object& members, const RecordShape& shape, std::string_view skip,
                        FieldReader on_field) {
  // Bit i is set once field i has been met. The callers compare the field count with
  // MAX_RECORD_FIELDS first, because shifting a 64-bit value by 64 or more is undefined.
  std::uint64_t seen = 0;
  for (const Member& m : members) {
    // The emptiness test matters for plain records, which pass no `skip`: without it a member
    // whose name is the empty string would be passed over as if it were a tag.
    if (!skip.empty() && m.name == skip) continue;
    const std::size_t i = field_index(shape, m.name);
    // Unknown members are ignored, and a repeated unknown name is no error either.
    if (i == NOT_A_FIELD) continue;
    const std::uint64_t bit = std::uint64_t{1} << i;
    // The second occurrence is refused before its value is read. Fields already handed to on_field
    // stay delivered, so after an error the caller's target may be partly filled.
    if (seen & bit) return make_err(duplicate_field(m.name));
    seen |= bit;
    RILO_TRY(on_field(i, m.value));
  }
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    // Runs after all members, so the error names the first absent required field in declaration
    // order, whatever order the text used. A member whose value is null counts as seen here;
    // on_field decides whether null is acceptable.
    if (!shape.fields[i].optional && !(seen & (std::uint64_t{1} << i))) {
      return make_err(missing_field(shape.fields[i].name));
    }
  }
  return {};
}

// Array form: elements [first, end) are the fields in declaration order.
ReadStatus read_elements(const Array& elements, std::size_t first, const RecordShape& shape,
                         std::string_view expectation_kind, std::string_view owner,
                         FieldReader on_field) {
  // `first` must not exceed the size, or this unsigned subtraction wraps. Records pass 0; tagged
  // arrays pass 1 after ruling out an empty array.
  const std::size_t count = elements.size() - first;
  const std::size_t readable = count < shape.fields.size() ? count : shape.fields.size();
  // Elements are read before the length is judged, so a bad element is reported ahead of a wrong
  // count.
  for (std::size_t i = 0; i < readable; ++i) RILO_TRY(on_field(i, elements[first + i]));
  // `count` leaves out the tag, while the message names the full number of fields. With three
  // fields of which the last is optional, one element gives "invalid length 1" and an expectation
  // "with 3 elements", although two would be accepted.
  if (count < required_prefix(shape)) {
    return make_err(invalid_length(count, struct_expectation(expectation_kind, shape, owner)));
  }
  if (count > shape.fields.size()) {
    return make_err(invalid_length(count, "fewer elements in array"));
  }
  return {};
}

// The index returned is the position in shape.variants, which on_variant and the callers of
// read_tagged both receive.
Result<std::size_t, std::string> variant_index(const Value& tag, const UnionShape& shape) {
  if (!tag.is_string()) return make_err(invalid_type(tag, "variant identifier"));
  const std::string& name = tag.as_string();
  for (std::size_t i = 0; i < shape.variants.size(); ++i) {
    if (shape.variants[i].name == name) return i;
  }
  // Gathered only on failure, so a known tag costs no allocation. The views point into `shape`,
  // which outlives this call.
  std::vector<std::string_view> names;
  names.reserve(shape.variants.size());
  for (const RecordShape& variant : shape.variants) names.push_back(variant.name);
  return make_err(unknown_variant(name, names));
}

std::string union_expectation(const UnionShape& shape) {
  return "internally tagged enum " + std::string(shape.name);
}

// Goes through the members twice: first to find the tag, then to read the fields. This way the tag
// may stand anywhere in the object, even after the fields whose meaning depends on it.
Result<std::size_t, std::string> read_tagged_object(const Object& members, const UnionShape& shape,
                                                    VariantSelector on_variant,
                                                    FieldReader on_field) {
  std::size_t chosen = 0;
  bool tagged = false;
  for (const Member& m : members) {
    if (m.name != shape.tag) continue;
    // The loop runs on after the tag is found just to catch a second one; read_members skips tags
    // and would not notice it.
    if (tagged) return make_err(duplicate_field(shape.tag));
    auto index = variant_index(m.value, shape);
    if (!index) return make_err(std::move(index).error());
    chosen = *index;
    tagged = true;
  }
  if (!tagged) return make_err(missing_field(shape.tag));
  if (shape.variants[chosen].fields.size() > MAX_RECORD_FIELDS) {
    return make_err(too_many_fields(shape.variants[chosen]));
  }
  // Must come before the fields are read, so that the caller knows which variant the following
  // on_field calls belong to.
  on_variant(chosen);
  RILO_TRY(read_members(members, shape.variants[chosen], shape.tag, on_field));
  return chosen;
}

Result<std::size_t, std::string> read_tagged_array(const Array& elements, const UnionShape& shape,
                                                   VariantSelector on_variant,
                                                   FieldReader on_field) {
  // The tag is the first element here, so an empty array is reported as a missing tag rather than
  // a wrong length.
  if (elements.empty()) return make_err(missing_field(shape.tag));
  auto index = variant_index(elements.front(), shape);
  if (!index) return make_err(std::move(index).error());
  on_variant(*index);
  // Starting at 1 steps over the tag: field 0 is element 1, field 1 is element 2.
  RILO_TRY(
      read_elements(elements, 1, shape.variants[*index], "struct variant ", shape.name, on_field));
  return *index;
}

}  // namespace

ReadStatus read_record(const Value& v, const RecordShape& shape, FieldReader on_field) {
  // Checked before the form of `v` is looked at, so a shape with too many fields fails on every
  // input and not just on objects.
  if (shape.fields.size() > MAX_RECORD_FIELDS) return make_err(too_many_fields(shape));
  if (v.is_object()) return read_members(v.as_object(), shape, {}, on_field);
  if (v.is_array()) return read_elements(v.as_array(), 0, shape, "struct ", {}, on_field);
  return make_err(invalid_type(v, "struct " + std::string(shape.name)));
}

Result<std::size_t, std::string> read_tagged(const Value& v, const UnionShape& shape,
                                             VariantSelector on_variant, FieldReader on_field) {
  if (v.is_object()) return read_tagged_object(v.as_object(), shape, on_variant, on_field);
  if (v.is_array()) return read_tagged_array(v.as_array(), shape, on_variant, on_field);
  return make_err(invalid_type(v, union_expectation(shape)));
}

// The result is an index into `names`, so the order of that list has to agree with how the caller
// maps indexes to its enum.
Result<std::size_t, std::string> read_unit_variant(const Value& v, std::string_view enum_name,
                                                   std::span<const std::string_view> names) {
  if (!v.is_string()) return make_err(invalid_type(v, "enum " + std::string(enum_name)));
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == v.as_string()) return i;
  }
  return make_err(unknown_variant(v.as_string(), names));
}

// Elements are delivered in order, and the first failing callback ends the read with its error;
// earlier elements have been handed over by then.
ReadStatus read_array(const Value& v, ElementReader on_element) {
  if (!v.is_array()) return make_err(invalid_type(v, "a sequence"));
  const Array& elements = v.as_array();
  for (std::size_t i = 0; i < elements.size(); ++i) RILO_TRY(on_element(i, elements[i]));
  return {};
}

// Repeated names are not looked for: on_entry gets each entry in member order and has to settle
// duplicates itself.
ReadStatus read_map(const Value& v, EntryReader on_entry) {
  if (!v.is_object()) return make_err(invalid_type(v, "a map"));
  for (const Member& m : v.as_object()) RILO_TRY(on_entry(m.name, m.value));
  return {};
}

}  // namespace rilo::wire::json
