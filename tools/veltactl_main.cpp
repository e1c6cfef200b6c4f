// veltactl: the administrator's command line tool for velta's files.

#include <iostream>

#include "tools/tool_command.h"

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  velta::ToolStreams io{std::cout, std::cerr};
  return velta::RunVeltactl(arguments, io);
}
