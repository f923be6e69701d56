// Lexiloom 2.0 sample: lists, splitting and joining.
#include <stdio.h>

#include "LXLM.H"

int main() {
  LxList words;
  LxSplit("pear;Apple;fig;banana", ';', &words);
  words.Sort(true);
  printf("sorted: %s\n", LxJoin(words, ", ").Text());
  printf("fig is item %d\n", words.IndexOf("fig"));
  words.Remove(0);
  printf("without the first: %s\n", LxJoin(words, ", ").Text());
  return 0;
}
