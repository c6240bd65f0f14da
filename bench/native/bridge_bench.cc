// The command bridge's round trip against a plain fetch to a loopback HTTP server, both from the same
// page in the same run. Prints the ratio. Needs a display (run under xvfb-run).
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "zelvo/app.h"
#include "zelvo/global_api.h"

namespace {

// The page is served from a tiny table built here, so the bench does not depend on the page build.
const char* kPage = R"html(<!doctype html><html><body><script>
(async () => {
  const rounds = 300;
  const z = window.__ZELVO__.core;
  const time = async (fn) => { const t = performance.now(); for (let i = 0; i < rounds; i++) await fn(i); return (performance.now() - t) / rounds; };
  await time(() => z.invoke('echo', { n: 0 }));  // warm both paths
  await time(() => fetch('BASE/echo', { method: 'POST', body: '{"n":0}', headers: { 'Content-Type': 'application/json' } }).then((r) => r.json()));
  const bridge = await time((i) => z.invoke('echo', { n: i }));
  const plain = await time((i) => fetch('BASE/echo', { method: 'POST', body: JSON.stringify({ n: i }), headers: { 'Content-Type': 'application/json' } }).then((r) => r.json()));
  await z.invoke('done', { bridge, plain });
})();
</script></body></html>)html";

}  // namespace

// Declared by hand here and defined in brotli_page.cc, so a change to the signature has to be made
// in both places.
std::string brotli_page(const std::string& html);

int main() {
  // A writable array and not a pointer to a literal, because mkdtemp overwrites the X characters
  // in place.
  char tmp[] = "/tmp/zelvo-bench-XXXXXX";
  std::filesystem::path data = mkdtemp(tmp);
  // Both folders move below the temporary one, so remove_all at the end clears what the run stores
  // under them. They are set before the server thread starts, since setenv must not race with
  // other threads.
  setenv("XDG_DATA_HOME", (data / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (data / "cache").c_str(), 1);

  httplib::Server server;
  // The page's origin differs from the server's, and a JSON content type makes the browser ask
  // with OPTIONS before it posts. Without this answer the POST would never be sent.
  server.Options(R"(/echo)", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Access-Control-Allow-Origin", "zelvo://localhost");
    res.set_header("Access-Control-Allow-Headers", "Content-Type");
    res.status = 204;
  });
  server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
    // The preflight's header does not cover the reply itself: without its own the page could not
    // read the body.
    res.set_header("Access-Control-Allow-Origin", "zelvo://localhost");
    res.set_content(req.body, "application/json");
  });
  // Binding comes first because the page text below needs the port number, and the thread then
  // only has to listen.
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });

  std::string page = kPage;
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  // Each pass searches from the start again; it ends because the inserted address does not itself
  // contain "BASE".
  for (std::size_t at; (at = page.find("BASE")) != std::string::npos;) page.replace(at, 4, base);
  // The entry below points into this string's buffer and does not own it, so the string must
  // outlive the table and stay unchanged.
  static std::string compressed = brotli_page(page);
  static const zelvo::AssetEntry entries[] = {
      {"/index.html", reinterpret_cast<const std::uint8_t*>(compressed.data()), compressed.size()}};

  zelvo::Context context;
  zelvo::WindowConfig main;
  main.title = "bridge bench";
  context.config.windows = {main};
  context.global_scripts = zelvo::global_api_scripts();
  context.assets = zelvo::AssetTable(entries, 1, {});

  // Set by the "done" command and read after run() returns. A plain value still at zero means the
  // page never reported.
  double bridge = 0, plain = 0;
  zelvo::Builder builder;
  builder.invoke_handler([&](zelvo::Invoke& invoke) {
    if (invoke.command() == "echo") {
      invoke.resolve(invoke.args());
      return true;
    }
    if (invoke.command() == "done") {
      bridge = invoke.args().value("bridge", 0.0);
      plain = invoke.args().value("plain", 0.0);
      invoke.resolve();
      // Ends the app once both figures are stored, which lets run() return.
      invoke.app().exit(0);
      return true;
    }
    return false;
  });
  zelvo::Result<int> status = builder.run(std::move(context));
  // Stop comes before join, as the thread returns from listening only once the server is stopped.
  server.stop();
  serving.join();
  std::filesystem::remove_all(data);
  if (!status.ok() || plain <= 0) {
    std::fprintf(stderr, "bridge bench failed: %s\n", status.ok() ? "no result" : status.error().c_str());
    return 1;
  }
  std::printf("bridge round trip   %8.3f ms\n", bridge);
  std::printf("plain fetch         %8.3f ms\n", plain);
  // Below 1 the bridge is faster: 0.5 ms against 2 ms prints 0.25.
  std::printf("ratio bridge/fetch  %8.2f\n", bridge / plain);
  return 0;
}
