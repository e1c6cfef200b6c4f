#ifndef VELTA_TRUST_SODIUM_INIT_H_
#define VELTA_TRUST_SODIUM_INIT_H_

#include <sodium.h>

#include <stdexcept>

namespace velta {

// Initialises libsodium once per process (its random source among it);
// every entry point of trust/ calls this first.
inline void EnsureSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium を初期化できません");
}

}  // namespace velta

#endif  // VELTA_TRUST_SODIUM_INIT_H_
