// pdf_doc.cpp: reading a report document from JSON. Records are read field by field in
// declaration order; a positional array is read element by element and its length checked last,
// so a faulty element is reported before a missing one.
#include "fin_report/pdf_doc.hpp"

#include <array>
#include <optional>

#include <fmt/format.h>

namespace fin_report::pdf_report {

namespace {

using fin_core::json::invalid_type;
using fin_core::json::Json;
using fin_core::json::missing_field;
template <class T>
using Read = tl::expected<T, std::string>;
using Fail = tl::unexpected<std::string>;

Read<std::string> string_of(const Json& v) {
  if (!v.is_string()) return Fail(invalid_type(v, "a string"));
  return v.get<std::string>();
}

// A sequence read element by element; the first faulty element refuses it.
template <class T, class ReadOne>
Read<std::vector<T>> list_of(const Json& v, ReadOne read_one) {
  if (!v.is_array()) return Fail(invalid_type(v, "a sequence"));
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    auto one = read_one(item);
    if (!one) return Fail(std::move(one.error()));
    out.push_back(std::move(*one));
  }
  return out;
}

Read<std::vector<std::string>> strings_of(const Json& v) {
  return list_of<std::string>(v, string_of);
}

Read<std::vector<std::vector<std::string>>> rows_of(const Json& v) {
  return list_of<std::vector<std::string>>(v, strings_of);
}

// The fields of one record, given as an object by key or as the elements after `skip` of an
// array by position.
class Fields {
 public:
  Fields(const Json& value, std::size_t skip) : value_(value), skip_(skip) {}

  // The field's value; none when absent.
  const Json* get(std::string_view key, std::size_t position) const {
    if (value_.is_object()) {
      const auto it = value_.find(key);
      return it == value_.end() ? nullptr : &*it;
    }
    const std::size_t at = skip_ + position;
    return at < value_.size() ? &value_[at] : nullptr;
  }

  template <class T, class Reader>
  Read<T> required(std::string_view key, std::size_t position, Reader read) const {
    const Json* v = get(key, position);
    if (v == nullptr) {
      if (!value_.is_object()) return Fail(std::string());  // the length check words it
      return Fail(missing_field(key));
    }
    return read(*v);
  }

  // For the positional form: "invalid length 1, expected struct PdfDoc with 3 elements".
  std::optional<std::string> wrong_length(std::string_view what, std::size_t fields) const {
    if (value_.is_object() || value_.size() - skip_ == fields) return std::nullopt;
    return fmt::format("invalid length {}, expected {} with {} element{}", value_.size() - skip_,
                       what, fields, fields == 1 ? "" : "s");
  }

 private:
  const Json& value_;
  std::size_t skip_;
};

// Reads a record's fields with `read`, which fails with an empty text for a positional
// element that is missing: that becomes the length message, which is also given for an array
// with too many elements.
template <class T, class ReadFields>
Read<T> record(const Fields& fields, std::string_view what, std::size_t count, ReadFields read) {
  auto got = read(fields);
  if (!got && !got.error().empty()) return got;
  if (auto wrong = fields.wrong_length(what, count)) return Fail(std::move(*wrong));
  return got;
}

struct Kind {
  std::string_view type;
  std::string_view variant;  // "struct variant Block::Heading"
};
constexpr std::array<Kind, 5> kinds{{
    {"heading", "struct variant Block::Heading"},
    {"paragraph", "struct variant Block::Paragraph"},
    {"big", "struct variant Block::Big"},
    {"note", "struct variant Block::Note"},
    {"table", "struct variant Block::Table"},
}};

template <class T>
Read<Block> text_block(const Fields& fields, std::string_view what) {
  return record<Block>(fields, what, 1, [](const Fields& f) -> Read<Block> {
    auto text = f.required<std::string>("text", 0, string_of);
    if (!text) return Fail(std::move(text.error()));
    return T{std::move(*text)};
  });
}

Read<Block> table_block(const Fields& fields, std::string_view what) {
  return record<Block>(fields, what, 2, [](const Fields& f) -> Read<Block> {
    auto columns = f.required<std::vector<std::string>>("columns", 0, strings_of);
    if (!columns) return Fail(std::move(columns.error()));
    auto rows = f.required<std::vector<std::vector<std::string>>>("rows", 1, rows_of);
    if (!rows) return Fail(std::move(rows.error()));
    return Table{std::move(*columns), std::move(*rows)};
  });
}

Read<Block> block_of(const Json& v) {
  const Json* type = nullptr;
  if (v.is_object()) {
    const auto it = v.find("type");
    if (it == v.end()) return Fail(missing_field("type"));
    type = &*it;
  } else if (v.is_array()) {
    if (v.empty())
      return Fail(std::string("invalid length 0, expected internally tagged enum Block"));
    type = &v[0];
  } else {
    return Fail(invalid_type(v, "internally tagged enum Block"));
  }
  if (!type->is_string()) return Fail(invalid_type(*type, "variant identifier"));
  const auto& name = type->get_ref<const std::string&>();
  const Fields fields(v, 1);
  if (name == "heading") return text_block<Heading>(fields, kinds[0].variant);
  if (name == "paragraph") return text_block<Paragraph>(fields, kinds[1].variant);
  if (name == "big") return text_block<Big>(fields, kinds[2].variant);
  if (name == "note") return text_block<Note>(fields, kinds[3].variant);
  if (name == "table") return table_block(fields, kinds[4].variant);
  std::string expected;
  for (const auto& k : kinds)
    expected += fmt::format("{}`{}`", expected.empty() ? "" : ", ", k.type);
  return Fail(fmt::format("unknown variant `{}`, expected one of {}", name, expected));
}

Read<std::vector<Block>> blocks_of(const Json& v) {
  return list_of<Block>(v, block_of);
}

}  // namespace

tl::expected<PdfDoc, std::string> PdfDoc::from_command(const Json& value) {
  if (!value.is_object() && !value.is_array()) return Fail(invalid_type(value, "struct PdfDoc"));
  const Fields fields(value, 0);
  return record<PdfDoc>(fields, "struct PdfDoc", 3, [](const Fields& f) -> Read<PdfDoc> {
    PdfDoc doc;
    auto title = f.required<std::string>("title", 0, string_of);
    if (!title) return Fail(std::move(title.error()));
    doc.title = std::move(*title);
    // Optional by key; the positional form always carries it.
    if (const Json* subtitle = f.get("subtitle", 1)) {
      auto s = string_of(*subtitle);
      if (!s) return Fail(std::move(s.error()));
      doc.subtitle = std::move(*s);
    }
    auto blocks = f.required<std::vector<Block>>("blocks", 2, blocks_of);
    if (!blocks) return Fail(std::move(blocks.error()));
    doc.blocks = std::move(*blocks);
    return doc;
  });
}

tl::expected<PdfDoc, std::string> PdfDoc::parse(std::string_view json_text) {
  auto value = fin_core::json::parse(json_text);
  if (!value) return Fail(std::move(value.error()));
  return from_command(*value);
}

}  // namespace fin_report::pdf_report
