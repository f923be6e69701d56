// Runs a Linux tool that mkdisks leaves work to (mtools, osslsigncode): no shell, the
// arguments go as they are. Linux build only: elsewhere nothing runs (-1).
#pragma once
#include <string>
#include <vector>

// The tool's exit status, or -1 when it cannot be started. `environment` adds to (and
// replaces in) mkdisks's own; `output`, when given, gets what it wrote to stdout and
// stderr.
int RunTool(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
            std::string* output = nullptr);
