// Owning pointers for GLib/GObject handles.
#pragma once

#include <glib-object.h>

#include <memory>

namespace zelvo::detail {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
// Adopts the reference it is given without adding one; use retain for a borrowed object.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes an extra reference.
template <class T>
GObjectPtr<T> retain(T* object) {
  // Null stays null, since g_object_ref does not accept it.
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

}  // namespace zelvo::detail
