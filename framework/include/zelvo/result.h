// Value-or-error results: framework operations never throw across the library boundary.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zelvo {

struct Error {
  std::string message;
};

template <class T>
class Result {
 public:
  // Both constructors are implicit, so a function can return a plain value or an Error directly.
  Result(T value) : data_(std::move(value)) {}
  Result(Error error) : data_(std::move(error)) {}

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Check ok() first: std::get throws std::bad_variant_access when the result holds an error.
  T& value() & { return std::get<0>(data_); }
  const T& value() const& { return std::get<0>(data_); }
  // Called on a temporary or moved result, this lets the caller move the value out.
  T&& value() && { return std::get<0>(std::move(data_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // Throws likewise on a successful result.
  const std::string& error() const { return std::get<1>(data_).message; }

 private:
  std::variant<T, Error> data_;
};

struct Unit {};
// Success without a value, or an error text.
using Status = Result<Unit>;

inline Status success() { return Status(Unit{}); }
// Returns a bare Error, which converts to whichever Result<T> the caller returns.
inline Error failure(std::string message) { return Error{std::move(message)}; }

}  // namespace zelvo
