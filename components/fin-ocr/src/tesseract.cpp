// tesseract.cpp: each reading forks a child (the statement readers' guard) that decodes the
// picture, makes one recogniser, reads the text lines and hands them back. The recogniser is not
// thread-safe; one per call in its own process needs no locking.
#include "fin_ocr/tesseract.hpp"

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <clocale>

#include "fin_core/text.hpp"
#include "fin_ingest/run_isolated.hpp"
#include "picture.hpp"

namespace fin_ocr {

namespace {

using fin_ingest::GuardedAnswer;

struct TextFree {
  void operator()(char* text) const { delete[] text; }
};

GuardedAnswer recognise(std::string_view bytes, std::uint64_t max_pixels) {
  // The child works alone on one core: tesseract's OpenMP regions would otherwise start a team
  // of threads per line.
  omp_set_num_threads(1);
  omp_set_max_active_levels(0);
  std::setlocale(LC_ALL, "C");
  setMsgSeverity(L_SEVERITY_NONE);

  auto pix = decode(bytes, max_pixels);
  if (!pix) return tl::unexpected(pix.error());

  tesseract::TessBaseAPI api;
  api.SetVariable("debug_file", "/dev/null");
  if (api.Init(nullptr, "eng") != 0)
    return tl::unexpected(std::string(
        "Text recognition isn't available: tesseract's English language data is missing."));
  // One column: a printed line stays one line however wide its gaps, as the readers expect (a
  // date, a payee and an amount; a label and its figure). Automatic layout would cut a statement
  // into column blocks and list all dates before all amounts.
  api.SetPageSegMode(tesseract::PSM_SINGLE_COLUMN);
  api.SetImage(pix->get());
  if (api.Recognize(nullptr) != 0)
    return tl::unexpected(std::string("Text recognition couldn't read that picture."));

  std::string text;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
    do {
      std::unique_ptr<char, TextFree> line(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
      if (!line) continue;
      const std::string trimmed = fin_core::text::trim(line.get());
      if (trimmed.empty()) continue;
      if (!text.empty()) text += '\n';
      text += trimmed;
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  api.End();
  return text;
}

}  // namespace

tl::expected<std::string, std::string> Tesseract::read_image(std::string_view picture) const {
  fin_ingest::GuardLimits guard;
  guard.cpu_time = limits_.cpu_time;
  guard.wall_time = limits_.wall_time;
  guard.memory_bytes = limits_.memory_bytes;
  guard.max_answer_bytes = std::size_t(16) << 20;
  const std::uint64_t max_pixels = limits_.max_pixels;
  auto answer = fin_ingest::run_isolated(
      [picture, max_pixels] { return recognise(picture, max_pixels); }, guard);
  // A reading that crashed, hung or ran out of memory gives no text, and the program goes on.
  if (!answer) return std::string();
  if (!*answer) return tl::unexpected(answer->error());
  return fin_core::text::valid_utf8(**answer);
}

fin_ingest::ocr::Engine system_engine() {
  return std::make_shared<const Tesseract>();
}

}  // namespace fin_ocr
