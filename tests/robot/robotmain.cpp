// robot SCENARIO TRANSCRIPT [-D NAME=VALUE]... [-shots FOLDER] -- PROGRAM [ARGS...]
// Runs PROGRAM under the scenario and writes what it saw to TRANSCRIPT; exit code 0
// when every step passed.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "robot.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: robot SCENARIO TRANSCRIPT [-D NAME=VALUE]... [-shots DIR] -- PROGRAM [ARGS]\n");
    return 2;
  }
  Robot robot;
  std::string commandLine;
  int i = 3;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) {
    const std::string arg = argv[i];
    if (arg == "-D" && i + 1 < argc) {
      const std::string definition = argv[++i];
      const size_t equals = definition.find('=');
      robot.Define(definition.substr(0, equals), equals == std::string::npos ? "" : definition.substr(equals + 1));
    } else if (arg == "-shots" && i + 1 < argc) {
      robot.SetShotFolder(argv[++i]);
    }
  }
  for (++i; i < argc; ++i) commandLine += (commandLine.empty() ? "" : " ") + std::string(argv[i]);

  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream scenario;
  scenario << file.rdbuf();
  const bool passed = file && robot.Load(scenario.str()) && robot.Run(commandLine, "");
  std::ofstream(argv[2], std::ios::binary) << robot.Transcript();
  if (!passed) std::fprintf(stderr, "robot: %s\n", robot.Failure().c_str());
  return passed ? 0 : 1;
}
