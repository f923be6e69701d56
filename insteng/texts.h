// Every text the engine shows, in English and French; the language is the engine's
// current one (SETUPINITIALIZE, SETUPSETLANGUAGE).
#pragma once
#include <initializer_list>
#include <string>

enum class Msg {
  DefaultCaption,
  ScriptUnreadable,
  ScriptDamaged,
  ProgressCaption,
  ProgressLabel,
  RemovingLabel,
  Cancel,
  Retry,
  Ignore,
  DiskCaption,
  DiskPrompt,
  DiskNotInFolder,
  FileErrorCaption,
  ReadFailed,
  Damaged,
  WriteFailed,
  VerifyFailed,
  ReplaceFailed,
  FolderFailed,
  DiskFull,
  ErrorChoices,
  CancelQuestion,
  UnknownSection,
  BadTarget,
  LinkRefused,
  ReservedFile,
  Unexpected,
  OthersMayChange,
  OthersMayRemove,
  NoPermissions,
  RightsUnreadable,
  NetworkDrive,
  RetryOrCancel,
  KeptChanged,
  KeptBeside,
  KeptDropped,
  ChangeKept,
  RemoveFailed,
  Count
};

// The text in the current language.
const char* Say(Msg id);
// The text with each "%s" replaced by the next of `args` (never a printf format).
std::string Say(Msg id, std::initializer_list<std::string> args);
// The caption of the engine's message boxes: the installation's title when MAIN set
// one, else the product's name from SETUP.INF, else a word of our own.
std::string Caption();
