// Resources that a page holds by id (file watches, line readers), closed by "plugin:resources|close".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace zelvo::detail {

class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  static ResourceTable& instance();
  std::uint32_t add(std::string window_label, std::shared_ptr<Resource> resource);
  std::shared_ptr<Resource> get(std::uint32_t id, const std::string& window_label);
  // Drops the resource; false when the window holds no such id.
  bool close(std::uint32_t id, const std::string& window_label);
  void close_window(const std::string& window_label);

 private:
  std::mutex mutex_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, std::pair<std::string, std::shared_ptr<Resource>>> items_;
};

}  // namespace zelvo::detail
