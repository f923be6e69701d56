// The lines of the copy's rollback journal (~SETUP.JNL, docs/setup-log.md) and the
// rules that decide which of them a recovery may act on.
//
// A journal is read back by a later, elevated run from a folder that other users may
// be able to write, so every line is hostile until checked: an entry is acted on only
// when the engine itself could have written it for a journal kept in that folder. Its
// paths are canonical (a drive letter, a colon, a backslash, then bare file names: no
// "..", ".", UNC or "\\?\" form, stream, device name, trailing dot or blank) and lie
// in the journal's folder tree; a backup is "~LBxxxx.TMP" beside its file and a
// temporary file "~LXxxxx.TMP" (four hexadecimal digits), so is the temporary file a
// Created line may name. A folder entry may also name
// a folder above the journal's folder (the run made the folders that lead to it); it
// is only ever removed when empty. Everything else is refused and never acted on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class JournalKind {
  Folder,     // a folder the run made
  Temp,       // a temporary file the run made
  Created,    // a file the run is placing where none was: created under its own name,
              // or moved there from the temporary file `backup`
  Aside,      // an existing file the run is moving aside to `backup`
  Committed,  // the run ended complete: only backups and temporary files are left to go
  NotMade,    // the change of the Created or Aside line before it with this path failed
  Made,       // the file of the Created line before it with this path was created
};

struct JournalEntry {
  JournalKind kind = JournalKind::Folder;
  std::string path;
  std::string backup;       // Aside: the backup; Created: the temporary file, if any
  uint32_t attributes = 0;  // Aside: the file's attributes before the move
};

// The entry as a journal line, CR LF included.
std::string JournalLine(const JournalEntry& entry);

// "X:\" followed by bare file names separated by single backslashes; a folder form
// (a final backslash) when `folder`, else a file form (at least one name, no final
// backslash). At most MAX_PATH - 1 (259) characters.
bool IsCanonicalPath(const std::string& path, bool folder);

// True when `path` lies inside `root` (a canonical folder form), compared without
// regard to ASCII case; `root` itself (without its backslash) counts as inside.
bool IsInsideFolder(const std::string& path, const std::string& root);

// The name the engine gives a backup or a temporary file: PREFIX + four hexadecimal
// digits + ".TMP", any case.
bool IsEngineTempName(const std::string& name, const char* prefix);

// The entries of a journal's text that a recovery of the journal kept in `root` may
// act on, in order; each NotMade line takes back the last Created or Aside entry of
// its path instead of being returned. Every refused line, as it was, goes to `refused`;
// so does a last line without its line end (cut short as it was written).
std::vector<JournalEntry> ReadJournal(const std::string& text, const std::string& root,
                                      std::vector<std::string>* refused);
