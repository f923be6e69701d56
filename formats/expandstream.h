// Expansion of a packed file (SZDD or UNSQZ) as a stream, in fixed buffers: the input
// is pulled piece by piece, the output pushed piece by piece, and memory stays the
// same whatever the data says (the SZDD window and zlib's are a few dozen K). The
// output never passes the size the caller expects: data that would give more stops
// there, as damaged.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "setupinf.h"

enum class ExpandResult { Ok, ReadFailed, Damaged, Stopped };

// Fills `buffer` with up to `capacity` bytes, `*got` 0 at the end; false on a read error.
using ReadSome = std::function<bool(char* buffer, size_t capacity, size_t* got)>;
// Takes the next piece of output; false stops the expansion (Stopped).
using WriteSome = std::function<bool(const char* data, size_t size)>;

// Expands the whole input, which must give exactly `size` bytes (an SZDD header must
// promise that size too) and hold nothing after its end. PackMethod::None is refused
// (Damaged): a stored file needs no expansion.
ExpandResult ExpandStream(PackMethod method, uint64_t size, const ReadSome& read, const WriteSome& write);
