// error.cpp: the one place the engine's error kinds are worded.
#include "fin_ai/error.hpp"

namespace fin_ai {

std::string Error::text() const {
  switch (kind_) {
    case Kind::InvalidInput:
      return "invalid input: " + detail_;
    case Kind::NotFound:
      return "not found: " + detail_;
    case Kind::Cancelled:
      return "cancelled";
    case Kind::Io:
      return "io: " + detail_;
    case Kind::Other:
      return detail_;
  }
  return detail_;
}

}  // namespace fin_ai
