// Work spread over every core, for packing: the jobs are independent, so the result
// is the same whatever order they finish in and however many cores there are.
#pragma once
#include <cstddef>
#include <functional>

// Runs job(0) ... job(count - 1), each once, on as many threads as the machine has
// cores (one when it cannot tell); returns when all are done.
void RunOnAllCores(size_t count, const std::function<void(size_t)>& job);
