// scan.cpp: the image XObjects of each page through qpdf, in the guarded child, each made into
// at most one picture file.
#include "fin_ingest/scan.hpp"

#include "fin_ingest/run_isolated.hpp"
#include "frames.hpp"
#include "qpdf.hpp"
#include "scan_files.hpp"

namespace fin_ingest::scan {

namespace {

using files::Colour;
using Model = Colour::Model;
// qpdf follows an indirect reference wherever an object is used, and one that can't be
// fetched reads as null; only the decode parameters must not be followed, so they are tested.
using Handle = QPDFObjectHandle;

std::string bytes_of(const std::shared_ptr<Buffer>& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::optional<std::int64_t> integer(Handle dict, const char* key) {
  Handle value = dict.getKey(key);
  if (!value.isInteger()) return std::nullopt;
  return value.getIntValue();
}

// A name, or the first element of an array when that is a name.
std::optional<std::string> family(Handle object) {
  if (object.isName()) return object.getName();
  if (object.isArray() && object.getArrayNItems() > 0 && object.getArrayItem(0).isName())
    return object.getArrayItem(0).getName();
  return std::nullopt;
}

bool is_gray(const std::string& f) {
  return f == "/G" || f == "/CalGray" || f == "/DeviceGray";
}
bool is_rgb(const std::string& f) {
  return f == "/RGB" || f == "/CalRGB" || f == "/DeviceRGB";
}

// The filter names of a stream, or none when an entry is not a name.
std::optional<std::vector<std::string>> filters(Handle dict) {
  Handle f = dict.getKey("/Filter");
  std::vector<std::string> out;
  if (f.isNull()) return out;
  if (f.isName()) return std::vector<std::string>{f.getName()};
  if (!f.isArray()) return std::nullopt;
  for (int i = 0; i < f.getArrayNItems(); ++i) {
    Handle item = f.getArrayItem(i);
    if (!item.isName()) return std::nullopt;
    out.push_back(item.getName());
  }
  return out;
}

// The palette of [Indexed base hival lookup], three bytes per entry; none skips the image.
std::optional<std::string> palette(Handle array) {
  if (!array.isArray() || array.getArrayNItems() < 4) return std::nullopt;
  const auto base = family(array.getArrayItem(1));
  if (!base || !(is_gray(*base) || is_rgb(*base))) return std::nullopt;
  const std::size_t per_entry = is_gray(*base) ? 1 : 3;
  Handle hival = array.getArrayItem(2);
  if (!hival.isInteger() || hival.getIntValue() < 0 || hival.getIntValue() >= 256)
    return std::nullopt;
  Handle lookup = array.getArrayItem(3);
  std::string table;
  if (lookup.isString()) {
    table = lookup.getStringValue();
  } else if (lookup.isStream()) {
    const auto names = filters(lookup.getDict());
    if (!names) return std::nullopt;
    const std::string raw = bytes_of(lookup.getRawStreamData());
    if (names->empty()) {
      table = raw;
    } else if (names->size() == 1 && names->front() == "/FlateDecode") {
      auto inflated = inflate_at_most(raw, 768);
      if (!inflated) return std::nullopt;
      table = std::move(*inflated);
    } else {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  const std::size_t needed = static_cast<std::size_t>(hival.getIntValue() + 1) * per_entry;
  if (table.size() < needed) return std::nullopt;
  table.resize(needed);
  if (per_entry == 3) return table;
  std::string rgb;
  for (char gray : table) rgb.append(3, gray);
  return rgb;
}

// The colour model of a Flate image; none skips the image.
std::optional<Colour> colour_space(Handle dict) {
  Colour colour;
  Handle cs = dict.getKey("/ColorSpace");
  if (cs.isNull()) return colour;
  Handle decode = dict.getKey("/Decode");
  if (decode.isArray() && decode.getArrayNItems() >= 2 && decode.getArrayItem(0).isNumber() &&
      decode.getArrayItem(1).isNumber())
    colour.inverted = static_cast<float>(decode.getArrayItem(0).getNumericValue()) >
                      static_cast<float>(decode.getArrayItem(1).getNumericValue());
  const auto name = family(cs);
  if (!name) return colour;
  if (is_gray(*name)) {
    colour.model = Model::Gray;
  } else if (is_rgb(*name)) {
    colour.model = Model::Rgb;
  } else if (*name == "/ICCBased") {
    Handle profile =
        cs.isArray() && cs.getArrayNItems() > 1 ? cs.getArrayItem(1) : Handle::newNull();
    const auto n = profile.isStream() ? integer(profile.getDict(), "/N") : std::nullopt;
    if (n == 1) colour.model = Model::Gray;
    if (n == 3) colour.model = Model::Rgb;
  } else if (*name == "/I" || *name == "/Indexed") {
    auto entries = palette(cs);
    if (!entries) return std::nullopt;
    colour.model = Model::Indexed;
    colour.palette = std::move(*entries);
  }
  return colour;
}

// The decode parameters: a direct dictionary, or the first element of an array when that is one.
std::optional<Handle> decode_parms(Handle dict) {
  Handle p = dict.getKey("/DecodeParms");
  if (p.isIndirect()) return std::nullopt;
  if (p.isDictionary()) return p;
  if (p.isArray() && p.getArrayNItems() > 0) {
    Handle first = p.getArrayItem(0);
    if (!first.isIndirect() && first.isDictionary()) return first;
  }
  return std::nullopt;
}

std::optional<std::string> picture(Handle image) {
  Handle dict = image.getDict();
  const auto names = filters(dict);
  if (!names || names->size() != 1) return std::nullopt;
  const std::string& filter = names->front();
  const std::string raw = bytes_of(image.getRawStreamData());
  auto parms = decode_parms(dict);
  auto parm = [&](const char* key) { return parms ? integer(*parms, key) : std::nullopt; };
  const std::int64_t width = integer(dict, "/Width").value_or(0);
  const std::int64_t height = integer(dict, "/Height").value_or(0);

  if (filter == "/DCTDecode") {
    if (raw.size() < 2 || static_cast<unsigned char>(raw[0]) != 0xFF ||
        static_cast<unsigned char>(raw[1]) != 0xD8)
      return std::nullopt;
    return raw;
  }
  if (filter == "/FlateDecode") {
    auto colour = colour_space(dict);
    if (!colour) return std::nullopt;
    return files::png_from_flate({width, height, integer(dict, "/BitsPerComponent"),
                                  parm("/Predictor"), std::move(*colour), raw});
  }
  if (filter == "/CCITTFaxDecode") {
    std::optional<bool> black_is_1;
    if (Handle flag = parms ? parms->getKey("/BlackIs1") : Handle::newNull(); flag.isBool())
      black_is_1 = flag.getBoolValue();
    return files::tiff_from_ccitt(
        {width, height, parm("/Columns"), parm("/Rows"), parm("/K"), black_is_1, raw});
  }
  return std::nullopt;
}

// Runs in the child: the pictures of each page, packed per page and then as a list of pages.
GuardedAnswer pictures_in(std::string_view bytes) {
  std::vector<std::string> pages;
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("scan", bytes.data(), bytes.size());
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
      std::vector<std::string> pictures;
      try {
        for (auto& [name, image] : page.getImages()) {
          try {
            if (auto p = picture(image)) pictures.push_back(std::move(*p));
          } catch (const std::exception&) {
            // An image that can't be read contributes nothing.
          }
        }
      } catch (const std::exception&) {
        pictures.clear();
      }
      pages.push_back(frames::pack(pictures));
    }
  } catch (const std::exception& e) {
    return tl::unexpected(std::string(e.what()));
  }
  return frames::pack(pages);
}

}  // namespace

std::vector<std::vector<std::string>> pictures_by_page(std::string_view pdf) {
  GuardLimits limits;
  limits.memory_bytes = (std::size_t(768) << 20) + 16 * pdf.size();
  limits.max_answer_bytes = (std::size_t(64) << 20) + 16 * pdf.size();
  const auto answer = run_isolated([pdf] { return pictures_in(pdf); }, limits);
  if (!answer || !*answer) return {};
  const auto pages = frames::unpack(**answer);
  if (!pages) return {};
  std::vector<std::vector<std::string>> out;
  for (const std::string& page : *pages) {
    auto pictures = frames::unpack(page);
    if (!pictures) return {};
    out.push_back(std::move(*pictures));
  }
  return out;
}

std::vector<std::string> page_pictures(std::string_view pdf) {
  std::vector<std::string> all;
  for (auto& page : pictures_by_page(pdf))
    for (auto& picture : page) all.push_back(std::move(picture));
  return all;
}

}  // namespace fin_ingest::scan
