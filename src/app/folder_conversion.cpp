#include "app/folder_conversion.h"

#include <fmt/format.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "app/single_file_conversion.h"
#include "app/system_env.h"
#include "detect/detection.h"
#include "output/query_log.h"
#include "parser/parser_runtime.h"
#include "store/notation.h"

namespace lorvane {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The name ends in ".xml" in any case (a file named ".xml" too: the conversion refuses it).
bool has_xml_extension(std::string_view name) {
  return name.size() >= 4 && equal_ignoring_case(name.substr(name.size() - 4), ".xml");
}

// A key whose plain byte order is the order of the paths, compared name by name as paths are:
// each separator becomes the lowest byte, so that "a/b" sorts before "a-b" as its folder "a"
// does. Sorting by these keys costs a string comparison where paths split themselves anew at
// every comparison.
std::string path_order_key(const std::string& native) {
  std::string key = native;
  std::replace(key.begin(), key.end(), '/', '\0');
  return key;
}

// The parser state a file starts from: what the command line and the opening set, nothing that
// an earlier file left (detection memories, checksum of the previous file, fill state). Values
// are deep copies, so no two sessions share a block.
ParserState opened_parser_state(const ParserState& opened) {
  ParserState state;
  state.show_ui = opened.show_ui;
  state.log_unknown_tags = opened.log_unknown_tags;
  state.skip_unknown_tags = opened.skip_unknown_tags;
  state.section_name = deep_copy(opened.section_name);
  state.sub_section_name = deep_copy(opened.sub_section_name);
  state.alias_section_name = deep_copy(opened.alias_section_name);
  state.selected_where_condition_content = deep_copy(opened.selected_where_condition_content);
  return state;
}

ProjectState copied_project_state(const ProjectState& opened) {
  ProjectState state = opened;
  for (Value* v :
       {&state.job_content, &state.data_templates, &state.data_templates_morphology,
        &state.tags_matching_rules, &state.tag_casting_rules, &state.complex_extract_rules,
        &state.db_constraints_rules, &state.injection_rules, &state.grow_rules})
    *v = deep_copy(*v);
  return state;
}

// A document larger than this is let go of as soon as its file is done, so that a worker does
// not hold it while it converts its next file.
constexpr std::uintmax_t kSmallInput = std::uintmax_t{256} * 1024;

// The threads that sync and rename the outputs: two per core (at least 4, at most 32), so that
// the disk has syncs to work on while the workers convert; more did not go faster here.
unsigned placer_threads(unsigned cores) {
  return std::clamp(2 * cores, 4u, 32u);
}

// Whether the file system of `folder` keeps its files in memory only (tmpfs, ramfs): a sync
// there returns at once, so handing its outputs to another thread would only cost thread
// switches and more threads on the folder's lock.
bool syncs_cost_nothing(const fs::path& folder) {
  struct statfs status {};
  if (::statfs(folder.empty() ? "." : folder.c_str(), &status) != 0) return false;
  return status.f_type == TMPFS_MAGIC || status.f_type == RAMFS_MAGIC;
}

// One worker thread's Session, made from the opened project. Its console goes to a buffer that
// holds what the current file printed.
struct Worker {
  std::ostringstream out;
  Console console{out};
  Session session{console};
  ParserState opened;
  std::set<fs::path> output_folders;  // the folders this worker wrote into
  // The output folder of the last file and whether its outputs go to the sync threads.
  std::optional<std::pair<fs::path, bool>> placing_folder;

  explicit Worker(const Session& main) {
    session.folders = main.folders;
    session.args = main.args;
    session.config = main.config;
    session.project_state = copied_project_state(main.project_state);
    opened = opened_parser_state(main.parser_state);
    install_template_detection(session, true);
    parser_runtime(session).rules_fixed_for_run = true;
    session.alert = main.alert;
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The one line a file gets: the conversion's "Generated:" line, or its last error line with the
// file named in it.
std::string result_line(const FolderInput& input, bool converted, const std::string& printed) {
  const auto lines = lines_of(printed);
  if (converted) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
      if (it->starts_with("Generated:")) return *it;
    return "Generated: " + native_path(input.file);
  }
  std::string message = "conversion failed";
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->starts_with("[ERROR]") || it->starts_with("[FATALITY ERROR]")) {
      message = it->substr(it->find(']') + 1);
      if (!message.empty() && message.front() == ' ') message.erase(0, 1);
      break;
    }
  }
  return "[ERROR] " + native_path(input.file) + ": " + message;
}

// The warnings a converted file's conversion printed that change what was written (text mended
// to U+FFFD), each with the file named in it: a folder run must not alter text without a word.
std::vector<std::string> written_text_warnings(const FolderInput& input,
                                               const std::string& printed) {
  static constexpr std::string_view kMended = "[WARNING] NUL or invalid UTF-8 replaced by U+FFFD";
  std::vector<std::string> warnings;
  for (const std::string& line : lines_of(printed)) {
    if (line.starts_with(kMended)) {
      warnings.push_back("[WARNING] " + native_path(input.file) + ": " +
                         line.substr(std::string_view("[WARNING] ").size()));
    }
  }
  return warnings;
}

struct FileResult {
  bool done = false;
  bool converted = false;
  std::vector<std::string> warnings;  // printed before the file's line
  std::string line;
};

FileResult file_result(const FolderInput& input, bool converted, const std::string& printed) {
  FileResult result;
  result.converted = converted;
  if (converted) result.warnings = written_text_warnings(input, printed);
  result.line = result_line(input, converted, printed);
  return result;
}

// What the workers hand to the printing thread. The printer is not woken per file: it looks
// for finished files every `kDrain` and takes all that are in, in order, so a run on one core
// does not switch threads twice per file. Only the last file to finish wakes it at once.
constexpr std::chrono::milliseconds kDrain{50};

class Results {
 public:
  explicit Results(std::size_t n) : results_(n), pending_(n) {}
  void put(std::size_t i, FileResult r) {
    bool last = false;
    {
      std::lock_guard lock(mutex_);
      results_[i] = std::move(r);
      results_[i].done = true;
      last = --pending_ == 0;
    }
    if (last) ready_.notify_one();
  }
  // Waits until result `i` is in, or the wait times out; true when it is in.
  bool wait_for(std::size_t i, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return ready_.wait_for(lock, timeout, [&] { return results_[i].done; });
  }
  // Moves out the results from `i` on that are in, up to the first that is not.
  std::vector<FileResult> take_from(std::size_t i) {
    std::vector<FileResult> taken;
    std::lock_guard lock(mutex_);
    for (; i < results_.size() && results_[i].done; ++i) taken.push_back(std::move(results_[i]));
    return taken;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<FileResult> results_;
  std::size_t pending_;
};

double megabytes(std::uintmax_t bytes) {
  return static_cast<double>(bytes) / 1e6;
}

double rate(std::uintmax_t bytes, double seconds) {
  return seconds > 0 ? megabytes(bytes) / seconds : 0;
}

// The progress line on standard error, only when it is a terminal, redrawn at most ten times a
// second. When standard output goes to the same terminal, the line is wiped before a console
// line is written (and drawn again at the next redraw); otherwise it stays until the end.
class Progress {
 public:
  explicit Progress(std::size_t total)
      : total_(total),
        shown_(::isatty(STDERR_FILENO) == 1),
        shares_terminal_(shown_ && ::isatty(STDOUT_FILENO) == 1) {}
  void update(std::size_t done, std::size_t failures, std::uintmax_t bytes,
              Clock::time_point start) {
    if (!shown_) return;
    const auto now = Clock::now();
    if (visible_ && now - last_ < std::chrono::milliseconds(100)) return;
    if (!visible_ && drawn_once_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start).count();
    std::string text = fmt::format("{}/{} files, {} failed, {:.1f} MB/s", done, total_, failures,
                                   rate(bytes, seconds));
    const std::size_t width = text.size();
    if (text.size() < width_) text.append(width_ - text.size(), ' ');  // over a longer line
    std::fputs(("\r" + text).c_str(), stderr);
    std::fflush(stderr);
    width_ = width;
    visible_ = true;
    drawn_once_ = true;
  }
  // Before a console line: wipes the line when both go to the terminal.
  void before_console_line() {
    if (shares_terminal_) clear();
  }
  void clear() {
    if (!visible_) return;
    std::fputs(("\r" + std::string(width_, ' ') + "\r").c_str(), stderr);
    std::fflush(stderr);
    visible_ = false;
  }

 private:
  std::size_t total_;
  bool shown_;
  bool shares_terminal_;
  bool visible_ = false;
  bool drawn_once_ = false;
  Clock::time_point last_{};
  std::size_t width_ = 0;
};

// Inputs whose output file another input's output already takes would overwrite it: the first
// in order keeps the name, the later ones are refused with a line that names both.
std::map<std::size_t, std::string> output_collisions(const Session& session,
                                                     const std::vector<FolderInput>& inputs,
                                                     OutputFormat format) {
  std::map<std::size_t, std::string> refused;
  std::unordered_map<std::string, std::size_t> taken;
  taken.reserve(inputs.size());
  // An output is its folder and a name without a separator, so its normal form is the folder's
  // normal form with the name appended; the folder's is worked out once for its files.
  std::optional<fs::path> last_folder;
  fs::path last_normal;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string file = inputs[i].file.string();
    auto parts = split_input_file(file);
    if (!parts) continue;  // the conversion itself reports it
    const fs::path path = conversion_output_path(session, *parts, inputs[i].output_folder, format);
    fs::path folder = path.parent_path();
    if (!last_folder || folder.native() != last_folder->native()) {
      last_normal = folder.lexically_normal();
      last_folder = std::move(folder);
    }
    const std::string output =
        last_normal == "." ? path.filename().string() : (last_normal / path.filename()).string();
    auto [it, inserted] = taken.emplace(output, i);
    if (!inserted)
      refused[i] = "[ERROR] " + native_path(inputs[i].file) + ": its output " + output +
                   " is the output of " + native_path(inputs[it->second].file) +
                   " already; not converted";
  }
  return refused;
}

// The output file that is the query log so far: of the files whose text is a log, the last in
// path order.
class LastLog {
 public:
  void offer(std::size_t index, fs::path output) {
    std::lock_guard lock(mutex_);
    if (index_ && *index_ > index) return;
    index_ = index;
    output_ = std::move(output);
  }
  // After the workers: the query logs cleared once and made from that file, as a run of
  // one-shots one after the other would leave them.
  void write(Session& session) const {
    if (!index_) return;
    clear_query_logs(session);
    share_last_insert_query(session, output_);
  }

 private:
  std::mutex mutex_;
  std::optional<std::size_t> index_;
  fs::path output_;
};

// An output written to its temporary file, waiting to be synced and renamed.
struct Unplaced {
  std::size_t index = 0;
  BatchConversion batch;
  std::string printed;  // what its conversion printed
};

// Syncing an output costs the disk a millisecond or more. The workers hand their written outputs
// to a few threads of their own that sync and rename them, so a worker converts its next file
// meanwhile; a file's result goes to the printer once its output is in place. At most
// `max_waiting` outputs wait (each holds an open file), then a worker waits for a place. The
// threads are made when the first output is handed over.
class Placer {
 public:
  Placer(const Session& main, const std::vector<FolderInput>& inputs, Results& results,
         LastLog& last_log, unsigned thread_count, std::size_t max_waiting)
      : main_(main),
        inputs_(inputs),
        results_(results),
        last_log_(last_log),
        thread_count_(thread_count),
        max_waiting_(max_waiting) {}
  Placer(const Placer&) = delete;
  Placer& operator=(const Placer&) = delete;
  ~Placer() { stop(); }

  // Hands the output over (its batch is then moved out), starting the threads with the first;
  // false when no thread could be made: the caller places it.
  bool hand_over(std::size_t index, BatchConversion& batch, std::string printed) {
    std::unique_lock lock(mutex_);
    if (!started_) {
      started_ = true;
      for (unsigned t = 0; t < thread_count_; ++t) {
        try {
          threads_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
          break;
        }
      }
    }
    if (threads_.empty()) return false;
    has_room_.wait(lock, [&] { return waiting_.size() < max_waiting_; });
    waiting_.push_back(Unplaced{index, std::move(batch), std::move(printed)});
    if (idle_ > 0) has_work_.notify_one();
    return true;
  }
  // Waits for every output handed over to be placed, and ends the threads.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    has_work_.notify_all();
    for (auto& t : threads_) t.join();
    threads_.clear();
  }
  // The folders outputs were placed in (after stop()).
  const std::set<fs::path>& output_folders() const { return folders_; }

 private:
  void run() {
    std::ostringstream out;
    Console console{out};
    Session session{console};  // for the query log of a failed output: its folder, its warnings
    session.folders = main_.folders;
    for (;;) {
      Unplaced job;
      {
        std::unique_lock lock(mutex_);
        ++idle_;
        has_work_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        --idle_;
        if (waiting_.empty()) return;
        job = std::move(waiting_.front());
        waiting_.pop_front();
      }
      has_room_.notify_one();
      out.str({});
      out.clear();
      bool placed = false;
      try {
        placed = place_batch_output(session, job.batch);
      } catch (const std::exception& e) {
        session.console.line("[ERROR]", e.what());
      }
      if (placed) {
        {
          std::lock_guard lock(mutex_);
          folders_.insert(job.batch.output.parent_path());
        }
        if (job.batch.log_left) last_log_.offer(job.index, job.batch.output);
      }
      results_.put(job.index, file_result(inputs_[job.index], placed, job.printed + out.str()));
    }
  }

  const Session& main_;
  const std::vector<FolderInput>& inputs_;
  Results& results_;
  LastLog& last_log_;
  unsigned thread_count_;
  std::size_t max_waiting_;
  std::mutex mutex_;
  std::condition_variable has_work_;
  std::condition_variable has_room_;
  std::deque<Unplaced> waiting_;
  unsigned idle_ = 0;
  bool started_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
  std::set<fs::path> folders_;
};

// After the last file: each output folder synced once (the renames made durable, as a one-shot
// makes its own).
void sync_output_folders(const std::vector<std::unique_ptr<Worker>>& workers,
                         const Placer& placer) {
  std::set<fs::path> folders = placer.output_folders();
  for (const auto& worker : workers)
    folders.insert(worker->output_folders.begin(), worker->output_folders.end());
  for (const fs::path& folder : folders) sync_folder(folder);
}

// What a large file's conversion left in a worker's session is let go at once.
void let_go_of_document(Worker& worker) {
  Session& s = worker.session;
  s.data = Value::empty_block();
  s.data_pointer = Value();
  s.flat_data = Value::empty_map();
  std::string().swap(s.json_data);
  std::string().swap(s.full_plain_text_sql);
  std::string().swap(s.list_of_delete_queries);
  s.parser_runtime.reset();
  s.parser_state = opened_parser_state(worker.opened);
}

}  // namespace

std::optional<std::vector<FolderInput>> list_folder_inputs(
    const fs::path& folder, bool recursive, const std::optional<std::string>& output_folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  std::vector<std::pair<std::string, FolderInput>> found;
  // The output folder of the files of one folder, worked out once per folder: the entries of a
  // folder come one after the other.
  std::string last_parent;
  std::optional<std::string> last_output;
  auto add = [&](const fs::directory_entry& entry) {
    const std::string& native = entry.path().native();
    const std::size_t slash = native.rfind('/');
    const std::string_view name = slash == std::string::npos
                                      ? std::string_view(native)
                                      : std::string_view(native).substr(slash + 1);
    std::error_code e;
    if (!has_xml_extension(name) || !entry.is_regular_file(e)) return;
    FolderInput input;
    input.file = entry.path();
    input.bytes = entry.file_size(e);
    if (output_folder) {
      const std::string_view parent = slash == std::string::npos
                                          ? std::string_view()
                                          : std::string_view(native).substr(0, slash);
      if (!last_output || parent != last_parent) {
        last_parent = parent;
        const fs::path sub = entry.path().parent_path().lexically_relative(folder);
        last_output = (sub.empty() || sub == ".") ? *output_folder
                                                  : (fs::path(*output_folder) / sub).string();
      }
      input.output_folder = last_output;
    }
    found.emplace_back(path_order_key(native), std::move(input));
  };
  if (recursive) {
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return std::nullopt;
    for (const auto& entry : it) add(entry);
  } else {
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    for (const auto& entry : it) add(entry);
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<FolderInput> inputs;
  inputs.reserve(found.size());
  for (auto& [key, input] : found) inputs.push_back(std::move(input));
  return inputs;
}

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

FolderOutcome convert_folder(Session& session, const FolderRequest& request) {
  FolderOutcome outcome;
  Console& console = session.console;
  const OutputFormat format = output_format(request.format);
  if (format == OutputFormat::Unknown) {
    console.line("[ERROR] Unknow output format:", request.format);
    return outcome;
  }
  if (request.folder.empty()) {
    console.line("[ERROR] Input folder do not exists:", "(none given)");
    return outcome;
  }
  const fs::path folder = resolve_against_data_folder(session, request.folder);
  std::optional<std::string> output_root;
  if (request.output_folder) {
    output_root = resolve_against_data_folder(session, *request.output_folder).string();
    std::error_code ec;
    if (!fs::is_directory(*output_root, ec)) return outcome;  // the option's message said so
  }
  auto listed = list_folder_inputs(folder, request.recursive, output_root);
  if (!listed) {
    console.line("[ERROR] Input folder do not exists:", native_path(folder));
    return outcome;
  }
  std::vector<FolderInput>& inputs = *listed;
  outcome.ran = true;
  outcome.files = inputs.size();
  if (inputs.empty()) console.line("[WARNING] No .xml files in folder:", native_path(folder));

  // Subfolders of the output folder that a recursive run writes into.
  for (const auto& input : inputs) {
    if (!input.output_folder || *input.output_folder == *output_root) continue;
    std::error_code ec;
    fs::create_directories(*input.output_folder, ec);
  }
  const auto refused = output_collisions(session, inputs, format);

  const auto start = Clock::now();
  Results results(inputs.size());
  std::atomic<std::size_t> next{0};
  const unsigned cores = request.workers ? request.workers : usable_cores();
  const std::size_t thread_count = std::min<std::size_t>(cores, inputs.size());
  LastLog last_log;
  // The sessions are made here, one after the other: the opened project is only read then.
  std::vector<std::unique_ptr<Worker>> workers;
  for (std::size_t t = 0; t < thread_count; ++t)
    workers.push_back(std::make_unique<Worker>(session));
  const unsigned placing = request.placers ? request.placers : placer_threads(cores);
  Placer placer(session, inputs, results, last_log, placing,
                2 * std::max<std::size_t>(placing, thread_count));
  auto work = [&](Worker& worker) {
    for (std::size_t i; (i = next.fetch_add(1)) < inputs.size();) {
      if (auto it = refused.find(i); it != refused.end()) {
        FileResult result;
        result.line = it->second;
        results.put(i, std::move(result));
        continue;
      }
      worker.out.str({});
      worker.out.clear();
      worker.session.parser_state = opened_parser_state(worker.opened);
      ConversionRequest one;
      one.input_file = inputs[i].file.string();
      one.output_folder = inputs[i].output_folder;
      one.format = request.format;
      BatchConversion written;
      const fs::path output_folder = inputs[i].output_folder ? fs::path(*inputs[i].output_folder)
                                                             : inputs[i].file.parent_path();
      if (!worker.placing_folder || worker.placing_folder->first != output_folder)
        worker.placing_folder.emplace(output_folder, !syncs_cost_nothing(output_folder));
      written.place_later = worker.placing_folder->second;
      bool converted = false;
      try {
        converted = convert_file_of_batch(worker.session, one, written);
      } catch (const std::exception& e) {
        worker.session.console.line("[ERROR]", e.what());
        converted = false;
      }
      if (inputs[i].bytes > kSmallInput) let_go_of_document(worker);
      if (converted && written.unplaced) {
        if (placer.hand_over(i, written, worker.out.str())) continue;
        converted = place_batch_output(worker.session, written);
      }
      if (converted) {
        worker.output_folders.insert(written.output.parent_path());
        if (written.log_left) last_log.offer(i, std::move(written.output));
      }
      results.put(i, file_result(inputs[i], converted, worker.out.str()));
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(thread_count);
  for (std::size_t t = 0; t < thread_count; ++t) {
    try {
      threads.emplace_back(work, std::ref(*workers[t]));
    } catch (const std::system_error&) {
      break;  // fewer threads than cores: the ones made share the files
    }
  }
  if (threads.empty() && !workers.empty()) work(*workers.front());  // no thread at all: here

  // Lines go out in the files' order as soon as each file and those before it are done, the
  // lines of the files taken together in one write.
  Progress progress(inputs.size());
  std::uintmax_t bytes_done = 0;
  for (std::size_t i = 0; i < inputs.size();) {
    if (!results.wait_for(i, kDrain)) {
      progress.update(i, outcome.failures, bytes_done, start);
      continue;
    }
    std::string block;
    for (FileResult& r : results.take_from(i)) {
      if (!r.converted) ++outcome.failures;
      bytes_done += inputs[i++].bytes;
      for (const std::string& warning : r.warnings) block += warning + '\n';
      block += r.line + '\n';
    }
    block.pop_back();  // the console ends the last line
    progress.before_console_line();
    console.line(block);
    progress.update(i, outcome.failures, bytes_done, start);
  }
  for (auto& t : threads) t.join();
  placer.stop();
  progress.clear();
  sync_output_folders(workers, placer);
  last_log.write(session);

  outcome.bytes = bytes_done;
  outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  console.line(
      fmt::format("Folder conversion: {} files, {} failed, {:.4f} MB in {:.3f} s ({:.1f} "
                  "MB/s, {} threads)",
                  outcome.files, outcome.failures, megabytes(outcome.bytes), outcome.seconds,
                  rate(outcome.bytes, outcome.seconds),
                  std::max<std::size_t>(threads.size(), workers.empty() ? 0 : 1)));
  return outcome;
}

}  // namespace lorvane
