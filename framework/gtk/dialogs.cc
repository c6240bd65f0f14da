// Native dialogs of the dialog set, and the web view's file chooser (folders for webkitdirectory inputs).
#include <filesystem>

#include "gtk_backend.h"

namespace zelvo::detail {

namespace {

// Allocated by run_dialog and handed to the response handler, which frees it after the first
// response.
struct DialogState {
  DialogRequest request;
  std::function<void(Json)> done;
};

// Levels other than "warning" and "error" are shown as information.
GtkMessageType message_type(const std::string& level) {
  if (level == "warning") return GTK_MESSAGE_WARNING;
  if (level == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogState> state(static_cast<DialogState*>(data));
  // The dialog is gone before `done` runs, so the callback may open another one.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // Cancel, or closing the dialog without a choice, counts as false.
  bool accepted =
      response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES || response == GTK_RESPONSE_ACCEPT;
  state->done(Json(accepted));
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogState> state(static_cast<DialogState*>(data));
  // The answer is null unless the user accepts. An accepted choice gives an array of paths when
  // multiple was requested, otherwise a single path string.
  Json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    Json paths = Json::array();
    for (GSList* it = files; it; it = it->next) {
      paths.push_back(static_cast<char*>(it->data));
      // The list owns neither its strings nor itself: each path is freed here once copied into the
      // JSON, and the list nodes after the loop.
      g_free(it->data);
    }
    g_slist_free(files);
    if (!paths.empty()) result = state->request.multiple ? paths : paths[0];
  }
  g_object_unref(dialog);
  state->done(result);
}

}  // namespace

// Returns as soon as the dialog is shown; the answer arrives later through `done`. Open and Save
// use the native file chooser, and the other kinds share a message dialog.
void run_dialog(GtkWindow* parent, const DialogRequest& request, std::function<void(Json)> done) {
  // The request is copied because the response handler still reads it after the caller's reference
  // may have ended.
  auto* state = new DialogState{request, std::move(done)};
  using Kind = DialogRequest::Kind;
  if (request.kind == Kind::Open || request.kind == Kind::Save) {
    GtkFileChooserAction action = request.kind == Kind::Save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : request.directory        ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                             : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        request.title.empty() ? nullptr : request.title.c_str(), parent, action, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser),
                                         request.multiple && request.kind == Kind::Open);
    // For Save the default path fills in the proposed file name; for Open it sets the folder the
    // chooser starts in.
    if (!request.default_path.empty()) {
      if (request.kind == Kind::Save) {
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), request.default_path.c_str());
      } else {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), request.default_path.c_str());
      }
    }
    for (const auto& [name, extensions] : request.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, name.c_str());
      // Extensions come without a dot: "png" becomes the pattern "*.png".
      for (const std::string& ext : extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    }
    g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), state);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    return;
  }
  GtkButtonsType buttons = request.kind == Kind::Message ? GTK_BUTTONS_NONE : GTK_BUTTONS_NONE;
  // The message is passed as an argument to "%s", so percent signs in it are shown as they are and
  // not read as format directives.
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, message_type(request.level), buttons,
                             "%s", request.message.c_str());
  if (!request.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  if (request.kind == Kind::Message) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.ok_label.empty() ? "OK" : request.ok_label.c_str(),
                          GTK_RESPONSE_OK);
  } else {
    // Ask differs from the remaining kind in its default labels alone. Both use the same two
    // response codes, so on_message_response can turn either into true or false without knowing
    // the kind.
    bool ask = request.kind == Kind::Ask;
    gtk_dialog_add_button(
        GTK_DIALOG(dialog),
        request.cancel_label.empty() ? (ask ? "No" : "Cancel") : request.cancel_label.c_str(),
        GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog),
                          request.ok_label.empty() ? (ask ? "Yes" : "OK") : request.ok_label.c_str(),
                          GTK_RESPONSE_OK);
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), state);
  gtk_widget_show_all(dialog);
}

namespace {

// Carries one file request through its asynchronous steps. It holds a reference to the request,
// and each path through the chooser finishes by handing it to end_chooser once.
struct ChooserState {
  GtkWindow* parent;
  WebKitWebView* view;
  WebKitFileChooserRequest* request;
  // A chosen folder's files, absolute, in the order the page gets them.
  std::vector<std::string> files;
};

void end_chooser(ChooserState* state) {
  g_object_unref(state->request);
  delete state;
}

// WebKit expects a null-terminated array. The pointers borrow from `files`, which must stay
// unchanged until the call returns.
void select_files(ChooserState* state, const std::vector<std::string>& files) {
  std::vector<const gchar*> names;
  for (const std::string& file : files) names.push_back(file.c_str());
  names.push_back(nullptr);
  webkit_file_chooser_request_select_files(state->request, names.data());
}

void on_folder_described(GObject* view, GAsyncResult* result, gpointer data) {
  auto* state = static_cast<ChooserState*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  // The script's result does not matter, and even a failed script leads here. What counts is the
  // order: the page has had its chance to learn the relative paths before WebKit delivers the
  // files.
  select_files(state, state->files);
  end_chooser(state);
}

// WebKit's own walk of a chosen folder leaves out every entry whose name begins with "." (a .git folder,
// a .gitignore). Walk it here instead, hand WebKit every file, and tell the page first where each one sits
// in the folder; it gives each file its webkitRelativePath as a browser does.
void choose_folder(ChooserState* state, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  // Entries here and in state->files are added in pairs, so the same index means the same file in
  // both.
  Json relative = Json::array();
  std::error_code ec;
  const std::string name = folder.filename().string();
  // An error in the walk ends the loop but keeps the files found so far; folders that deny access
  // are skipped. Linked directories are not entered, which is the iterator's default.
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    // A separate error code, so that one entry whose type cannot be read is passed over without
    // ending the walk.
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    state->files.push_back(it->path().string());
    // With the folder "/data/pics", the file "/data/pics/a/b.png" is listed as "pics/a/b.png".
    relative.push_back(name + "/" + it->path().lexically_relative(folder).generic_string());
  }
  // The guard makes the script do nothing on a page without the internals object. File names need
  // not be valid UTF-8; the replace handler substitutes bad bytes where dump would otherwise
  // throw.
  const std::string script = "window.__ZELVO_INTERNALS__ && window.__ZELVO_INTERNALS__.folderChosen(" +
                             relative.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
  webkit_web_view_evaluate_javascript(state->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      on_folder_described, state);
}

void finish_chooser(ChooserState* state, bool directory) {
  GtkFileChooserAction action =
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(nullptr, state->parent, action, nullptr, nullptr);
  // Folder mode always picks a single folder, since only the first choice is walked, even when the
  // input allows several files.
  gtk_file_chooser_set_select_multiple(
      GTK_FILE_CHOOSER(chooser),
      !directory && webkit_file_chooser_request_get_select_multiple(state->request));
  // Blocks in a nested main loop until the user responds, so other events are handled meanwhile.
  gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser));
  std::vector<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(chooser));
    for (GSList* it = files; it; it = it->next) chosen.emplace_back(static_cast<gchar*>(it->data));
    g_slist_free_full(files, g_free);
  }
  g_object_unref(chooser);
  if (chosen.empty()) {
    // The request needs an answer even when nothing was chosen.
    webkit_file_chooser_request_cancel(state->request);
    end_chooser(state);
  } else if (directory) {
    choose_folder(state, chosen.front());
  } else {
    select_files(state, chosen);
    end_chooser(state);
  }
}

void on_directory_probe(GObject* view, GAsyncResult* result, gpointer data) {
  auto* state = static_cast<ChooserState*>(data);
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  // A failed script or a value that is not a boolean falls back to the plain file chooser.
  bool directory = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  finish_chooser(state, directory);
}

// WebKit does not say whether the input asks for a folder, so ask the page which input was clicked.
gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer data) {
  auto* w = static_cast<WebWindow*>(data);
  // The extra reference keeps the request alive after this handler returns, because the answer
  // comes only after the probe and the dialog.
  auto* state =
      new ChooserState{GTK_WINDOW(w->window), view, WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request)), {}};
  const char* probe =
      "window.__ZELVO_INTERNALS__ ? window.__ZELVO_INTERNALS__.fileChooserWantsFolder() : false";
  // The state passes to on_directory_probe, so it must not be touched here afterwards.
  webkit_web_view_evaluate_javascript(view, probe, -1, nullptr, nullptr, nullptr, on_directory_probe, state);
  return TRUE;
}

}  // namespace

void connect_file_chooser(WebWindow* w) {
  g_signal_connect(w->view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), w);
}

}  // namespace zelvo::detail
