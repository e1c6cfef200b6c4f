// Writes a realistic unsorted "velta.lst" for the comparisons of
// scripts/bench.sh: make_list_file LINES FILE [VARIANT]; another VARIANT
// number gives another list of the same kind.

#include <cstdlib>
#include <iostream>

#include "bench/realistic_list.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: make_list_file LINES FILE [VARIANT]\n";
    return 1;
  }
  const size_t count = std::strtoul(argv[1], nullptr, 10);
  const uint32_t variant = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 42;
  velta::SaveLines(argv[2], velta::MakeRealisticLines(count, variant));
  return 0;
}
