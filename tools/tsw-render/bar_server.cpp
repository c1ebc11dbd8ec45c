#include "bar_server.h"

#include <sys/resource.h>

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>

#include <atomic>
#include <cstdarg>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "serve/bar_cache.h"
#include "serve/bar_drawing.h"
#include "serve/bar_plan.h"
#include "serve/bar_templates.h"

namespace tsw {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// A request must be read whole within this time, and a kept-alive
// connection that sends nothing for as long is closed.
constexpr auto kRequestDeadline = std::chrono::seconds(10);
constexpr std::size_t kMaxRequestLine = 8192;
constexpr std::size_t kMaxHeaderFields = 16384;
constexpr std::uint32_t kHeaderLimit = kMaxRequestLine + kMaxHeaderFields + 4;
// Bars waiting for a free drawing thread; past that a request is turned away.
constexpr int kMaxWaiting = 256;
constexpr int kErrorMaxAge = 60;
constexpr auto kDataCheckInterval = std::chrono::seconds(1);
// On SIGTERM the bars being drawn are still sent, for at most this long.
constexpr auto kDrainDeadline = std::chrono::seconds(10);
constexpr auto kDrainCheck = std::chrono::milliseconds(20);
// After refusing a request whose bytes were not all read, the rest is read and
// dropped for this long, so that closing does not reset the connection and
// lose the answer before the client has read it.
constexpr auto kLingerTime = std::chrono::seconds(2);

void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogLine(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stderr, "%s\n", line);
}

// The time now as HTTP dates are written: "Fri, 18 Dec 2026 09:30:00 GMT".
std::string HttpDate() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return text;
}

// One line per request: the time (UTC), the status, the path as
// LoggedPath gives it (no value), the milliseconds it took.
void LogRequest(int status, const std::string& path, Clock::time_point started) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char time[32];
  std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &utc);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  LogLine("%s %d %s %.2f ms", time, status, path.c_str(), ms);
}

// Beast's string views are Boost's.
std::string_view Std(beast::string_view text) { return {text.data(), text.size()}; }

class Session;

class Server {
 public:
  explicit Server(const BarServerOptions& options)
      : options_(options),
        cache_(options.cacheBytes),
        pool_(options.jobs),
        acceptor_(io_),
        retry_(io_),
        signals_(io_, SIGHUP, SIGINT, SIGTERM) {}

  int run();
  std::shared_ptr<const BarTemplateSet> templates() {
    std::lock_guard lock(setMutex_);
    return set_;
  }
  BarCache& cache() { return cache_; }
  const BarServerOptions& options() const { return options_; }
  // Draws the plan's bar on a drawing thread and has the session send it;
  // false when too many bars wait already.
  bool draw(std::shared_ptr<Session> session, BarPlan plan);

  // Sessions between requests, which a stop closes at once; and how many
  // sessions there are.
  void waitsForRequest(Session* session, bool waits);
  void sessionBegins() { ++sessions_; }
  void sessionEnds(Session* session) {
    waitsForRequest(session, false);
    --sessions_;
  }
  // After SIGTERM or SIGINT: answer what was asked, take no more.
  bool draining() const { return draining_; }

 private:
  void load();
  void accept();
  void awaitSignal();
  void background();
  void drain();
  void checkDrained(Clock::time_point deadline);

  BarServerOptions options_;
  BarCache cache_;
  asio::io_context io_{1};
  asio::thread_pool pool_;
  tcp::acceptor acceptor_;
  asio::steady_timer retry_;
  asio::signal_set signals_;
  std::atomic<int> waiting_{0};
  std::atomic<int> sessions_{0};
  std::mutex idleMutex_;
  std::unordered_set<Session*> idle_;
  std::atomic<bool> draining_{false};
  asio::steady_timer drainTimer_{io_};

  std::mutex setMutex_;
  std::shared_ptr<const BarTemplateSet> set_;

  std::mutex backgroundMutex_;
  std::condition_variable backgroundWake_;
  bool reloadWanted_ = false, stopping_ = false;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Server& server) : stream_(std::move(socket)), buffer_(kHeaderLimit + 4096), server_(server) {
    server_.sessionBegins();
  }
  ~Session() { server_.sessionEnds(this); }

  void read() {
    if (server_.draining()) return close();
    server_.waitsForRequest(this, true);
    loggedPath_.clear();
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    stream_.expires_after(kRequestDeadline);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
  }

  // Sends the bar (or the error bar) of `plan`.
  void sendBar(const BarPlan& plan, const BarBytes& bytes) {
    const bool failed = !plan.error.empty();
    start(static_cast<http::status>(plan.status));
    response_.set(http::field::content_type,
                  !failed && plan.job.format == BarFormat::Gif ? "image/gif" : "image/png");
    response_.set(http::field::cache_control,
                  "public, max-age=" + std::to_string(failed ? kErrorMaxAge : server_.options().maxAge));
    if (!plan.etag.empty()) response_.set(http::field::etag, plan.etag);
    if (failed) response_.set("X-Tsw-Error", plan.error);
    send(*bytes);
  }

  void closeNow() { close(); }

  void overloaded() {
    start(http::status::service_unavailable);
    response_.set(http::field::retry_after, "1");
    response_.set(http::field::content_type, "text/plain");
    send(Text("busy: try again in a second\n"));
  }

 private:
  static std::vector<std::uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

  void onRead(beast::error_code ec) {
    server_.waitsForRequest(this, false);
    started_ = Clock::now();
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      // Too long a request line when none ends within the limit, or else too
      // many header bytes.
      const std::string_view seen(static_cast<const char*>(buffer_.data().data()), buffer_.size());
      const auto lineEnd = seen.find("\r\n");
      const bool longLine = lineEnd == std::string_view::npos || lineEnd > kMaxRequestLine;
      return refuse(longLine ? http::status::uri_too_long : http::status::request_header_fields_too_large);
    }
    if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == asio::error::operation_aborted) {
      return close();
    }
    if (ec) return refuse(http::status::bad_request);
    const auto& request = parser_->get();
    version_ = request.version();
    keepAlive_ = request.keep_alive() && !server_.draining();
    loggedPath_ = LoggedPath(Std(request.target()));
    if (request.method_string().size() + request.target().size() + 10 > kMaxRequestLine)
      return refuse(http::status::uri_too_long);
    std::size_t fieldBytes = 0;
    for (const auto& field : request) fieldBytes += field.name_string().size() + field.value().size() + 4;
    if (fieldBytes > kMaxHeaderFields) return refuse(http::status::request_header_fields_too_large);
    if (!parser_->is_done()) return refuse(http::status::payload_too_large);  // a body follows
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
      start(http::status::method_not_allowed);
      response_.set(http::field::allow, "GET, HEAD");
      response_.set(http::field::content_type, "text/plain");
      return send(Text("only GET and HEAD\n"));
    }
    head_ = request.method() == http::verb::head;
    BarPlan plan = PlanBar(*server_.templates(), Std(request.target()));
    if (!plan.etag.empty() && EtagMatches(Std(request[http::field::if_none_match]), plan.etag)) {
      start(http::status::not_modified);
      response_.set(http::field::cache_control, "public, max-age=" + std::to_string(server_.options().maxAge));
      response_.set(http::field::etag, plan.etag);
      return send({});
    }
    if (const BarBytes cached = server_.cache().find(plan.key)) return sendBar(plan, cached);
    if (!server_.draw(shared_from_this(), std::move(plan))) overloaded();
  }

  void start(http::status status) {
    response_ = {};
    response_.version(version_);
    response_.result(status);
    response_.keep_alive(keepAlive_);
    response_.set(http::field::date, HttpDate());
  }

  void send(const std::vector<std::uint8_t>& body) {
    // A 304 says nothing of the bar's length; HEAD tells it and sends nothing.
    if (response_.result() != http::status::not_modified) {
      response_.content_length(body.size());
      if (!head_) response_.body() = body;
    }
    LogRequest(response_.result_int(), loggedPath_, started_);
    stream_.expires_after(kRequestDeadline);
    http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      if (self->refused_) return self->linger();
      if (!self->keepAlive_) return self->close();
      self->read();
    });
  }

  // Closes the sending side and drops what the client still sends until it
  // closes too or kLingerTime passes.
  void linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLingerTime);
    dropRest();
  }

  void dropRest() {
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(buffer_.max_size()),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) return self->close();
                              self->dropRest();
                            });
  }

  // Answers a request that cannot be read as one, then closes.
  void refuse(http::status status) {
    keepAlive_ = false;
    refused_ = true;
    head_ = false;
    if (loggedPath_.empty()) loggedPath_ = "-";
    start(status);
    response_.set(http::field::content_type, "text/plain");
    send(Text(std::string(Std(http::obsolete_reason(status))) + "\n"));
  }

  // Ends the connection; a read waiting on it ends too.
  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::response<http::vector_body<std::uint8_t>> response_;
  Server& server_;
  Clock::time_point started_;
  std::string loggedPath_;
  unsigned version_ = 11;
  bool keepAlive_ = false, head_ = false, refused_ = false;
};

bool Server::draw(std::shared_ptr<Session> session, BarPlan plan) {
  if (waiting_.fetch_add(1) >= kMaxWaiting) {
    --waiting_;
    return false;
  }
  // The loop runs until the bar is sent, even while a stop drains it.
  asio::post(pool_, [this, session = std::move(session), plan = std::move(plan),
                     busy = asio::make_work_guard(io_)]() mutable {
    --waiting_;
    static thread_local BarPainter painter;
    BarBytes bytes;
    if (plan.error.empty()) {
      std::string fault;
      auto drawn = painter.draw(plan.job, fault);
      if (fault.empty())
        bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(drawn));
      else
        plan = ErrorPlan(200, fault);
    }
    if (!bytes) bytes = std::make_shared<const std::vector<std::uint8_t>>(ErrorBarPng(plan.error));
    cache_.insert(plan.key, bytes);
    asio::post(io_, [session = std::move(session), plan = std::move(plan), bytes = std::move(bytes)] {
      session->sendBar(plan, bytes);
    });
  });
  return true;
}

void Server::load() {
  std::vector<std::string> log;
  auto set = LoadBarTemplates(options_.templates, {options_.programFolder, options_.userEffects}, log);
  for (const std::string& line : log) LogLine("tsw-render: %s", line.c_str());
  const std::size_t count = set->byName.size();
  LogLine("tsw-render: %zu template%s from %s", count, count == 1 ? "" : "s", options_.templates.c_str());
  std::lock_guard lock(setMutex_);
  set_ = std::move(set);
}

void Server::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (!acceptor_.is_open()) return;
    if (ec) {
      // Out of descriptors, most likely: wait a moment for some to close.
      retry_.expires_after(std::chrono::milliseconds(50));
      retry_.async_wait([this](beast::error_code) { accept(); });
      return;
    }
    socket.set_option(tcp::no_delay(true), ec);
    std::make_shared<Session>(std::move(socket), *this)->read();
    accept();
  });
}

void Server::awaitSignal() {
  signals_.async_wait([this](beast::error_code ec, int signal) {
    if (ec) return;
    if (signal == SIGHUP) {
      {
        std::lock_guard lock(backgroundMutex_);
        reloadWanted_ = true;
      }
      backgroundWake_.notify_one();
      return awaitSignal();
    }
    if (draining_) return io_.stop();  // a second signal: at once
    drain();
    awaitSignal();
  });
}

void Server::waitsForRequest(Session* session, bool waits) {
  std::lock_guard lock(idleMutex_);
  if (waits)
    idle_.insert(session);
  else
    idle_.erase(session);
}

// Takes no more connections and closes those between requests; the bars
// being drawn are sent, then their connections close too.
void Server::drain() {
  draining_ = true;
  beast::error_code ignored;
  acceptor_.close(ignored);
  retry_.cancel();
  std::vector<std::shared_ptr<Session>> idle;
  {
    std::lock_guard lock(idleMutex_);
    for (Session* session : idle_) idle.push_back(session->weak_from_this().lock());
  }
  for (const auto& session : idle)
    if (session) session->closeNow();
  checkDrained(Clock::now() + kDrainDeadline);
}

void Server::checkDrained(Clock::time_point deadline) {
  if (sessions_ == 0 || Clock::now() >= deadline) return io_.stop();
  drainTimer_.expires_after(kDrainCheck);
  drainTimer_.async_wait([this, deadline](beast::error_code) { checkDrained(deadline); });
}

// Loads the templates again when asked to, and reads data files that
// changed, at most once a second: never on a request's path.
void Server::background() {
  auto lastCheck = Clock::now();
  std::unique_lock lock(backgroundMutex_);
  while (!stopping_) {
    backgroundWake_.wait_until(lock, lastCheck + kDataCheckInterval, [this] { return stopping_ || reloadWanted_; });
    if (stopping_) break;
    const bool reload = std::exchange(reloadWanted_, false);
    lock.unlock();
    if (reload) load();
    if (reload || Clock::now() - lastCheck >= kDataCheckInterval) {
      lastCheck = Clock::now();
      for (const auto& [name, bar] : templates()->byName)
        if (RefreshBarData(*bar)) LogLine("tsw-render: %s: data file read", name.c_str());
    }
    lock.lock();
  }
}

int Server::run() {
  load();
  beast::error_code ec;
  const auto address = asio::ip::make_address(options_.address, ec);
  if (ec) {
    LogLine("tsw-render: %s is not an address to listen on", options_.address.c_str());
    return 1;
  }
  const tcp::endpoint endpoint(address, options_.port);
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    LogLine("tsw-render: cannot listen on %s:%u: %s", options_.address.c_str(), options_.port, ec.message().c_str());
    return 1;
  }
  const tcp::endpoint bound = acceptor_.local_endpoint();
  const std::string shown = bound.address().is_v6() ? "[" + bound.address().to_string() + "]"
                                                    : bound.address().to_string();
  LogLine("tsw-render: listening on %s:%u", shown.c_str(), bound.port());
  awaitSignal();
  accept();
  std::thread watcher([this] { background(); });
  io_.run();
  {
    std::lock_guard lock(backgroundMutex_);
    stopping_ = true;
  }
  backgroundWake_.notify_one();
  watcher.join();
  pool_.join();
  return 0;
}

// As many descriptors as the system lets this process have: every open
// connection holds one.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace

int ServeBars(const BarServerOptions& options) {
  RaiseDescriptorLimit();
  Server server(options);
  return server.run();
}

}  // namespace tsw
