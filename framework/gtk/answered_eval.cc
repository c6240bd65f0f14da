// Scripts whose value comes back: the evaluation and a deadline race, and the first to finish answers.
#include <cstdio>

#include "gtk_backend.h"

namespace zelvo::detail {

namespace {

// State shared by the evaluation and the timer, each holding it through its own heap-allocated
// PendingPtr. A non-empty `done` means that no answer has been given yet.
struct PendingAnswer {
  std::function<void(Result<Json>)> done;
  guint deadline = 0;

  void give(Result<Json> result) {
    if (!done) return;
    // `done` is emptied before the call, so the loser of the race, or a nested call, finds nothing
    // left to answer.
    std::function<void(Result<Json>)> answer = std::move(done);
    done = nullptr;
    // Removing the timer also runs free_pending, which drops the timer's reference; the
    // evaluation's own reference keeps this object alive meanwhile.
    if (deadline != 0) g_source_remove(deadline);
    deadline = 0;
    answer(std::move(result));
  }
};
using PendingPtr = std::shared_ptr<PendingAnswer>;

Result<Json> value_of(JSCValue* value) {
  // JSON has no undefined, so it is reported as null, as is a value with no JSON form.
  if (jsc_value_is_undefined(value)) return Json(nullptr);
  GCharPtr text(jsc_value_to_json(value, 0));
  if (!text) return Json(nullptr);
  Json parsed = Json::parse(text.get(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return failure("the script's value is not JSON");
  return parsed;
}

void on_evaluated(GObject* view, GAsyncResult* result, gpointer data) {
  // Takes over the box allocated by eval_with_answer, so it is freed on each return path.
  std::unique_ptr<PendingPtr> pending(static_cast<PendingPtr*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    std::string reason = error && error->message ? error->message : "the script gave no value";
    if (error) g_error_free(error);
    (*pending)->give(failure(reason));
    return;
  }
  Result<Json> answer = value_of(value);
  g_object_unref(value);
  (*pending)->give(std::move(answer));
}

gboolean on_deadline(gpointer data) {
  PendingAnswer& pending = **static_cast<PendingPtr*>(data);
  pending.deadline = 0;  // this source ends as it returns
  pending.give(failure("no answer within the deadline"));
  return G_SOURCE_REMOVE;
}

void free_pending(gpointer data) { delete static_cast<PendingPtr*>(data); }

}  // namespace

void GtkBackend::eval_with_answer(const std::string& label, const std::string& script,
                                  std::chrono::milliseconds deadline,
                                  std::function<void(Result<Json>)> done) {
  WebWindow* w = find(label);
  // These early failures call `done` before the function returns; later answers come from the main
  // loop.
  if (!w) return done(failure("window not found: " + label));
  // Before the first commit the script would run in the empty document, which holds nothing to ask.
  if (!w->committed) return done(failure("the page is not loaded yet"));
  auto pending = std::make_shared<PendingAnswer>();
  pending->done = std::move(done);
  pending->deadline = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(deadline.count()),
                                         on_deadline, new PendingPtr(pending), free_pending);
  // The deadline does not cancel the script. A late result still reaches on_evaluated, which frees
  // it and finds `done` empty.
  webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, on_evaluated,
                                      new PendingPtr(pending));
}

}  // namespace zelvo::detail
