/*
 * Runs build_app_context on a thread with its own stack size and hands the result back through an
 * optional on the caller's stack. The caller blocks in join, so the optional outlives the thread
 * and is read only after the build has finished. A failed build or thread creation ends the
 * process with status 101, so the caller gets either a context or no return at all.
 */
#include "context_thread.h"

#include <pthread.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "quorvel/app_context.h"

namespace quorvel::shell {
namespace {

void fail_build(const std::string& reason) {
  std::cerr << "thread '" << CONTEXT_THREAD_NAME << "' panicked: " << reason << std::endl;
  std::cerr << "the generated Zelvo `Context` panicked during creation" << std::endl;
  std::_Exit(101);
}

// The thread's body: only builds the context.
void* run_context_build(void* out) {
  // The kernel keeps at most 15 bytes of a thread's name.
  pthread_setname_np(pthread_self(), std::string(CONTEXT_THREAD_NAME).substr(0, 15).c_str());
  // An exception that left the thread's start function would end in std::terminate, so it is
  // caught here and its reason printed by fail_build.
  try {
    static_cast<std::optional<zelvo::Context>*>(out)->emplace(quorvel::build_app_context());
  } catch (const std::exception& e) {
    fail_build(e.what());
  } catch (...) {
    fail_build("unknown error");
  }
  return nullptr;
}

}  // namespace

zelvo::Context build_context_on_thread() {
  std::optional<zelvo::Context> context;
  pthread_attr_t attr;
  pthread_t thread;
  bool created = pthread_attr_init(&attr) == 0 &&
                 pthread_attr_setstacksize(&attr, CONTEXT_THREAD_STACK) == 0 &&
                 pthread_create(&thread, &attr, run_context_build, &context) == 0;
  pthread_attr_destroy(&attr);
  if (!created) {
    std::cerr << "unable to create thread with 8MiB stack" << std::endl;
    std::_Exit(101);
  }
  pthread_join(thread, nullptr);
  if (!context) fail_build("no context was built");
  return std::move(*context);
}

}  // namespace quorvel::shell
