// Lexiloom 2.0 sample: the string routines.
#include <stdio.h>

#include "LXLM.H"

int main() {
  LxString path("C:\\LXLM20\\SAMPLES\\STRDEMO.CPP");
  printf("file name: %s\n", path.Field('\\', path.CountFields('\\')).Text());
  printf("extension: %s\n", path.Mid(path.FindLast(".") + 1).Text());

  LxString line("  key = value  ");
  line.Trim();
  printf("key:   [%s]\n", line.Field('=', 1).Trim().Text());
  printf("value: [%s]\n", line.Field('=', 2).Trim().Text());

  LxString text("one fish, two fish");
  printf("%d replaced: %s\n", text.Replace("fish", "string"), text.Text());
  return 0;
}
