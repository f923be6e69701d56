#include "runtool.h"

#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

int RunTool(const std::vector<std::string>& args, const std::vector<std::string>& environment, std::string* output) {
#ifdef _WIN32
  (void)args;
  (void)environment;
  (void)output;
  return -1;
#else
  std::vector<std::string> env = environment;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const std::string& given : environment) {
      const size_t name = given.find('=') + 1;
      replaced = replaced || std::strncmp(*e, given.c_str(), name) == 0;
    }
    if (!replaced) env.push_back(*e);
  }
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // What it says goes to an unnamed file, read back once it has ended.
  FILE* said = output ? std::tmpfile() : nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (said) {
    posix_spawn_file_actions_adddup2(&actions, fileno(said), 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(said), 2);
  }
  pid_t child;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const bool ended = spawned == 0 && waitpid(child, &status, 0) == child;
  if (said) {
    std::rewind(said);
    char buffer[4096];
    output->clear();
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, said)) > 0;) output->append(buffer, got);
    std::fclose(said);
  }
  if (!ended) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}
