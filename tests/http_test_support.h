#ifndef VELTA_TESTS_HTTP_TEST_SUPPORT_H_
#define VELTA_TESTS_HTTP_TEST_SUPPORT_H_

#include <optional>
#include <string>
#include <vector>

namespace velta::testing {

// One HTTP exchange over loopback: sends `request` as it stands and reads
// until the server closes or `deadline_ms` passes. Empty when no connection
// could be made.
std::string HttpExchange(int port, const std::string& request,
                         int deadline_ms = 10000);

// A GET of `target` with "Connection: close" and the extra header lines.
std::string HttpGet(int port, const std::string& target,
                    const std::string& headers = "",
                    const std::string& method = "GET");

// The status code of a response, 0 when there is none.
int StatusOf(const std::string& response);
// The body after the blank line.
std::string BodyOf(const std::string& response);
// A header's value, empty when absent.
std::string HeaderOf(const std::string& response, const std::string& name);

// A live event stream (GET /events) kept open; collects the ids of the
// events as they come.
class EventStream {
 public:
  explicit EventStream(int port);
  ~EventStream();
  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // Reads what has arrived, waiting at most `timeout_ms`.
  void Pump(int timeout_ms);
  // Waits until an event with id >= `id` has come.
  bool WaitForId(long id, int deadline_ms = 10000);
  const std::vector<long>& Ids() const { return ids_; }
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
  std::string text_;
  std::size_t scanned_ = 0;
  std::vector<long> ids_;
};

}  // namespace velta::testing

#endif  // VELTA_TESTS_HTTP_TEST_SUPPORT_H_
