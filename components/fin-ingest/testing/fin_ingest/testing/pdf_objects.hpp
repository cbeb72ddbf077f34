// pdf_objects.hpp: small PDF files written by the tests, byte by byte: any list of objects, and
// pages of Helvetica text lines.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace fin_ingest::testing {

// Objects numbered from 1 in the order given; object 1 is the catalog.
inline std::string pdf_from_objects(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const auto off : offsets) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", off);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// A stream object's text.
inline std::string stream_object(const std::string& dictionary_entries, const std::string& data) {
  return "<< " + dictionary_entries + (dictionary_entries.empty() ? "" : " ") + "/Length " +
         std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The lines of a content stream that shows `lines` from the top left, one below the other.
inline std::string text_content(const std::vector<std::string>& lines, double font_size,
                                double left, double top) {
  char head[96];
  std::snprintf(head, sizeof head, "BT /F1 %g Tf %g TL %g %g Td\n", font_size, font_size * 1.4,
                left, top);
  std::string content = head;
  for (const auto& line : lines) {
    content += "(";
    for (char c : line) {
      if (c == '(' || c == ')' || c == '\\') content += '\\';
      content += c;
    }
    content += ") Tj T*\n";
  }
  return content + "ET\n";
}

struct TextPage {
  std::vector<std::string> lines;
  double font_size = 10;
  double width = 612;  // points; Letter by default
  double height = 792;
};

// One page per entry, each showing its lines in Helvetica.
inline std::string text_pdf(const std::vector<TextPage>& pages) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (const auto& page : pages) {
    const std::size_t page_number = objects.size() + 1;
    kids += std::to_string(page_number) + " 0 R ";
    char box[64];
    std::snprintf(box, sizeof box, "[0 0 %g %g]", page.width, page.height);
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) +
                      " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                      std::to_string(page_number + 1) + " 0 R >>");
    objects.push_back(stream_object("", text_content(page.lines, page.font_size, page.font_size * 3,
                                                     page.height - page.font_size * 3)));
  }
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  return pdf_from_objects(objects);
}

}  // namespace fin_ingest::testing
