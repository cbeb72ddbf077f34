// For the renderer's tests: the text a page draws, read from its operations, and the pages of a
// written PDF read back into operations with the PDF object library.
#pragma once
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <string>
#include <vector>

#include "fin_report/pdf_report.hpp"

namespace fin_report::testing {

using pdf_report::Op;
using pdf_report::Operand;
using pdf_report::Page;

// One text drawn: its font resource, size, position and WinAnsi bytes.
struct Drawn {
  std::string font;
  float size = 0;
  float x = 0;
  float y = 0;
  std::string text;
};

inline std::vector<Drawn> drawn(const Page& page) {
  std::vector<Drawn> out;
  Drawn now;
  for (const auto& op : page) {
    if (op.op == "Tf") {
      now.font = op.operands.at(0).text;
      now.size = op.operands.at(1).number;
    } else if (op.op == "Td") {
      now.x = op.operands.at(0).number;
      now.y = op.operands.at(1).number;
    } else if (op.op == "Tj") {
      now.text = op.operands.at(0).text;
      out.push_back(now);
    }
  }
  return out;
}

inline std::vector<std::string> texts(const Page& page) {
  std::vector<std::string> out;
  for (const auto& d : drawn(page)) out.push_back(d.text);
  return out;
}

class Collect : public QPDFObjectHandle::ParserCallbacks {
 public:
  void handleObject(QPDFObjectHandle obj) override {
    if (obj.isOperator()) {
      page.push_back(Op{obj.getOperatorValue(), std::move(operands)});
      operands.clear();
    } else if (obj.isName()) {
      operands.push_back(Operand{Operand::Kind::Name, 0, obj.getName().substr(1)});
    } else if (obj.isString()) {
      operands.push_back(Operand{Operand::Kind::String, 0, obj.getStringValue()});
    } else {
      operands.push_back(
          Operand{Operand::Kind::Number, static_cast<float>(obj.getNumericValue()), {}});
    }
  }
  void handleEOF() override {}
  Page page;
  std::vector<Operand> operands;
};

// Every page's content stream of `bytes`, parsed back into operations.
inline std::vector<Page> read_pages(const std::string& bytes) {
  QPDF pdf;
  pdf.processMemoryFile("report.pdf", bytes.data(), bytes.size());
  std::vector<Page> out;
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    Collect collect;
    page.parseContents(&collect);
    out.push_back(std::move(collect.page));
  }
  return out;
}

}  // namespace fin_report::testing
