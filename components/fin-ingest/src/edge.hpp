// edge.hpp: where a reader meets a file, a failed allocation becomes the reading error instead
// of an exception that would end the program.
#pragma once
#include <new>

#include <tl/expected.hpp>

#include "fin_ingest/statement.hpp"

namespace fin_ingest {

template <class T, class Read>
tl::expected<T, IngestError> read_guarded(Read&& read) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    return tl::unexpected(IngestError::message("There is not enough memory to read this file."));
  }
}

}  // namespace fin_ingest
