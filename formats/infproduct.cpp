/*
 * Reads the component and icon sections of a script's text into the fixed arrays of one struct, a
 * line at a time. A header line claims the next free slot and raises the count; the key lines
 * after it fill the slot counted last. Other sections and unknown keys are passed over, but one
 * bad header or value in a section it knows ends the read with false. What was stored until then
 * stays in the struct, so its contents count only after true.
 */
#include "infproduct.h"

#include <cstring>

#include "filenames.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Compares `a` (`length` bytes) with the capitals `upper`, ASCII letters in any case.
bool SameWord(const char* a, size_t length, const char* upper) {
  // `a` is a slice of a longer line with no NUL of its own, so the lengths must agree before the
  // loop may read it.
  if (std::strlen(upper) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    const char c = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    if (c != upper[i]) return false;
  }
  return true;
}

bool SameText(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
    const char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
    // Equal so far and both at their NUL. "AB" against "ABC" has already failed above, NUL against
    // C.
    if (!x) return true;
  }
}

// `text` (`length` bytes, blanks at either end dropped) into `out` of `size` bytes;
// false when it does not fit or holds a control character.
bool Take(const char* text, size_t length, char* out, size_t size) {
  while (length && IsBlank(*text)) ++text, --length;
  while (length && IsBlank(text[length - 1])) --length;
  // An equal length is refused too, since the NUL needs a byte: a buffer of 128 holds 127
  // characters.
  if (length >= size) return false;
  for (size_t i = 0; i < length; ++i) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
    // letters would count as control characters.
    if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F) return false;
  }
  std::memcpy(out, text, length);
  out[length] = '\0';
  return true;
}

enum class In { Other, Component, Icon };

// A line of [Component NAME]; unknown keys are left for later formats.
bool TakeComponentLine(const char* key, size_t keyLength, const char* value, size_t length, InfProductComponent* c) {
  // An empty value passes: it stands for the destination itself.
  if (SameWord(key, keyLength, "FOLDER")) return Take(value, length, c->folder, kInfPath) && IsInfProductPath(c->folder, true);
  if (SameWord(key, keyLength, "DESCRIPTION")) return Take(value, length, c->description[0], kInfText);
  if (SameWord(key, keyLength, "DESCRIPTIONFR")) return Take(value, length, c->description[1], kInfText);
  return true;
}

// Each key is paired with its buffer and size, so a new key needs only a new row. A key given
// twice keeps the later value.
bool TakeIconLine(const char* key, size_t keyLength, const char* value, size_t length, InfProductIcon* i) {
  const struct {
    const char* key;
    char* out;
    size_t size;
  } fields[] = {{"GROUP", i->group[0], kInfName},       {"GROUPFR", i->group[1], kInfName},
                {"TITLE", i->title[0], kInfName},       {"TITLEFR", i->title[1], kInfName},
                {"DESCRIPTION", i->description[0], kInfText}, {"DESCRIPTIONFR", i->description[1], kInfText},
                {"HTMLHELP", i->htmlHelp, kInfPath}};
  for (const auto& field : fields) {
    if (!SameWord(key, keyLength, field.key)) continue;
    if (!Take(value, length, field.out, field.size)) return false;
    // Only the help file is a path. Its row is recognised by the buffer's address, and an empty
    // value is let through as no help file.
    return field.out != i->htmlHelp || !i->htmlHelp[0] || IsInfProductPath(i->htmlHelp, false);
  }
  return true;
}

// A section header "[NAME]": the component or icon it opens, or none.
bool OpenSection(const char* name, size_t length, InfProduct* out, In* in) {
  *in = In::Other;
  // The length test keeps the ten-byte compare inside the name and leaves at least one byte after
  // the prefix.
  if (length > 10 && SameWord(name, 10, "COMPONENT ")) {
    if (out->components == kInfMostComponents) return false;
    InfProductComponent* c = &out->component[out->components];
    // Keys the section leaves out must read as empty strings, and the caller's struct may hold
    // anything.
    std::memset(c, 0, sizeof *c);
    if (!Take(name + 10, length - 10, c->section, kInfName)) return false;
    for (int i = 0; i < out->components; ++i) {
      // The new slot is not counted yet, so the name is never compared with itself.
      if (SameText(out->component[i].section, c->section)) return false;
    }
    ++out->components;
    *in = In::Component;
  } else if (length > 5 && SameWord(name, 5, "ICON ")) {
    if (out->icons == kInfMostIcons) return false;
    InfProductIcon* i = &out->icon[out->icons];
    std::memset(i, 0, sizeof *i);
    if (!Take(name + 5, length - 5, i->file, kInfPath) || !IsInfProductPath(i->file, false)) return false;
    ++out->icons;
    *in = In::Icon;
  }
  return true;
}

}  // namespace

bool IsInfProductPath(const char* path, bool folder) {
  const size_t length = std::strlen(path);
  if (folder && length == 0) return true;
  if (length == 0 || (folder && path[length - 1] != '\\')) return false;
  char part[kInfPath];
  for (size_t start = 0; start < length;) {
    size_t end = start;
    while (end < length && path[end] != '\\') ++end;
    if (end - start >= sizeof part) return false;
    std::memcpy(part, path + start, end - start);
    part[end - start] = '\0';
    // An empty part fails here, which refuses a leading backslash and a doubled one.
    if (!IsBareFileName(part)) return false;
    start = end + 1;
    // For "DOCS\" the part ends at 4 and the length is 5: the backslash closes the path. A folder
    // may end so, and its loop simply stops.
    if (end + 1 == length && !folder) return false;  // a file's path ends with its name
  }
  return true;
}

bool ReadInfProduct(const char* text, size_t length, InfProduct* out) {
  // Resetting the counts is enough, as a slot is cleared when its section opens.
  out->components = 0;
  out->icons = 0;
  In in = In::Other;
  for (size_t at = 0; at < length;) {
    size_t end = at;
    while (end < length && text[end] != '\n') ++end;
    const char* line = text + at;
    size_t size = end - at;
    // Steps over the line feed. A last line without one ends at `length` and is still read.
    at = end + 1;
    while (size && (line[size - 1] == '\r' || IsBlank(line[size - 1]))) --size;
    while (size && IsBlank(*line)) ++line, --size;
    if (!size || *line == ';') continue;
    if (*line == '[') {
      // A lone "[" fails the first test, so `size - 2` cannot wrap below zero.
      if (line[size - 1] != ']' || !OpenSection(line + 1, size - 2, out, &in)) return false;
      continue;
    }
    const char* equals = static_cast<const char*>(std::memchr(line, '=', size));
    if (in == In::Other || !equals) continue;
    size_t keyLength = static_cast<size_t>(equals - line);
    while (keyLength && IsBlank(line[keyLength - 1])) --keyLength;
    const char* value = equals + 1;
    const size_t valueLength = size - static_cast<size_t>(value - line);
    // `in` leaves Other only after OpenSection has raised the matching count, so the index is at
    // least 0.
    const bool taken = in == In::Component
                           ? TakeComponentLine(line, keyLength, value, valueLength, &out->component[out->components - 1])
                           : TakeIconLine(line, keyLength, value, valueLength, &out->icon[out->icons - 1]);
    if (!taken) return false;
  }
  return true;
}
