/*
 * Turns raw inotify events into batched change reports on a background thread. start() opens the
 * descriptors and adds the first watches before it launches the thread; from then on only run()
 * uses the watch list, which is why there is no lock. The destructor wakes the thread through a
 * pipe, joins it and then closes the descriptors. The notify function is called on that thread, so
 * it must be fit to run there.
 */
#include "fs_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace zelvo::detail {

namespace {
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// Uses lstat, so a link to a folder does not count as one and the tree walk cannot loop through
// links.
bool is_directory(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

Result<std::shared_ptr<FsWatch>> FsWatch::start(const std::vector<WatchedPath>& paths, bool recursive,
                                                std::chrono::milliseconds delay, Notify notify) {
  // The constructor is private, so make_shared cannot be used. Each early return below drops this
  // pointer, and the destructor closes whatever was opened so far.
  std::shared_ptr<FsWatch> watch(new FsWatch());
  watch->recursive_ = recursive;
  watch->delay_ = delay;
  watch->notify_ = std::move(notify);
  watch->inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch->inotify_fd_ < 0)
    return failure(std::string("cannot start a file watch: ") + std::strerror(errno));
  if (pipe2(watch->stop_pipe_, O_CLOEXEC) != 0) return failure("cannot start a file watch");
  for (const WatchedPath& path : paths) {
    int wd = inotify_add_watch(watch->inotify_fd_, path.real.c_str(), kMask);
    // A requested path that cannot be watched fails the start, while subfolders that cannot be
    // watched are skipped by add_watch.
    if (wd < 0) return failure("failed to watch " + path.reported + ": " + std::strerror(errno));
    watch->watches_.emplace_back(wd, path);
    if (recursive && is_directory(path.real)) watch->add_tree(path);
  }
  // The thread gets a raw pointer on purpose: a shared one would keep the object alive, and the
  // destructor that stops the thread would never run. The join there keeps the pointer valid.
  watch->thread_ = std::thread([w = watch.get()] { w->run(); });
  return watch;
}

void FsWatch::add_watch(const WatchedPath& folder) {
  int wd = inotify_add_watch(inotify_fd_, folder.real.c_str(), kMask);
  if (wd >= 0) watches_.emplace_back(wd, folder);
}

// Watches the folders below this one, since an inotify watch covers a single level. The real and
// reported paths grow by the same name at each step. A folder that cannot be opened is skipped.
void FsWatch::add_tree(const WatchedPath& folder) {
  DIR* dir = opendir(folder.real.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    WatchedPath child{folder.real + "/" + entry->d_name, folder.reported + "/" + entry->d_name};
    if (!is_directory(child.real)) continue;  // links are not followed
    add_watch(child);
    add_tree(child);
  }
  closedir(dir);
}

FsWatch::~FsWatch() {
  if (thread_.joinable()) {
    char c = 0;
    (void)!write(stop_pipe_[1], &c, 1);
    // Join before closing, because run() still polls these descriptors.
    thread_.join();
  }
  for (int fd : {inotify_fd_, stop_pipe_[0], stop_pipe_[1]}) {
    if (fd >= 0) close(fd);
  }
}

void FsWatch::run() {
  using Clock = std::chrono::steady_clock;
  std::map<std::string, std::vector<std::string>> batch;  // kind -> paths
  // Set by the first change of a batch and not moved by later ones, so a steady stream is still
  // reported. With a delay of 2000 ms, changes at 0, 500 and 1900 ms go out together at about
  // 2000.
  std::optional<Clock::time_point> deadline;
  alignas(inotify_event) char buffer[64 * 1024];
  while (true) {
    // With nothing gathered, poll waits without limit for an event or the stop byte.
    int timeout = -1;
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      timeout = left > 0 ? int(left) : 0;
    }
    pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    int ready = poll(fds, 2, timeout);
    if (ready < 0 && errno != EINTR) return;
    // Stopping comes before reading, so a batch still waiting for its deadline is dropped.
    if (fds[1].revents) return;
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      ssize_t n;
      while ((n = read(inotify_fd_, buffer, sizeof buffer)) > 0) {
        for (char* p = buffer; p < buffer + n;) {
          auto* event = reinterpret_cast<inotify_event*>(p);
          // Records vary in length with the name that follows them. The pointer moves on before
          // any continue, or the loop would stay on one record.
          p += sizeof(inotify_event) + event->len;
          std::optional<WatchedPath> folder;
          for (const auto& [wd, watched] : watches_) {
            if (wd == event->wd) folder = watched;
          }
          if (!folder) continue;
          // An event without a name concerns the watched file or folder itself.
          WatchedPath changed = event->len > 0 ? WatchedPath{folder->real + "/" + event->name,
                                                             folder->reported + "/" + event->name}
                                               : *folder;
          const std::string& path = changed.reported;
          std::string kind = "modify";
          if (event->mask & (IN_CREATE | IN_MOVED_TO)) kind = "create";
          // Tested after create, so remove wins if a record carries both.
          if (event->mask & (IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF)) kind = "remove";
          // A folder that is created or moved in may already have subfolders, so its whole tree is
          // added.
          if (recursive_ && (event->mask & (IN_CREATE | IN_MOVED_TO)) && (event->mask & IN_ISDIR)) {
            add_watch(changed);
            add_tree(changed);
          }
          // The kernel sends this when a watch has ended; it is not a change to report.
          if (event->mask & IN_IGNORED) continue;
          std::vector<std::string>& paths = batch[kind];
          if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
          if (!deadline) deadline = Clock::now() + delay_;
        }
      }
    }
    if (deadline && Clock::now() >= *deadline) {
      for (const auto& [kind, paths] : batch) notify_({{"type", kind}, {"paths", paths}});
      batch.clear();
      deadline.reset();
    }
  }
}

}  // namespace zelvo::detail
