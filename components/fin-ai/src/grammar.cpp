// grammar.cpp: the schema compiler. Rules are kept by name so the text comes out in name order.
#include "fin_ai/grammar.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "fin_core/text.hpp"

namespace fin_ai::grammar {

using nlohmann::json;

// Compiles a JSON schema into grammar text. expr() walks a schema node and returns the right-hand
// side for it, while the root, referenced definitions and array items are stored as named rules in
// rules_ and mentioned by name. The first unsupported construct travels back up as an error, so no
// partial grammar is returned. The rules below are appended to the output, and five of them carry
// the names of schema types. ws admits at most 20 blanks after a newline, which bounds the padding
// between tokens.
const std::string_view fixed_rules = R"gbnf(ws ::= | " " | "\n" [ \t]{0,20}
string ::= "\"" ( [^"\\\x7F\x00-\x1F] | "\\" (["\\/bfnrt] | "u" [0-9a-fA-F]{4}) )* "\"" ws
integer ::= "-"? ([0-9] | [1-9] [0-9]{0,15}) ws
number ::= "-"? ([0-9] | [1-9] [0-9]{0,15}) ("." [0-9]+)? ([eE] [-+]? [0-9]+)? ws
boolean ::= ("true" | "false") ws
null ::= "null" ws
)gbnf";

Error unsupported(std::string_view reason) {
  return Error::invalid_input(
      fmt::format("schema not supported by the grammar compiler: {}", reason));
}

std::string lit(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

// Two layers of quoting: dump() yields the JSON text, and lit() quotes that for the grammar. The
// string a is dumped as "a" and ends up as "\"a\"".
std::string json_lit(const json& value) {
  return lit(value.dump());
}

// Decoding first gives one dash per character rather than per byte, so my_def becomes my-def and é
// becomes a single dash.
std::string rule_name(std::string_view text) {
  std::string out;
  for (const char32_t c : fin_core::text::decode(text)) {
    const bool keep =
        (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    out += keep ? static_cast<char>(c) : '-';
  }
  return out;
}

namespace {

std::string joined_choice(const std::vector<std::string>& parts) {
  return fmt::format("({})", fmt::join(parts, " | "));
}

// Good for one compile(): rules_ and item_counter_ only grow, and root_ is a reference, so the
// schema must outlive the object.
class Compiler {
 public:
  explicit Compiler(const json& root) : root_(root) {}

  Result<std::string> compile() {
    auto body = expr(root_, "root");
    if (!body) return tl::unexpected(body.error());
    rules_["root"] = *body;
    std::string out;
    for (const auto& [name, rule] : rules_) out += name + " ::= " + rule + "\n";
    out += fixed_rules;
    return out;
  }

 private:
  // The order of the checks decides which keyword wins: a node with both a string $ref and a type
  // is compiled from $ref alone. `name` only serves to build the names of array item rules.
  Result<std::string> expr(const json& node, const std::string& name) {
    if (!node.is_object()) return tl::unexpected(unsupported("a schema must be an object"));
    if (const auto ref = node.find("$ref"); ref != node.end() && ref->is_string()) {
      return reference(ref->get<std::string>());
    }
    if (const auto c = node.find("const"); c != node.end()) return json_lit(*c) + " ws";
    if (const auto e = node.find("enum"); e != node.end() && e->is_array()) {
      std::vector<std::string> parts;
      for (const auto& v : *e) parts.push_back(json_lit(v));
      return joined_choice(parts) + " ws";
    }
    for (const char* key : {"anyOf", "oneOf"}) {
      const auto alts = node.find(key);
      if (alts == node.end() || !alts->is_array()) continue;
      std::vector<std::string> parts;
      for (const auto& alt : *alts) {
        auto part = expr(alt, name);
        if (!part) return part;
        parts.push_back(std::move(*part));
      }
      return joined_choice(parts);
    }
    if (const auto all = node.find("allOf"); all != node.end() && all->is_array()) {
      if (all->size() != 1) return tl::unexpected(unsupported("allOf with several parts"));
      return expr((*all)[0], name);
    }
    if (const auto type = node.find("type"); type != node.end()) {
      if (type->is_string()) return typed(node, name, type->get<std::string>());
      if (type->is_array()) {
        // The entries are checked first because get<std::string>() throws on any other type. A
        // type of ["string", "null"] then becomes (string | null).
        for (const auto& t : *type) {
          if (!t.is_string()) return tl::unexpected(unsupported("non-string type"));
        }
        std::vector<std::string> parts;
        for (const auto& t : *type) {
          auto part = typed(node, name, t.get<std::string>());
          if (!part) return part;
          parts.push_back(std::move(*part));
        }
        return joined_choice(parts);
      }
    }
    return tl::unexpected(unsupported("a schema needs type, enum, const, anyOf, oneOf or $ref"));
  }

  // For "#/$defs/Node" the pointer is "/$defs/Node", the last part is "Node" and the rule is named
  // def-Node.
  Result<std::string> reference(const std::string& ref) {
    if (ref.empty() || ref.front() != '#') {
      return tl::unexpected(unsupported(fmt::format("external $ref {}", ref)));
    }
    const std::string pointer = ref.substr(1);
    const auto slash = pointer.rfind('/');
    const std::string last = slash == std::string::npos ? pointer : pointer.substr(slash + 1);
    const std::string name = "def-" + rule_name(last);
    // A known name is returned without compiling it again, which also ends the recursion of a
    // self-referring definition. If the body fails below, the whole compile fails, so the empty
    // placeholder never reaches the output.
    if (rules_.count(name) != 0) return name;
    rules_[name] = "";  // a definition that refers to itself finds its own name
    const json* target = nullptr;
    try {
      // The constructor throws on a malformed pointer such as "foo", taken from "#foo"; the
      // handler turns that into the same unresolved error as a missing target.
      const json::json_pointer ptr(pointer);
      if (root_.contains(ptr)) target = &root_.at(ptr);
    } catch (const json::exception&) {
      target = nullptr;
    }
    if (target == nullptr)
      return tl::unexpected(unsupported(fmt::format("unresolved $ref {}", ref)));
    auto body = expr(*target, name);
    if (!body) return body;
    rules_[name] = *body;
    return name;
  }

  Result<std::string> typed(const json& node, const std::string& name, const std::string& type) {
    if (type == "null" || type == "integer" || type == "boolean" || type == "string" ||
        type == "number") {
      // Each of these is also the name of a fixed rule, so the type itself serves as the reference
      // to it.
      return type;
    }
    if (type == "array") return array(node, name);
    if (type == "object") return object(node, name);
    return tl::unexpected(unsupported(fmt::format("type {}", type)));
  }

  Result<std::string> array(const json& node, const std::string& name) {
    const auto items = node.find("items");
    if (items == node.end()) return tl::unexpected(unsupported("array without items"));
    auto item = expr(*items, name);
    if (!item) return item;
    // The item appears twice in the array's rule, so it gets a rule of its own. The counter rises
    // after the inner schema is compiled: for an array of arrays at the root, the inner items are
    // root-item-1 and the outer ones root-item-2.
    const std::string item_name = fmt::format("{}-item-{}", name, ++item_counter_);
    rules_[item_name] = *item;
    bool at_least_one = false;
    if (const auto min = node.find("minItems"); min != node.end()) {
      at_least_one = (min->is_number_unsigned() && min->get<std::uint64_t>() > 0) ||
                     (min->is_number_integer() && min->get<std::int64_t>() > 0);
    }
    if (at_least_one) {
      return fmt::format("\"[\" ws {0} (\",\" ws {0})* \"]\" ws", item_name);
    }
    return fmt::format("\"[\" ws ({0} (\",\" ws {0})*)? \"]\" ws", item_name);
  }

  Result<std::string> object(const json& node, const std::string& name) {
    static const json no_properties = json::object();
    const auto props_it = node.find("properties");
    const json& props = props_it != node.end() && props_it->is_object() ? *props_it : no_properties;
    std::vector<std::string> required;
    if (const auto req = node.find("required"); req != node.end() && req->is_array()) {
      for (const auto& r : *req) {
        if (r.is_string()) required.push_back(r.get<std::string>());
      }
    }
    for (const auto& r : required) {
      if (!props.contains(r)) {
        return tl::unexpected(unsupported(fmt::format("required property {} has no schema", r)));
      }
    }
    std::vector<std::string> req_pieces;
    std::vector<std::string> opt_pieces;
    // nlohmann::json keeps object keys sorted, so the grammar expects members in key order, with
    // the required ones ahead of the optional ones.
    for (auto it = props.begin(); it != props.end(); ++it) {
      auto value = expr(*it, name);
      if (!value) return value;
      const std::string piece =
          fmt::format("{} ws \":\" ws {}", lit(json(it.key()).dump()), *value);
      const bool is_required =
          std::find(required.begin(), required.end(), it.key()) != required.end();
      (is_required ? req_pieces : opt_pieces).push_back(piece);
    }
    std::string body;
    // With a required member in front, each optional one can bring its own leading comma.
    if (!req_pieces.empty()) {
      body = fmt::format("{}", fmt::join(req_pieces, " \",\" ws "));
      for (const auto& o : opt_pieces) body += fmt::format(" (\",\" ws {})?", o);
    } else if (!opt_pieces.empty()) {
      // With nothing required, the first member present must have no comma, so there is one
      // alternative for each possible first member. For a, b and c these are a (, b)? (, c)?, then
      // b (, c)?, then c, and last the empty choice for {}.
      std::vector<std::string> alts;
      for (std::size_t i = 0; i < opt_pieces.size(); ++i) {
        std::string alt = opt_pieces[i];
        for (std::size_t j = i + 1; j < opt_pieces.size(); ++j) {
          alt += fmt::format(" (\",\" ws {})?", opt_pieces[j]);
        }
        alts.push_back(std::move(alt));
      }
      body = fmt::format("({} | )", fmt::join(alts, " | "));
    }
    return fmt::format("\"{{\" ws {} \"}}\" ws", body);
  }

  const json& root_;
  std::map<std::string, std::string> rules_;
  std::uint64_t item_counter_ = 0;
};

}  // namespace

Result<std::string> json_schema_to_gbnf(const json& schema) {
  return Compiler(schema).compile();
}

}  // namespace fin_ai::grammar
