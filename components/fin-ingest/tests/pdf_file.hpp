// pdf_file.hpp: a minimal valid PDF with one line of Helvetica text per given line.
#pragma once
#include <string>
#include <vector>

#include "../testing/fin_ingest/testing/pdf_objects.hpp"

namespace fin_ingest::testing {

inline std::string pdf_with_lines(const std::vector<std::string>& lines) {
  const std::string content = text_content(lines, 10, 40, 760);
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  };
  return pdf_from_objects(objects);
}

}  // namespace fin_ingest::testing
