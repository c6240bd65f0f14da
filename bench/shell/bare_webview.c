/* The floor for the shell's start-up: a bare GTK window with one WebKitGTK view loading a page.
 * Prints "mounted <epoch ms>" when the page sets its "app-mounted" mark (the time read from the page's
 * own clock), and "result <text>" for a "bench-result" mark with the text as its detail (a floor page
 * that times something itself), then stays until it is killed. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static const char *kReportMount =
    "new PerformanceObserver((list) => {"
    "  for (const mark of list.getEntriesByName('app-mounted'))"
    "    webkit.messageHandlers.bench.postMessage('mounted ' + String(performance.timeOrigin + mark.startTime));"
    "  for (const mark of list.getEntriesByName('bench-result'))"
    "    webkit.messageHandlers.bench.postMessage('result ' + String(mark.detail));"
    "}).observe({ type: 'mark', buffered: true });";

static void on_report(WebKitUserContentManager *manager, WebKitJavascriptResult *result, gpointer data) {
  char *text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  printf("%s\n", text);
  fflush(stdout);
  g_free(text);
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: bare_webview URL\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
  gtk_window_maximize(GTK_WINDOW(window));
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_report), NULL);
  WebKitUserScript *script = webkit_user_script_new(kReportMount, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  GtkWidget *view = webkit_web_view_new_with_user_content_manager(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
