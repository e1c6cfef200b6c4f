#ifndef VELTA_NET_CLIENT_LIST_H_
#define VELTA_NET_CLIENT_LIST_H_

#include <algorithm>
#include <vector>

namespace velta {

// Socket handles of a server's accepted connections, in order of acceptance.
class TClientList {
 public:
  void Add(int socket) { items_.push_back(socket); }
  // Removes the first entry equal to `socket`; nothing when absent.
  void Remove(int socket) {
    auto it = std::find(items_.begin(), items_.end(), socket);
    if (it != items_.end()) items_.erase(it);
  }
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  // The handle at 0-based `index`; `index` must be in [0, Count()).
  int Items(int index) const { return items_.at(index); }
  bool Contains(int socket) const {
    return std::find(items_.begin(), items_.end(), socket) != items_.end();
  }

 private:
  std::vector<int> items_;
};

}  // namespace velta

#endif  // VELTA_NET_CLIENT_LIST_H_
