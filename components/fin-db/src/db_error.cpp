// db_error.cpp: the one place a store error is worded.
#include "fin_db/db_error.hpp"

namespace fin_db {

std::string DbError::text() const {
  switch (kind_) {
    case Kind::NotFound:
      return "not found: " + detail_;
    case Kind::Invalid:
      return "invalid: " + detail_;
    case Kind::Sqlite:
      return "database error: " + detail_;
  }
  return detail_;
}

std::string DbError::message() const {
  return kind_ == Kind::Sqlite ? text() : detail_;
}

}  // namespace fin_db
